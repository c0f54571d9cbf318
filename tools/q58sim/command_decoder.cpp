#include "q58sim/command_decoder.h"

#include <algorithm>

#include "platform/byte_order.h"

namespace q58::sim {
namespace {

Ipv4Address AddressAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return {bytes[offset], bytes[offset + 1], bytes[offset + 2], bytes[offset + 3]};
}

template <std::size_t N>
bool Equals(std::span<const std::uint8_t> datagram, const std::array<std::uint8_t, N>& expected) {
    return datagram.size() == N && std::equal(expected.begin(), expected.end(), datagram.begin());
}

}  // namespace

std::optional<NetworkSettings> DecodeNetworkSettings(std::span<const std::uint8_t> datagram) {
    if (datagram.size() != kNetworkSettingsSize) {
        return std::nullopt;
    }
    NetworkSettings settings;
    settings.statusDestIp = AddressAt(datagram, 0);
    settings.subnetMask = AddressAt(datagram, 4);
    settings.defaultGateway = AddressAt(datagram, 8);
    settings.destUdpPort = GetBe16(datagram, 12);
    settings.receiverIp = AddressAt(datagram, 14);
    settings.statusDestPort = GetBe16(datagram, 18);
    settings.code = datagram[20];
    settings.options = datagram[21];
    return settings;
}

std::optional<RfSettings> DecodeRfSettings(std::span<const std::uint8_t> datagram) {
    if (datagram.size() != kRfSettingsSize) {
        return std::nullopt;
    }
    RfSettings settings;
    settings.symbolRate = GetBe16(datagram, 0);
    settings.frequency = GetBe16(datagram, 2);
    settings.flags = datagram[4];
    settings.code = datagram[5];
    return settings;
}

bool IsPidTableRequest(std::span<const std::uint8_t> datagram) {
    return Equals(datagram, BuildPidTableRequest());
}

std::optional<PidTable> DecodePidTableUpload(std::span<const std::uint8_t> datagram) {
    if (datagram.size() != kPidTableImageSize) {
        return std::nullopt;
    }
    PidTable table;
    table.header = {datagram[0], datagram[1]};
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        const std::size_t offset = 2 + 8 * i;
        PidEntry& entry = table.entries[i];
        std::copy_n(datagram.begin() + static_cast<std::ptrdiff_t>(offset), entry.opaque.size(),
                    entry.opaque.begin());
        entry.word = GetBe16(datagram, offset + 4);
        entry.pidWord = GetBe16(datagram, offset + 6);
    }
    return table;
}

bool IsResetCommand(std::span<const std::uint8_t> datagram) {
    return Equals(datagram, BuildResetCommand());
}

}  // namespace q58::sim
