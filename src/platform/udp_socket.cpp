#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace q58 {
namespace {

constexpr int kErrorInterrupted = 10004;
constexpr int kErrorNotSocket = 10038;
constexpr int kErrorMessageSize = 10040;
constexpr int kErrorAddressInUse = 10048;
constexpr int kErrorAddressNotAvailable = 10049;
constexpr int kErrorNetworkUnreachable = 10051;
constexpr int kErrorConnectionReset = 10054;
constexpr int kErrorHostUnreachable = 10065;

// The console's messages and rules speak the classic socket error numbers; errno values
// without a counterpart there are passed on as they are.
int ClassicError(int error, bool blocking) {
    switch (error) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            // A blocking socket only reports this when its receive time-out ran out.
            return blocking ? kErrorTimedOut : kErrorWouldBlock;
        case EBADF:
        case ENOTSOCK:
            return kErrorNotSocket;
        case ECONNREFUSED:
            return kErrorConnectionReset;
        case EMSGSIZE:
            return kErrorMessageSize;
        case EINTR:
            return kErrorInterrupted;
        case EADDRINUSE:
            return kErrorAddressInUse;
        case EADDRNOTAVAIL:
            return kErrorAddressNotAvailable;
        case ENETUNREACH:
            return kErrorNetworkUnreachable;
        case EHOSTUNREACH:
            return kErrorHostUnreachable;
        default:
            break;
    }
    return error;
}

bool ToSocketAddress(const std::string& address, std::uint16_t port, sockaddr_in& out) {
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return ::inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

bool ApplyReceiveTimeout(int fd, std::uint32_t milliseconds) {
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(milliseconds / 1000);
    timeout.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0;
}

// recvfrom that a signal does not end. Linux fails a receive that has a time-out on any
// signal, SA_RESTART or not; a signal is no answer, so the receive goes on for what is left of
// `timeoutMs` (0: no time-out, or a non-blocking socket) and only a datagram, a real error or
// the time-out ends it. -1 with `error` set on failure.
ssize_t ReceiveResumingAfterSignals(int fd, std::span<std::uint8_t> buffer, sockaddr_in& source,
                                    std::uint32_t timeoutMs, int& error) {
    using Clock = std::chrono::steady_clock;
    // Only a receive that may block needs to know when it began.
    const Clock::time_point start = timeoutMs != 0 ? Clock::now() : Clock::time_point();
    bool shortened = false;
    ssize_t length = -1;
    for (;;) {
        socklen_t sourceLength = sizeof source;
        // MSG_TRUNC reports a longer datagram's real length, so length checks reject it.
        length = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_TRUNC,
                            reinterpret_cast<sockaddr*>(&source), &sourceLength);
        if (length >= 0) {
            error = 0;
            break;
        }
        error = errno;
        if (error != EINTR) {
            break;
        }
        if (timeoutMs == 0) {
            continue;
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (elapsed >= timeoutMs) {
            error = EAGAIN;
            break;
        }
        shortened = true;
        ApplyReceiveTimeout(fd, timeoutMs - static_cast<std::uint32_t>(elapsed));
    }
    if (shortened) {
        ApplyReceiveTimeout(fd, timeoutMs);
    }
    return length;
}

constexpr std::uint32_t kUdpHeaderLength = 8;
constexpr std::uint32_t kIpv4SourceOffset = 12;

// The classic BPF program of a filter. A UDP socket's filter sees the datagram from its UDP
// header on; the IPv4 header is reached through the kernel's network-header offset.
std::vector<sock_filter> FilterProgram(const DatagramFilter& filter) {
    const auto length = static_cast<std::uint32_t>(filter.length + kUdpHeaderLength);
    constexpr sock_filter kAccept = BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu);
    constexpr sock_filter kDrop = BPF_STMT(BPF_RET | BPF_K, 0);
    if (!filter.source) {
        return {
            BPF_STMT(BPF_LD | BPF_W | BPF_LEN, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, length, 0, 1),
            kAccept,
            kDrop,
        };
    }
    const Ipv4Address& source = *filter.source;
    // Loaded words read in network order, so the address compares as its first octet first.
    const std::uint32_t sourceWord = (std::uint32_t{source[0]} << 24) |
                                     (std::uint32_t{source[1]} << 16) |
                                     (std::uint32_t{source[2]} << 8) | source[3];
    return {
        BPF_STMT(BPF_LD | BPF_W | BPF_LEN, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, length, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                 static_cast<std::uint32_t>(SKF_NET_OFF) + kIpv4SourceOffset),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, sourceWord, 0, 1),
        kAccept,
        kDrop,
    };
}

}  // namespace

