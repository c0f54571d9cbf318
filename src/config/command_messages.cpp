/*
 * Encodes dialog values and settings into the receivers' fixed big-endian command layouts and
 * decodes a PID table reply. Every builder fills a zeroed array at fixed offsets; the image
 * builder and the parser share one layout, a two-byte header followed by kPidEntryCount entries of
 * eight bytes.
 */
#include "config/command_messages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/byte_order.h"

namespace q58 {
namespace {

constexpr std::size_t kPidHeaderSize = 2;
constexpr std::size_t kPidEntrySize = 8;

// Converting an out-of-range double to an integer is undefined; wild dialog values saturate.
std::uint16_t ClampToUint16(double value) {
    // Written as !(value > 0) so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0.0)) {
        return 0;  // negative, zero or nan
    }
    constexpr double kMax = std::numeric_limits<std::uint16_t>::max();
    return static_cast<std::uint16_t>(std::min(value, kMax));
}

void PutAddress(std::span<std::uint8_t> bytes, std::size_t offset, const Ipv4Address& address) {
    std::copy(address.begin(), address.end(), bytes.begin() + offset);
}

}  // namespace

std::uint16_t EncodeSymbolRate(double msps) {
    // Example: 27.5 Msps gives ceil(275000) * 0.1 = 27500, so the unit is 1 ksps, rounded up at
    // 0.1 ksps before truncation; anything above 65.535 Msps saturates at 65535.
    return ClampToUint16(std::trunc(std::ceil(msps * 10000.0) * 0.1));
}

std::uint16_t EncodeFrequency(float mhz) {
    // Widened first: the single-precision value, not the typed text, decides the unit.
    return ClampToUint16(std::trunc(std::floor(static_cast<double>(mhz) * 10.0)));
}

NetworkSettingsCommand BuildNetworkSettingsCommand(const NetworkSettings& settings) {
    // Value-initialised, so every byte that is not written below is zero.
    NetworkSettingsCommand bytes{};
    PutAddress(bytes, 0, settings.statusDestIp);
    PutAddress(bytes, 4, settings.subnetMask);
    PutAddress(bytes, 8, settings.defaultGateway);
    PutBe16(bytes, 12, settings.destUdpPort);
    PutAddress(bytes, 14, settings.receiverIp);
    PutBe16(bytes, 18, settings.statusDestPort);
    bytes[20] = settings.code;
    bytes[21] = settings.options;
    return bytes;
}

RfSettingsCommand BuildRfSettingsCommand(const RfSettings& settings) {
    RfSettingsCommand bytes{};
    PutBe16(bytes, 0, settings.symbolRate);
    PutBe16(bytes, 2, settings.frequency);
    bytes[4] = settings.flags;
    bytes[5] = settings.code;
    return bytes;
}

PidTableRequest BuildPidTableRequest() {
    return {0x00, 0x01};
}

PidTableImage BuildPidTableImage(const PidTable& table) {
    PidTableImage bytes{};
    bytes[0] = 0x00;
    bytes[1] = 0x02;
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        const PidEntry& entry = table.entries[i];
        // Entry i starts at 2 + 8i, so entry 3 spans bytes 26 to 33; its opaque bytes come first,
        // then word at +4 and pidWord at +6, both big-endian.
        const std::size_t offset = kPidHeaderSize + i * kPidEntrySize;
        std::copy(entry.opaque.begin(), entry.opaque.end(), bytes.begin() + offset);
        PutBe16(bytes, offset + 4, entry.word);
        PutBe16(bytes, offset + 6, entry.pidWord);
    }
    return bytes;
}

ResetCommand BuildResetCommand() {
    return {0x34, 0x13, 0x81, 0x48};
}

std::optional<PidTable> ParsePidTableImage(std::span<const std::uint8_t> reply) {
    // A reply of any other length, short or cut, gives no table at all rather than a partial one.
    if (reply.size() != kPidTableImageSize) {
        return std::nullopt;
    }
    PidTable table;
    // The reply's own header is kept in the table; the image builder writes its fixed header bytes
    // instead.
    std::copy_n(reply.begin(), kPidHeaderSize, table.header.begin());
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        PidEntry& entry = table.entries[i];
        const std::size_t offset = kPidHeaderSize + i * kPidEntrySize;
        std::copy_n(reply.begin() + offset, entry.opaque.size(), entry.opaque.begin());
        entry.word = GetBe16(reply, offset + 4);
        entry.pidWord = GetBe16(reply, offset + 6);
        // An empty entry's flag bits mean nothing; clearing them lets the upload verification
        // compare whole words.
        if (!entry.used()) {
            entry.pidWord = kPidWordEmpty;
        }
    }
    return table;
}

}  // namespace q58
