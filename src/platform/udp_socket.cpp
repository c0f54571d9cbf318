#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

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
}

bool UdpSocket::SetReadNotification(bool enabled) {
    if (fd_ < 0) {
        lastError_ = kErrorNotSocket;
        return false;
    }
    if (enabled && !notifier_) {
        CreateNotifier();
    }
    if (notifier_) {
        notifier_->setEnabled(enabled);
    }
    return true;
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
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(milliseconds / 1000);
    timeout.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
        lastError_ = ClassicError(errno, blocking_);
        return false;
    }
    return true;
}

bool UdpSocket::Send(std::span<const std::uint8_t> datagram) {
    if (fd_ < 0) {
        lastError_ = kErrorNotSocket;
        return false;
    }
    const ssize_t sent = ::send(fd_, datagram.data(), datagram.size(), 0);
    if (sent < 0) {
        lastError_ = ClassicError(errno, blocking_);
        return false;
    }
    return static_cast<std::size_t>(sent) == datagram.size();
}

bool UdpSocket::SendTo(const std::string& address, std::uint16_t port,
                       std::span<const std::uint8_t> datagram) {
    if (fd_ < 0) {
        lastError_ = kErrorNotSocket;
        return false;
    }
    sockaddr_in peer{};
    if (!ToSocketAddress(address, port, peer)) {
        lastError_ = kErrorAddressNotAvailable;
        return false;
    }
    const ssize_t sent = ::sendto(fd_, datagram.data(), datagram.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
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
    socklen_t sourceLength = sizeof source;
    // MSG_TRUNC reports a longer datagram's real length, so length checks reject it.
    const ssize_t length = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC,
                                      reinterpret_cast<sockaddr*>(&source), &sourceLength);
    if (length < 0) {
        lastError_ = ClassicError(errno, blocking_);
        return false;
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &source.sin_addr, text, sizeof text);
    datagram.length = static_cast<std::size_t>(length);
    datagram.sourceAddress = text;
    datagram.sourcePort = ntohs(source.sin_port);
    return true;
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
