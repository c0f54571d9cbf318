/*
 * Wraps one receiver's status record, setting its MAC filter, address and port, and counts what
 * the record does not: datagrams stored, uncorrectable errors widened to 64 bits, and the time of
 * the last stored status, read from the monitor's shared clock.
 */
#include "monitor/receiver_watch.h"

#include <limits>

#include "status/status_socket.h"

namespace q58 {

ReceiverWatch::ReceiverWatch(const MacAddress& mac, const Ipv4Address& address,
                             std::uint16_t statusPort, MonotonicMs& clock)
    : mac_(mac), address_(address), clock_(clock) {
    // A listed address that now belongs to another receiver must not speak for this one.
    status_.SetMacFilter(mac);
    status_.SetStatusPort(statusPort);
    status_.SetReceiverIpText(FormatIpv4(address));
    status_.SetStoreObserver(
        [this](const StatusPacket& packet, std::uint32_t) { OnStored(packet); });
}

void ReceiverWatch::MoveTo(const Ipv4Address& address) {
    address_ = address;
    status_.SetReceiverIpText(FormatIpv4(address));
}

bool ReceiverWatch::Offer(const ReceivedDatagram& datagram, std::span<const std::uint8_t> bytes) {
    return status_.socket().Offer(datagram, bytes);
}

bool ReceiverWatch::MayFollow() const {
    // A receiver that has never reported may be followed at once.
    return !lastStatusMs_ || clock_.Now() - *lastStatusMs_ >= kSourcePortHoldOffMs;
}

void ReceiverWatch::OnStored(const StatusPacket& packet) {
    lastStatusMs_ = clock_.Now();
    ++datagrams_;
    uncorrectable_.Observe(status_.uncorrectableTotal());
    // Only packets whose RF report is marked valid replace the kept RF status, so a status without
    // one leaves the previous report in place.
    if (packet.rfReportHigh() == kRfReportValid) {
        rfStatus_ = packet;
    }
}

ReceiverSample ReceiverWatch::Sample() {
    ReceiverSample sample;
    sample.mac = mac_;
    sample.address = address_;
    sample.statusPort = status_.statusPort();
    sample.datagrams = datagrams_;
    sample.uncorrectableErrors = uncorrectable_.value();
    if (!lastStatusMs_) {
        return sample;
    }
    // Ages come from the shared clock in milliseconds, so an age of 1500 gives 1.5 seconds.
    const std::uint64_t age = clock_.Now() - *lastStatusMs_;
    sample.secondsSinceStatus = static_cast<double>(age) / 1000.0;
    // The record's 32-bit tick meets an old status again after 49 days.
    sample.up = status_.IsCurrent() && age < std::numeric_limits<std::uint32_t>::max();
    if (sample.up) {
        sample.status = status_.packet();
        sample.rfStatus = rfStatus_;
    }
    return sample;
}

}  // namespace q58
