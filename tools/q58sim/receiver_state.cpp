#include "q58sim/receiver_state.h"

#include <algorithm>
#include <string_view>

#include "platform/byte_order.h"

namespace q58::sim {
namespace {

void PutBytes(StatusDatagram& datagram, std::size_t offset, std::span<const std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), datagram.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

PidTable ReceiverState::DefaultPidTable() {
    PidTable table;
    table.header = {0x00, 0x02};
    table.entries[0].pidWord = kPidWordMpeFlag | 0x0100;
    table.entries[1].pidWord = kPidWordMpeFlag | 0x0101;
    return table;
}

std::array<std::uint8_t, 32> ReceiverState::LeadingBytes() {
    std::array<std::uint8_t, 32> bytes{};
    constexpr std::string_view kModel = "Q58 simulated receiver";
    std::copy(kModel.begin(), kModel.end(), bytes.begin());
    return bytes;
}

StatusDatagram BuildStatusDatagram(const ReceiverState& state) {
    StatusDatagram datagram{};
    const std::span<std::uint8_t> bytes(datagram);
    PutBytes(datagram, 0, state.leadingBytes);
    PutBe16(bytes, 32, state.dspFirmware);
    PutBytes(datagram, 34, state.network.statusDestIp);
    PutBytes(datagram, 38, state.network.subnetMask);
    PutBytes(datagram, 42, state.network.defaultGateway);
    PutBe16(bytes, 46, state.network.destUdpPort);
    PutBytes(datagram, 48, state.mac);
    datagram[54] = state.rfReport;
    datagram[55] = 0;
    PutBe16(bytes, 56, state.ucFirmware);
    PutBe16(bytes, 58, state.rf.symbolRate);
    PutBe16(bytes, 60, state.rf.frequency);
    datagram[62] = state.rf.flags;
    datagram[63] = state.codeRate;
    datagram[64] = state.signalLevel;
    datagram[65] = state.lockFlags;
    datagram[66] = static_cast<std::uint8_t>(state.berMantissa >> 16);
    datagram[67] = static_cast<std::uint8_t>(state.berMantissa >> 8);
    datagram[68] = static_cast<std::uint8_t>(state.berMantissa);
    datagram[69] = state.berExponent;
    datagram[70] = state.uncorrectable;
    PutBytes(datagram, 72, state.reservedBytes);
    for (std::size_t i = 0; i < kPacketCounterCount; ++i) {
        PutBe16(bytes, 82 + 2 * i, state.counters[i]);
    }
    datagram[98] = state.network.options;
    datagram[99] = state.network.code;
    for (std::size_t i = 0; i < kPidSlotCount; ++i) {
        PutBe16(bytes, 100 + 2 * i, state.pidTable.entries[i].pidWord);
    }
    PutBytes(datagram, 132, state.dvbMac);
    return datagram;
}

}  // namespace q58::sim