UdpSocket::UdpSocket() = default;

UdpSocket::~UdpSocket() {
    Close();
}

bool UdpSocket::CreateDescriptor() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        lastError_ = ClassicError(errno, false);
        return false;
    }
    blocking_ = true;
    return true;
}

bool UdpSocket::OpenBoundTo(const std::string& localAddress, std::uint16_t port) {
    Close();
    sockaddr_in local{};
    if (!ToSocketAddress(localAddress, port, local)) {
        lastError_ = kErrorAddressNotAvailable;
        return false;
    }
    if (!CreateDescriptor()) {
        return false;
    }
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        lastError_ = ClassicError(errno, false);
        Close();
        return false;
    }
    if (!SetBlocking(false)) {
        Close();
        return false;
    }
    AttachKernelFilter();
    CreateNotifier();
    lastError_ = 0;
    return true;
}

bool UdpSocket::OpenConnected(const std::string& peerAddress, std::uint16_t peerPort) {
    Close();
    sockaddr_in local{};
    sockaddr_in peer{};
    ToSocketAddress("0.0.0.0", 0, local);
    if (!ToSocketAddress(peerAddress, peerPort, peer)) {
        lastError_ = kErrorAddressNotAvailable;
        return false;
    }
    if (!CreateDescriptor()) {
        return false;
    }
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        lastError_ = ClassicError(errno, true);
        Close();
        return false;
    }
    lastError_ = 0;
    return true;
}

void UdpSocket::Close() {
    // The notifier must be gone before its descriptor number can be reused.
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    blocking_ = false;
    notificationWanted_ = true;
    receiveTimeoutMs_ = 0;
}

std::uint16_t UdpSocket::localPort() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

void UdpSocket::SetReadHandler(std::function<void()> handler) {
    readHandler_ = std::move(handler);
    if (!readHandler_) {
        notifier_.reset();
    } else if (fd_ >= 0 && !blocking_ && !notifier_) {
        CreateNotifier();
    }
}

void UdpSocket::CreateNotifier() {
    // Without a handler nobody would read, and a level-triggered notifier would fire forever.
    if (!readHandler_) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        // A copy, since the handler may replace itself or close the socket.
        const std::function<void()> handler = readHandler_;
        if (handler) {
            handler();
        }
    });
    ApplyNotification();
}

bool UdpSocket::SetReadNotification(bool enabled) {
    if (fd_ < 0) {
        lastError_ = kErrorNotSocket;
        return false;
    }
    notificationWanted_ = enabled;
    if (enabled && !notifier_) {
        CreateNotifier();
    }
    ApplyNotification();
    return true;
}

void UdpSocket::ApplyNotification() {
    if (notifier_) {
        notifier_->setEnabled(notificationWanted_ && notificationPauses_ == 0);
    }
}

bool UdpSocket::SetBlocking(bool blocking) {
    if (fd_ < 0) {
        lastError_ = kErrorNotSocket;
        return false;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) {
        lastError_ = ClassicError(errno, blocking_);
        return false;
    }
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    if (wanted != flags && ::fcntl(fd_, F_SETFL, wanted) != 0) {
        lastError_ = ClassicError(errno, blocking_);
        return false;
    }
    blocking_ = blocking;
    return true;
}

bool UdpSocket::SetReceiveTimeout(std::uint32_t milliseconds) {
    if (fd_ < 0) {
        lastError_ = kErrorNotSocket;
        return false;
    }
    if (!ApplyReceiveTimeout(fd_, milliseconds)) {
        lastError_ = ClassicError(errno, blocking_);
        return false;
    }
    receiveTimeoutMs_ = milliseconds;
    return true;
}

bool UdpSocket::SetKernelFilter(std::optional<DatagramFilter> filter) {
    if (filter == kernelFilter_) {
        return true;
    }
    kernelFilter_ = std::move(filter);
    return fd_ < 0 || AttachKernelFilter();
}

