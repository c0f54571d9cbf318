/*
 * Wraps a UDP socket that learns, for each received datagram, the local address it was sent to,
 * and sends replies from a chosen source address. Open binds the socket, turns on IP_PKTINFO and
 * registers ReadOne as the read handler. ReadOne builds a CommandDatagram and passes it to the
 * handler given to SetHandler, and SendFrom attaches a packet-info control message that names the
 * source. The isolated flag is decided on each Open from the socket's own namespace and cleared by
 * Close.
 */
#include "q58sim/command_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "q58sim/network_guard.h"

namespace q58::sim {
namespace {

in_addr ToInAddr(const Ipv4Address& address) {
    in_addr out{};
    // The four bytes are copied in order, so the array's first element becomes the first octet in
    // network byte order.
    std::memcpy(&out.s_addr, address.data(), 4);
    return out;
}

Ipv4Address FromInAddr(const in_addr& address) {
    Ipv4Address out{};
    std::memcpy(out.data(), &address.s_addr, 4);
    return out;
}

}  // namespace

bool CommandPort::Open(const Ipv4Address& local, std::uint16_t port, bool anyAddress) {
    const Ipv4Address bindAddress = anyAddress ? Ipv4Address{0, 0, 0, 0} : local;
    if (!socket_.OpenBoundTo(FormatIpv4(bindAddress), port)) {
        return false;
    }
    const int on = 1;
    const int fd = socket_.descriptor();
    // IP_PKTINFO makes recvmsg report each datagram's destination and lets sendmsg pick the
    // source; IP_TRANSPARENT is requested only with the wildcard bind, and either failure closes
    // the socket so Open leaves nothing half set up.
    if (::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
        (anyAddress && ::setsockopt(fd, IPPROTO_IP, IP_TRANSPARENT, &on, sizeof on) != 0)) {
        socket_.Close();
        return false;
    }
    const auto ns = NamespaceOfSocket(fd);
    // A namespace that cannot be learned counts as not isolated.
    isolated_ = ns && IsOutsideInitialNamespace(*ns);
    socket_.SetReadHandler([this] { ReadOne(); });
    return true;
}

void CommandPort::Close() {
    socket_.Close();
    isolated_ = false;
}

void CommandPort::ReadOne() {
    std::array<std::uint8_t, kMaxDatagram> buffer{};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
    sockaddr_in source{};
    iovec vector{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &source;
    message.msg_namelen = sizeof source;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    // MSG_DONTWAIT keeps a read with nothing queued from blocking the event loop; a datagram
    // longer than kMaxDatagram comes back flagged MSG_TRUNC and is dropped whole.
    const ssize_t length = ::recvmsg(socket_.descriptor(), &message, MSG_DONTWAIT);
    if (length < 0 || (message.msg_flags & MSG_TRUNC) != 0) {
        return;
    }
    CommandDatagram datagram;
    datagram.bytes.assign(buffer.begin(), buffer.begin() + length);
    datagram.source = FromInAddr(source.sin_addr);
    datagram.sourcePort = ntohs(source.sin_port);
    bool haveDestination = false;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            // The data is copied out because CMSG_DATA need not be aligned for in_pktinfo; if
            // several packet-info headers arrive, the last one wins.
            std::memcpy(&info, CMSG_DATA(header), sizeof info);
            datagram.destination = FromInAddr(info.ipi_addr);
            haveDestination = true;
        }
    }
    // Without its destination the receiver could not answer from the right address.
    if (haveDestination && handler_) {
        handler_(datagram);
    }
}

bool CommandPort::SendFrom(const Ipv4Address& from, const Ipv4Address& to, std::uint16_t toPort,
                           std::span<const std::uint8_t> datagram) {
    if (!socket_.isOpen()) {
        return false;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(toPort);
    peer.sin_addr = ToInAddr(to);
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
    iovec vector{const_cast<std::uint8_t*>(datagram.data()), datagram.size()};
    msghdr message{};
    message.msg_name = &peer;
    message.msg_namelen = sizeof peer;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // ipi_spec_dst sets the source address of this one datagram; ipi_ifindex stays zero, which
    // leaves the choice of interface to routing.
    info.ipi_spec_dst = ToInAddr(from);
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    const ssize_t sent = ::sendmsg(socket_.descriptor(), &message, 0);
    // A short send counts as failure, just as an error does.
    return sent >= 0 && static_cast<std::size_t>(sent) == datagram.size();
}

}  // namespace q58::sim
