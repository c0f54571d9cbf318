/*
 * Supplies the default PID table and leading bytes for ReceiverState, and flattens a state into a
 * status datagram. The status builder copies each reported field into StatusFields and leaves the
 * byte layout to WriteStatusDatagram.
 */
#include "q58sim/receiver_state.h"

#include <algorithm>
#include <string_view>

namespace q58::sim {

PidTable ReceiverState::DefaultPidTable() {
    PidTable table;
    table.header = {0x00, 0x02};
    // Two used entries, PIDs 0x0100 and 0x0101, both carry the MPE flag; the rest keep PidTable's
    // own defaults.
    table.entries[0].pidWord = kPidWordMpeFlag | 0x0100;
    table.entries[1].pidWord = kPidWordMpeFlag | 0x0101;
    return table;
}

std::array<std::uint8_t, 32> ReceiverState::LeadingBytes() {
    std::array<std::uint8_t, 32> bytes{};
    constexpr std::string_view kModel = "Q58 simulated receiver";
    // The 22-character text fills the start of the 32 bytes, and the remaining ten stay zero.
    std::copy(kModel.begin(), kModel.end(), bytes.begin());
    return bytes;
}

StatusDatagram BuildStatusDatagram(const ReceiverState& state) {
    StatusFields fields;
    fields.leadingBytes = state.leadingBytes;
    fields.dspFirmware = state.dspFirmware;
    fields.statusDestIp = state.network.statusDestIp;
    fields.subnetMask = state.network.subnetMask;
    fields.defaultGateway = state.network.defaultGateway;
    fields.destUdpPort = state.network.destUdpPort;
    fields.receiverMac = state.mac;
    fields.SetRfReport(state.rfReport);
    fields.ucFirmware = state.ucFirmware;
    fields.symbolRate = state.rf.symbolRate;
    fields.frequency = state.rf.frequency;
    fields.lnbFlags = state.rf.flags;
    fields.codeRate = state.codeRate;
    fields.signalLevel = state.signalLevel;
    fields.lockFlags = state.lockFlags;
    fields.berMantissa = state.berMantissa;
    fields.berExponent = state.berExponent;
    fields.uncorrectable = state.uncorrectable;
    fields.reservedBytes = state.reservedBytes;
    fields.counters = state.counters;
    fields.netFlags = state.network.options;
    fields.netCode = state.network.code;
    // Only the PID words reach the status, one per slot; the table header is not reported.
    for (std::size_t i = 0; i < kPidSlotCount; ++i) {
        fields.pidSlots[i] = state.pidTable.entries[i].pidWord;
    }
    fields.dvbMac = state.dvbMac;
    return WriteStatusDatagram(fields);
}

}  // namespace q58::sim
