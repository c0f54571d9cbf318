/*
 * Gives tests a UDP endpoint around UdpSocket that binds or connects, then sends. ReceiveNow reads
 * without blocking. Receive repeats it while pumping the Qt event loop until a datagram comes or
 * the limit passes. Drain repeats it until nothing is queued. Exchange does one request and reply
 * on a fresh connected socket.
 */
#include "support/udp_peer.h"

#include <array>

#include "support/event_pump.h"

namespace q58::test {

bool UdpPeer::Bind(const std::string& address, std::uint16_t port) {
    return socket_.OpenBoundTo(address, port);
}

bool UdpPeer::Connect(const std::string& address, std::uint16_t port) {
    // Non-blocking, so ReceiveNow returns at once when nothing is queued instead of stalling the
    // event pump.
    return socket_.OpenConnected(address, port) && socket_.SetBlocking(false);
}

bool UdpPeer::Send(std::span<const std::uint8_t> datagram) {
    return socket_.Send(datagram);
}

bool UdpPeer::SendTo(const std::string& address, std::uint16_t port,
                     std::span<const std::uint8_t> datagram) {
    return socket_.SendTo(address, port, datagram);
}

std::optional<PeerDatagram> UdpPeer::ReceiveNow() {
    std::array<std::uint8_t, 2048> buffer{};
    ReceivedDatagram received;
    if (!socket_.Receive(buffer, received)) {
        return std::nullopt;
    }
    PeerDatagram datagram;
    // min keeps the copy inside the 2048-byte buffer even if the reported length is larger.
    const std::size_t kept = std::min(received.length, buffer.size());
    datagram.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(kept));
    // The source address is kept as dotted text so tests can compare it with strings.
    datagram.sourceAddress = FormatIpv4(received.sourceAddress);
    datagram.sourcePort = received.sourcePort;
    return datagram;
}

std::optional<PeerDatagram> UdpPeer::Receive(std::chrono::milliseconds limit) {
    std::optional<PeerDatagram> datagram;
    // The pump asks more than once; only the first datagram counts.
    PumpEventsUntil(
        [&] {
            if (!datagram) {
                datagram = ReceiveNow();
            }
            return datagram.has_value();
        },
        limit);
    // Stays nullopt if the limit passed with nothing received.
    return datagram;
}

std::vector<PeerDatagram> UdpPeer::Drain() {
    std::vector<PeerDatagram> datagrams;
    // Bounded: a sender faster than this loop cannot keep it going forever.
    for (int i = 0; i < 10000; ++i) {
        auto datagram = ReceiveNow();
        if (!datagram) {
            break;
        }
        datagrams.push_back(std::move(*datagram));
    }
    return datagrams;
}

std::optional<std::vector<std::uint8_t>> Exchange(const std::string& address, std::uint16_t port,
                                                  std::span<const std::uint8_t> request,
                                                  std::chrono::milliseconds limit) {
    UdpPeer peer;
    // A failed connect or send gives nullopt without waiting.
    if (!peer.Connect(address, port) || !peer.Send(request)) {
        return std::nullopt;
    }
    auto reply = peer.Receive(limit);
    if (!reply) {
        return std::nullopt;
    }
    return std::move(reply->bytes);
}

}  // namespace q58::test
