#pragma once

// The console's side of a conversation with a simulated receiver that runs in the same Qt event
// loop: every wait pumps the loop instead of blocking it, so the receiver can answer.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/udp_socket.h"

namespace q58::test {

struct PeerDatagram {
    std::vector<std::uint8_t> bytes;
    std::string sourceAddress;
    std::uint16_t sourcePort = 0;
};

class UdpPeer {
public:
    // On one local address and port (0: ephemeral); receives from anyone.
    bool Bind(const std::string& address, std::uint16_t port);
    // On an ephemeral port, connected: receives only from the peer, as the console's command
    // sockets do.
    bool Connect(const std::string& address, std::uint16_t port);

    bool Send(std::span<const std::uint8_t> datagram);
    bool SendTo(const std::string& address, std::uint16_t port,
                std::span<const std::uint8_t> datagram);
    // The next datagram within the limit.
    std::optional<PeerDatagram> Receive(std::chrono::milliseconds limit);
    // Everything queued now, without waiting.
    std::vector<PeerDatagram> Drain();
    std::uint16_t localPort() const { return socket_.localPort(); }

private:
    std::optional<PeerDatagram> ReceiveNow();

    UdpSocket socket_;
};

// One exchange as the console makes it: a fresh connected socket, the request, and the first
// reply within the limit.
std::optional<std::vector<std::uint8_t>> Exchange(
    const std::string& address, std::uint16_t port, std::span<const std::uint8_t> request,
    std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

}  // namespace q58::test
