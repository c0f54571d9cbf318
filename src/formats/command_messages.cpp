#include "formats/command_messages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/byte_order.h"

namespace q58 {
namespace {

constexpr std::size_t kPidHeaderSize = 2;
constexpr std::size_t kPidEntrySize = 8;

// Converting an out-of-range double to an integer is undefined; wild dialog values saturate.
std::uint16_t ClampToUint16(double value) {
    if (!(value > 0.0)) {
        return 0;  // negative, zero or nan
    }
    constexpr double kMax = std::numeric_limits<std::uint16_t>::max();
    return static_cast<std::uint16_t>(std::min(value, kMax));
}

void PutAddress(std::span<std::uint8_t> bytes, std::size_t offset, const Ipv4Address& address) {
    std::copy(address.begin(), address.end(), bytes.begin() + offset);
}

Ipv4Address GetAddress(std::span<const std::uint8_t> bytes, std::size_t offset) {
    Ipv4Address address{};
    std::copy_n(bytes.begin() + offset, address.size(), address.begin());
    return address;
}

}  // namespace

std::uint16_t EncodeSymbolRate(double msps) {
    return ClampToUint16(std::trunc(std::ceil(msps * 10000.0) * 0.1));
}

std::uint16_t EncodeFrequency(float mhz) {
    // Widened first: the single-precision value, not the typed text, decides the unit.
    return ClampToUint16(std::trunc(std::floor(static_cast<double>(mhz) * 10.0)));
}

void WriteNetworkSettings(std::span<std::uint8_t, kNetworkSettingsSize> bytes,
                          const NetworkSettings& settings, ByteOrder order) {
    PutAddress(bytes, 0, settings.statusDestIp);
    PutAddress(bytes, 4, settings.subnetMask);
    PutAddress(bytes, 8, settings.defaultGateway);
    Put16(bytes, 12, settings.destUdpPort, order);
    PutAddress(bytes, 14, settings.receiverIp);
    Put16(bytes, 18, settings.statusDestPort, order);
    bytes[20] = settings.code;
    bytes[21] = settings.options;
}

NetworkSettings ReadNetworkSettings(std::span<const std::uint8_t, kNetworkSettingsSize> bytes,
                                    ByteOrder order) {
    NetworkSettings settings;
    settings.statusDestIp = GetAddress(bytes, 0);
    settings.subnetMask = GetAddress(bytes, 4);
    settings.defaultGateway = GetAddress(bytes, 8);
    settings.destUdpPort = Get16(bytes, 12, order);
    settings.receiverIp = GetAddress(bytes, 14);
    settings.statusDestPort = Get16(bytes, 18, order);
    settings.code = bytes[20];
    settings.options = bytes[21];
    return settings;
}

void WriteRfSettings(std::span<std::uint8_t, kRfSettingsSize> bytes, const RfSettings& settings,
                     ByteOrder order) {
    Put16(bytes, 0, settings.symbolRate, order);
    Put16(bytes, 2, settings.frequency, order);
    bytes[4] = settings.flags;
    bytes[5] = settings.code;
}

RfSettings ReadRfSettings(std::span<const std::uint8_t, kRfSettingsSize> bytes, ByteOrder order) {
    RfSettings settings;
    settings.symbolRate = Get16(bytes, 0, order);
    settings.frequency = Get16(bytes, 2, order);
    settings.flags = bytes[4];
    settings.code = bytes[5];
    return settings;
}

void WritePidTable(std::span<std::uint8_t, kPidTableImageSize> bytes, const PidTable& table,
                   ByteOrder order) {
    std::copy(table.header.begin(), table.header.end(), bytes.begin());
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        const PidEntry& entry = table.entries[i];
        const std::size_t offset = kPidHeaderSize + i * kPidEntrySize;
        std::copy(entry.opaque.begin(), entry.opaque.end(), bytes.begin() + offset);
        Put16(bytes, offset + 4, entry.word, order);
        Put16(bytes, offset + 6, entry.pidWord, order);
    }
}

PidTable ReadPidTable(std::span<const std::uint8_t, kPidTableImageSize> bytes, ByteOrder order) {
    PidTable table;
    std::copy_n(bytes.begin(), kPidHeaderSize, table.header.begin());
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        PidEntry& entry = table.entries[i];
        const std::size_t offset = kPidHeaderSize + i * kPidEntrySize;
        std::copy_n(bytes.begin() + offset, entry.opaque.size(), entry.opaque.begin());
        entry.word = Get16(bytes, offset + 4, order);
        entry.pidWord = Get16(bytes, offset + 6, order);
    }
    return table;
}

NetworkSettingsCommand BuildNetworkSettingsCommand(const NetworkSettings& settings) {
    NetworkSettingsCommand bytes{};
    WriteNetworkSettings(bytes, settings, ByteOrder::Big);
    return bytes;
}

RfSettingsCommand BuildRfSettingsCommand(const RfSettings& settings) {
    RfSettingsCommand bytes{};
    WriteRfSettings(bytes, settings, ByteOrder::Big);
    return bytes;
}

PidTableRequest BuildPidTableRequest() {
    return {0x00, 0x01};
}

PidTableImage BuildPidTableImage(const PidTable& table) {
    PidTable upload = table;
    upload.header = {0x00, 0x02};
    PidTableImage bytes{};
    WritePidTable(bytes, upload, ByteOrder::Big);
    return bytes;
}

ResetCommand BuildResetCommand() {
    return {0x34, 0x13, 0x81, 0x48};
}

std::optional<PidTable> ParsePidTableImage(std::span<const std::uint8_t> reply) {
    if (reply.size() != kPidTableImageSize) {
        return std::nullopt;
    }
    PidTable table = ReadPidTable(reply.first<kPidTableImageSize>(), ByteOrder::Big);
    // An empty entry's flag bits mean nothing; clearing them lets the upload verification
    // compare whole words.
    for (PidEntry& entry : table.entries) {
        if (!entry.used()) {
            entry.pidWord = kPidWordEmpty;
        }
    }
    return table;
}

}  // namespace q58