bool UdpSocket::AttachKernelFilter() {
    if (!kernelFilter_) {
        // Removing a filter that is not there fails harmlessly.
        int unused = 0;
        ::setsockopt(fd_, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof unused);
        return true;
    }
    std::vector<sock_filter> program = FilterProgram(*kernelFilter_);
    const sock_fprog attached{static_cast<unsigned short>(program.size()), program.data()};
    if (::setsockopt(fd_, SOL_SOCKET, SO_ATTACH_FILTER, &attached, sizeof attached) != 0) {
        lastError_ = ClassicError(errno, blocking_);
        // An earlier filter may name an address no longer followed: better none at all.
        int unused = 0;
        ::setsockopt(fd_, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof unused);
        return false;
    }
    return true;
}

bool UdpSocket::Send(std::span<const std::uint8_t> datagram) {
    if (fd_ < 0) {
        lastError_ = kErrorNotSocket;
        return false;
    }
    ssize_t sent = 0;
    do {
        sent = ::send(fd_, datagram.data(), datagram.size(), 0);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        lastError_ = ClassicError(errno, blocking_);
        return false;
    }
    return static_cast<std::size_t>(sent) == datagram.size();
}

bool UdpSocket::SendTo(const std::string& address, std::uint16_t port,
                       std::span<const std::uint8_t> datagram) {
    sockaddr_in peer{};
    if (fd_ >= 0 && !ToSocketAddress(address, port, peer)) {
        lastError_ = kErrorAddressNotAvailable;
        return false;
    }
    return SendToPeer(peer, datagram);
}

bool UdpSocket::SendTo(const Ipv4Address& address, std::uint16_t port,
                       std::span<const std::uint8_t> datagram) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    std::memcpy(&peer.sin_addr.s_addr, address.data(), address.size());
    return SendToPeer(peer, datagram);
}

bool UdpSocket::SendToPeer(const sockaddr_in& peer, std::span<const std::uint8_t> datagram) {
    if (fd_ < 0) {
        lastError_ = kErrorNotSocket;
        return false;
    }
    ssize_t sent = 0;
    do {
        sent = ::sendto(fd_, datagram.data(), datagram.size(), 0,
                        reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        lastError_ = ClassicError(errno, blocking_);
        return false;
    }
    return static_cast<std::size_t>(sent) == datagram.size();
}

bool UdpSocket::Receive(std::span<std::uint8_t> buffer, ReceivedDatagram& datagram) {
    if (fd_ < 0) {
        lastError_ = kErrorNotSocket;
        return false;
    }
    sockaddr_in source{};
    int error = 0;
    const ssize_t length =
        ReceiveResumingAfterSignals(fd_, buffer, source, blocking_ ? receiveTimeoutMs_ : 0, error);
    if (length < 0) {
        lastError_ = ClassicError(error, blocking_);
        return false;
    }
    datagram.length = static_cast<std::size_t>(length);
    // s_addr holds the octets in network order, first octet first.
    std::memcpy(datagram.sourceAddress.data(), &source.sin_addr.s_addr,
                datagram.sourceAddress.size());
    datagram.sourcePort = ntohs(source.sin_port);
    return true;
}

ReadNotificationPause::ReadNotificationPause(UdpSocket& socket) : socket_(socket) {
    ++socket_.notificationPauses_;
    socket_.ApplyNotification();
}

ReadNotificationPause::~ReadNotificationPause() {
    --socket_.notificationPauses_;
    socket_.ApplyNotification();
}

BlockingReadScope::BlockingReadScope(UdpSocket& socket, std::uint32_t timeoutMs) : socket_(socket) {
    // All three are attempted even when one fails, so Restore has a known state to undo.
    const bool notificationOff = socket_.SetReadNotification(false);
    const bool timeoutSet = socket_.SetReceiveTimeout(timeoutMs);
    const bool blocking = socket_.SetBlocking(true);
    prepared_ = notificationOff && timeoutSet && blocking;
}

bool BlockingReadScope::Restore() {
    if (!restored_) {
        restored_ = true;
        const bool notificationOn = socket_.SetReadNotification(true);
        const bool nonBlocking = socket_.SetBlocking(false);
        restoreResult_ = notificationOn && nonBlocking;
    }
    return restoreResult_;
}

}  // namespace q58
