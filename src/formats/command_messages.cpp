#include "formats/command_messages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/byte_order.h"

namespace q58 {
namespace {

// Converting an out-of-range double to an integer is undefined; wild dialog values saturate.
std::uint16_t ClampToUint16(double value) {
    if (!(value > 0.0)) {
        return 0;  // negative, zero or nan
    }
    constexpr double kMax = std::numeric_limits<std::uint16_t>::max();
    return static_cast<std::uint16_t>(std::min(value, kMax));
}

}  // namespace

std::uint16_t EncodeSymbolRate(double msps) {
    return ClampToUint16(std::trunc(std::ceil(msps * 10000.0) * 0.1));
}

std::uint16_t EncodeFrequency(float mhz) {
    // Widened first: the single-precision value, not the typed text, decides the unit.
    return ClampToUint16(std::trunc(std::floor(static_cast<double>(mhz) * 10.0)));
}

NetworkSettingsCommand BuildNetworkSettingsCommand(const NetworkSettings& settings) {
    return kNetworkSettingsLayout.Write(settings, ByteOrder::Big);
}

RfSettingsCommand BuildRfSettingsCommand(const RfSettings& settings) {
    return kRfSettingsLayout.Write(settings, ByteOrder::Big);
}

PidTableRequest BuildPidTableRequest() {
    PidTableRequest bytes{};
    PutBe16(bytes, 0, kPidTableRequestCode);
    return bytes;
}

PidTableImage BuildPidTableImage(const PidTable& table) {
    PidTable upload = table;
    PutBe16(upload.header, 0, kPidTableUploadCode);
    return kPidTableLayout.Write(upload, ByteOrder::Big);
}

ResetCommand BuildResetCommand() {
    return {0x34, 0x13, 0x81, 0x48};
}

std::optional<PidTable> ParsePidTableImage(std::span<const std::uint8_t> reply) {
    if (reply.size() != kPidTableImageSize) {
        return std::nullopt;
    }
    PidTable table = kPidTableLayout.Read(reply.first<kPidTableImageSize>(), ByteOrder::Big);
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
