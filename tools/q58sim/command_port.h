#pragma once

// One command port of a simulated receiver. Unlike the console's sockets it learns the address
// each datagram was sent to and answers from exactly that address, which is what lets a receiver
// in the test bed echo a command sent to an address it does not own yet.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "formats/address_text.h"
#include "platform/udp_socket.h"

namespace q58::sim {

struct CommandDatagram {
    std::vector<std::uint8_t> bytes;
    Ipv4Address source{};
    std::uint16_t sourcePort = 0;
    // Where the sender sent it; replies come from here.
    Ipv4Address destination{};
};

class CommandPort {
public:
    using Handler = std::function<void(const CommandDatagram&)>;
    // Longer datagrams are dropped; no command comes near it.
    static constexpr std::size_t kMaxDatagram = 2048;

    CommandPort() = default;
    CommandPort(const CommandPort&) = delete;
    CommandPort& operator=(const CommandPort&) = delete;

    // `anyAddress`: bound to every address, and allowed to answer from addresses the namespace
    // does not own (IP_TRANSPARENT, which needs CAP_NET_ADMIN). Port 0 takes an ephemeral port.
    bool Open(const Ipv4Address& local, std::uint16_t port, bool anyAddress);
    void Close();
    bool isOpen() const { return socket_.isOpen(); }
    std::uint16_t localPort() const { return socket_.localPort(); }
    int descriptor() const { return socket_.descriptor(); }
    // Lives in a namespace proven not to be the initial one.
    bool isolated() const { return isolated_; }

    void SetHandler(Handler handler) { handler_ = std::move(handler); }
    bool SendFrom(const Ipv4Address& from, const Ipv4Address& to, std::uint16_t toPort,
                  std::span<const std::uint8_t> datagram);

private:
    void ReadOne();

    UdpSocket socket_;
    Handler handler_;
    bool isolated_ = false;
};

}  // namespace q58::sim
