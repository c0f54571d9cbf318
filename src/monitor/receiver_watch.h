#pragma once

// One listed receiver as the monitor follows it: its status record with the console's filters
// (source address, source-port hold-off, MAC), and what the metrics count beyond the record.

#include <cstdint>
#include <optional>
#include <span>

#include "formats/address_text.h"
#include "formats/status_packet.h"
#include "monitor/widened_counter.h"
#include "platform/udp_socket.h"
#include "status/receiver_status.h"

namespace q58 {

// What one scrape shows of a receiver.
struct ReceiverSample {
    MacAddress mac{};
    Ipv4Address address{};
    std::uint16_t statusPort = 0;
    bool up = false;
    // None before the first status.
    std::optional<double> secondsSinceStatus;
    std::uint64_t datagrams = 0;
    std::uint64_t uncorrectableErrors = 0;
    // The last status, and the last one with an RF report, as the panel shows them: only while
    // the status is fresh.
    std::optional<StatusPacket> status;
    std::optional<StatusPacket> rfStatus;
};

class ReceiverWatch {
public:
    ReceiverWatch(const MacAddress& mac, const Ipv4Address& address, std::uint16_t statusPort,
                  MonotonicMs& clock);
    ReceiverWatch(const ReceiverWatch&) = delete;
    ReceiverWatch& operator=(const ReceiverWatch&) = delete;

    const MacAddress& mac() const { return mac_; }
    const Ipv4Address& address() const { return address_; }
    std::uint16_t statusPort() const { return status_.statusPort(); }

    void MoveTo(const Ipv4Address& address);
    void SetStatusPort(std::uint16_t port) { status_.SetStatusPort(port); }

    // A datagram from the receiver's status port; true when the filters took it.
    bool Offer(const ReceivedDatagram& datagram, std::span<const std::uint8_t> bytes);
    // Whether a datagram from another address that carries this receiver's MAC may take it
    // there: only once the current address has been quiet for the source-port hold-off, so
    // that two senders never interleave.
    bool MayFollow() const;

    ReceiverSample Sample();

private:
    void OnStored(const StatusPacket& packet);

    MacAddress mac_;
    Ipv4Address address_;
    MonotonicMs& clock_;
    ReceiverStatus status_;
    std::uint64_t datagrams_ = 0;
    WidenedCounter uncorrectable_;
    std::optional<std::uint64_t> lastStatusMs_;
    std::optional<StatusPacket> rfStatus_;
};

}  // namespace q58
