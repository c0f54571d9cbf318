#pragma once

// The status ports the monitor listens on: one socket per port, shared by every receiver that
// reports there, opened as the console opens its own (all addresses, no address reuse). A port
// that another program holds is tried again at each Refresh.
//
// A datagram's arrival does not wake the monitor each time: the first one starts a short delay
// after which every queued datagram of every port is read at once, so 32 receivers at 10 Hz cost
// four wake-ups a second instead of 320. The kernel queues what arrives meanwhile.

#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "formats/status_layout.h"
#include "platform/udp_socket.h"
#include "status/status_socket.h"

namespace q58 {

class StatusPortSet {
public:
    // Every datagram of the status length, with the port it came to.
    using DatagramHandler = std::function<void(std::uint16_t port, const ReceivedDatagram& datagram,
                                               std::span<const std::uint8_t> bytes)>;
    // Told when a port opens or cannot be opened, once per change.
    using PortReport = std::function<void(std::uint16_t port, bool listening)>;

    static constexpr std::chrono::milliseconds kDefaultGathering{250};

    explicit StatusPortSet(DatagramHandler handler, PortReport report = {},
                           std::chrono::milliseconds gathering = kDefaultGathering);
    StatusPortSet(const StatusPortSet&) = delete;
    StatusPortSet& operator=(const StatusPortSet&) = delete;

    // Listens on exactly these ports (0 is ignored): closes the others, opens the new ones.
    void SetPorts(const std::set<std::uint16_t>& ports);
    // Tries the ports that could not be opened again.
    void Refresh();
    bool listening(std::uint16_t port) const;
    // Every wanted port in ascending order with whether it is open.
    std::map<std::uint16_t, bool> states() const;

private:
    struct Port {
        UdpSocket socket;
        bool reported = false;
        bool reportedListening = false;
    };
    void Open(std::uint16_t port, Port& entry);
    void OnReadable(Port& entry);
    // Reads what every port has queued, then listens for the next arrival.
    void ReadQueued();

    DatagramHandler handler_;
    PortReport report_;
    QTimer gathering_;
    std::map<std::uint16_t, std::unique_ptr<Port>> ports_;
    std::array<std::uint8_t, kStatusReceiveBufferSize> buffer_{};
};

}  // namespace q58
