/*
 * Turns raw command datagrams into the settings or PID table they carry, and recognises the fixed
 * request and reset datagrams by comparing them byte for byte with what the shared builders
 * produce. Each decoder refuses any datagram whose length is not the exact image size, then reads
 * the fixed layout big-endian.
 */
#include "q58sim/command_decoder.h"

#include <algorithm>

#include "formats/byte_order.h"

namespace q58::sim {
namespace {

template <std::size_t N>
bool Equals(std::span<const std::uint8_t> datagram, const std::array<std::uint8_t, N>& expected) {
    // The length is checked first, so std::equal never reads past a shorter datagram, and a longer
    // one with a matching prefix is still refused.
    return datagram.size() == N && std::equal(expected.begin(), expected.end(), datagram.begin());
}

}  // namespace

std::optional<NetworkSettings> DecodeNetworkSettings(std::span<const std::uint8_t> datagram) {
    if (datagram.size() != kNetworkSettingsSize) {
        return std::nullopt;
    }
    return kNetworkSettingsLayout.Read(datagram.first<kNetworkSettingsSize>(), ByteOrder::Big);
}

std::optional<RfSettings> DecodeRfSettings(std::span<const std::uint8_t> datagram) {
    if (datagram.size() != kRfSettingsSize) {
        return std::nullopt;
    }
    return kRfSettingsLayout.Read(datagram.first<kRfSettingsSize>(), ByteOrder::Big);
}

bool IsPidTableRequest(std::span<const std::uint8_t> datagram) {
    return Equals(datagram, BuildPidTableRequest());
}

std::optional<PidTable> DecodePidTableUpload(std::span<const std::uint8_t> datagram) {
    if (datagram.size() != kPidTableImageSize) {
        return std::nullopt;
    }
    return kPidTableLayout.Read(datagram.first<kPidTableImageSize>(), ByteOrder::Big);
}

bool IsResetCommand(std::span<const std::uint8_t> datagram) {
    return Equals(datagram, BuildResetCommand());
}

}  // namespace q58::sim
