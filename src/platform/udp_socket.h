#pragma once

// A UDP socket with the exact control the console needs: bind without address reuse, blocking
// receive with a time-out, non-blocking drain, and read notification on the UI thread that can
// be switched off and on. Errors are reported as the classic socket error numbers the console's
// rules and messages use.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "formats/address_text.h"

class QSocketNotifier;
struct sockaddr_in;

namespace q58 {

// "Nothing came" on a non-blocking socket, and a blocking receive that timed out.
inline constexpr int kErrorWouldBlock = 10035;
inline constexpr int kErrorTimedOut = 10060;

// Where a datagram came from is kept as numbers: comparing them costs nothing, and the text
// is only made where someone shows it.
struct ReceivedDatagram {
    std::size_t length = 0;
    Ipv4Address sourceAddress{};
    std::uint16_t sourcePort = 0;
};

// What the kernel lets through to a socket: datagrams of one payload length and, when given,
// from one source address. Everything else is dropped before it wakes the process.
struct DatagramFilter {
    std::size_t length = 0;
    std::optional<Ipv4Address> source;

    friend bool operator==(const DatagramFilter&, const DatagramFilter&) = default;
};

class UdpSocket {
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Bound to the port on all local addresses, non-blocking, read notification on. No address
    // reuse: a port another socket holds makes this fail. Closes any earlier socket first.
    bool OpenBound(std::uint16_t port) { return OpenBoundTo("0.0.0.0", port); }
    // As OpenBound, on one local address; port 0 takes an ephemeral port.
    bool OpenBoundTo(const std::string& localAddress, std::uint16_t port);
    // Bound to an ephemeral port and connected to the peer; blocking, no read notification.
    bool OpenConnected(const std::string& peerAddress, std::uint16_t peerPort);
    void Close();
    bool isOpen() const { return fd_ >= 0; }
    bool isBlocking() const { return blocking_; }
    std::uint16_t localPort() const;

    // Called on the UI thread, once per notification, while a datagram is queued.
    void SetReadHandler(std::function<void()> handler);
    // While a pause is held the notification stays off, whatever is asked meanwhile: a wait
    // that lets the event loop run between its reads keeps its datagrams to itself.
    bool SetReadNotification(bool enabled);
    // The read handler may run: notification asked for, no pause held, not blocking.
    bool isNotifying() const {
        return notificationWanted_ && notificationPauses_ == 0 && !blocking_;
    }
    bool SetBlocking(bool blocking);
    bool SetReceiveTimeout(std::uint32_t milliseconds);

    // A classic socket filter in the kernel; the socket keeps it when it is opened again, and
    // nullopt removes it. False when the open socket could not take it, in which case nothing
    // is filtered there: the filter only saves work and never replaces the caller's own checks.
    bool SetKernelFilter(std::optional<DatagramFilter> filter);
    const std::optional<DatagramFilter>& kernelFilter() const { return kernelFilter_; }

    // On a connected socket.
    bool Send(std::span<const std::uint8_t> datagram);
    // On a bound socket, to any peer.
    bool SendTo(const std::string& address, std::uint16_t port,
                std::span<const std::uint8_t> datagram);
    bool SendTo(const Ipv4Address& address, std::uint16_t port,
                std::span<const std::uint8_t> datagram);
    // The socket's descriptor, for callers that need one more option (the test bed).
    int descriptor() const { return fd_; }
    // One datagram into the buffer (a longer one is cut and reports its full length). False
    // with lastError() set when nothing was read. A signal does not end a blocking receive: it
    // goes on for what is left of its time-out.
    bool Receive(std::span<std::uint8_t> buffer, ReceivedDatagram& datagram);
    int lastError() const { return lastError_; }

private:
    // A new blocking UDP descriptor; false with lastError() set.
    bool CreateDescriptor();
    bool AttachKernelFilter();
    bool SendToPeer(const sockaddr_in& peer, std::span<const std::uint8_t> datagram);

    void CreateNotifier();
    void ApplyNotification();

    friend class ReadNotificationPause;

    int fd_ = -1;
    bool blocking_ = false;
    bool notificationWanted_ = true;
    int notificationPauses_ = 0;
    int lastError_ = 0;
    std::uint32_t receiveTimeoutMs_ = 0;  // as last set; 0 waits without end
    std::optional<DatagramFilter> kernelFilter_;
    std::function<void()> readHandler_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Holds a socket's read notification off for its lifetime.
class ReadNotificationPause {
public:
    explicit ReadNotificationPause(UdpSocket& socket);
    ~ReadNotificationPause();
    ReadNotificationPause(const ReadNotificationPause&) = delete;
    ReadNotificationPause& operator=(const ReadNotificationPause&) = delete;

private:
    UdpSocket& socket_;
};

// Switches a socket to blocking reads with a receive time-out and its notification off, and
// back when it goes out of scope, as every blocking wait must.
class BlockingReadScope {
public:
    BlockingReadScope(UdpSocket& socket, std::uint32_t timeoutMs);
    ~BlockingReadScope() { Restore(); }
    BlockingReadScope(const BlockingReadScope&) = delete;
    BlockingReadScope& operator=(const BlockingReadScope&) = delete;

    // False when any of the three mode changes failed; the caller must not read then.
    bool prepared() const { return prepared_; }
    // Restores the notification mode now; false when a step failed. Idempotent.
    bool Restore();

private:
    UdpSocket& socket_;
    bool prepared_ = false;
    bool restored_ = false;
    bool restoreResult_ = true;
};

}  // namespace q58
