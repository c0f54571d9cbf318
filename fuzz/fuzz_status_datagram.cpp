// Any 138 bytes from the network through the status record and the panel's text forms.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/address_text.h"
#include "formats/status_packet.h"
#include "status/receiver_status.h"

namespace {

// Runs each field getter and text formatter of the status panel on whatever was stored. Each
// result's size or value is added into a volatile so the calls are kept, which lets a fault inside
// any of them show up.
void ShowStatus(const q58::ReceiverStatus& status) {
    const q58::StatusPacket& packet = status.packet();
    volatile std::size_t sink = 0;
    sink = sink + q58::FormatSymbolRate(packet.symbolRate()).size();
    sink = sink + q58::FormatFrequency(packet.frequency()).size();
    sink = sink + std::char_traits<char>::length(q58::CodeRateText(packet.codeRate()));
    sink = sink + q58::FormatBer(packet.viterbiBer()).size();
    sink = sink + q58::FormatIpv4(packet.statusDestIp()).size();
    sink = sink + q58::FormatIpv4(packet.subnetMask()).size();
    sink = sink + q58::FormatIpv4(packet.defaultGateway()).size();
    sink = sink + q58::FormatMac(packet.receiverMac()).size();
    sink = sink + q58::FormatMac(packet.dvbMac()).size();
    for (std::size_t i = 0; i < q58::kPidSlotCount; ++i) {
        const std::uint16_t slot = packet.pidSlot(i);
        sink = sink + (q58::IsEmptyPidSlot(slot) ? 0 : q58::PidOfSlot(slot));
    }
    for (std::size_t i = 0; i < q58::kPacketCounterCount; ++i) {
        sink = sink + packet.counter(static_cast<q58::PacketCounter>(i));
    }
    sink = sink + packet.dspFirmware() + packet.ucFirmware() + packet.destUdpPort();
    sink = sink + status.uncorrectableTotal() + (status.IsCurrent() ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    q58::StatusDatagram datagram{};
    // Inputs shorter than a datagram are zero-padded from the value-initialized array. Bytes past
    // its size are ignored.
    std::copy_n(data, std::min(size, datagram.size()), datagram.begin());

    q58::ReceiverStatus open;
    open.StoreStatus(datagram);
    ShowStatus(open);

    // The filter admits the datagram's own MAC and drops any other.
    q58::ReceiverStatus filtered;
    // With the filter set to the datagram's own receiver MAC, the datagram is expected to be
    // stored.
    filtered.SetMacFilter(q58::ReceiverMacOf(datagram));
    filtered.StoreStatus(datagram);
    ShowStatus(filtered);
    q58::MacAddress other = q58::ReceiverMacOf(datagram);
    // Flipping the lowest bit of the last byte always yields a MAC different from the datagram's.
    // StoreStatus must then refuse the datagram, or the run traps.
    other[5] ^= 0x01;
    filtered.SetMacFilter(other);
    if (filtered.StoreStatus(datagram)) {
        __builtin_trap();
    }
    return 0;
}
