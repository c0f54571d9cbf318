#pragma once

// The sockets that receive status datagrams: StatusSocket follows one receiver for its
// ReceiverStatus; DetectorSocket listens on one candidate port during auto-detection.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/status_packet.h"
#include "platform/udp_socket.h"

namespace q58 {

inline constexpr std::size_t kStatusReceiveBufferSize = 500;
// A datagram from another source port is ignored this soon after the last accepted one.
inline constexpr std::uint32_t kSourcePortHoldOffMs = 400;
// Datagrams taken at most in one pass of the event loop; the rest are told of in the next.
inline constexpr int kStatusDatagramsPerPass = 64;

// Whoever a StatusSocket hands the datagrams it accepts to.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    // One accepted datagram; false when the sink dropped it.
    virtual bool StoreStatus(std::span<const std::uint8_t, kStatusPacketSize> datagram) = 0;
};

class StatusSocket {
public:
    explicit StatusSocket(StatusSink& sink);

    bool Open(std::uint16_t port);
    void Close() { socket_.Close(); }
    bool isOpen() const { return socket_.isOpen(); }
    // The one source address accepted; none accepts nothing. The kernel drops what the length
    // and address rules would drop anyway, so that a flood from elsewhere never wakes the
    // console; the filter survives reopening.
    void FollowReceiverAddress(const std::optional<Ipv4Address>& address);
    const std::optional<Ipv4Address>& receiverAddress() const { return receiverAddress_; }
    // For a wait that reads the socket itself while the event loop runs.
    [[nodiscard]] ReadNotificationPause PauseNotification() {
        return ReadNotificationPause(socket_);
    }
    const std::optional<DatagramFilter>& kernelFilter() const { return socket_.kernelFilter(); }
    // Discards every queued datagram; true when the queue ended empty, false on any other error
    // (a closed socket included).
    bool Drain();
    // The read notification: one datagram per call.
    void OnDatagram(int errorCode);
    // A datagram read from a socket that several receivers share: the rules of the read
    // notification, and handed to the sink when they accept it. True when stored.
    bool Offer(const ReceivedDatagram& datagram, std::span<const std::uint8_t> bytes);
    // Blocks for the next datagram accepted by the address and hold-off rules. A read error
    // other than a time-out shows "Error %d". The datagram is not stored.
    bool WaitDatagram(StatusDatagram& out, std::uint32_t timeoutMs);

    std::uint16_t lastSourcePort() const { return lastSourcePort_; }
    std::uint32_t lastAcceptedAt() const { return lastAcceptedAt_; }

private:
    // Reads one datagram and stores it if the rules accept it; false when none was queued.
    bool ReadOne();
    // The socket is readable: the notification for each queued datagram, up to a pass's worth.
    void OnReadable();
    // Applies the length, address and hold-off rules; accepting stamps the hold-off members.
    bool Accept(const ReceivedDatagram& datagram);

    StatusSink& sink_;
    std::optional<Ipv4Address> receiverAddress_;
    std::array<std::uint8_t, kStatusReceiveBufferSize> buffer_{};
    std::uint16_t lastSourcePort_ = 0;
    std::uint32_t lastAcceptedAt_ = 0;
    UdpSocket socket_;
};

// Whoever a DetectorSocket reports to.
class StatusReportReceiver {
public:
    virtual ~StatusReportReceiver() = default;
    virtual void ReportStatus(const StatusDatagram& datagram, const Ipv4Address& sourceAddress,
                              std::uint16_t boundPort) = 0;
};

class DetectorSocket {
public:
    DetectorSocket();

    // Set before Open.
    void SetOwner(StatusReportReceiver* owner) { owner_ = owner; }
    bool Open(std::uint16_t port);
    void Close();
    bool isOpen() const { return socket_.isOpen(); }
    // For a wait that reads the socket itself while the event loop runs.
    [[nodiscard]] ReadNotificationPause PauseNotification() {
        return ReadNotificationPause(socket_);
    }
    // The kernel's filter: the length only, since every source must be heard.
    const std::optional<DatagramFilter>& kernelFilter() const { return socket_.kernelFilter(); }
    bool Drain();
    void OnDatagram(int errorCode);
    // Any 138-byte datagram, from sourceAddress only when requireAddress is set. Silent on
    // errors.
    bool WaitDatagram(const std::string& sourceAddress, bool requireAddress, StatusDatagram& out,
                      std::uint32_t timeoutMs);
    std::uint16_t boundPort() const { return boundPort_; }

private:
    StatusReportReceiver* owner_ = nullptr;
    std::array<std::uint8_t, kStatusReceiveBufferSize> buffer_{};
    std::uint16_t boundPort_ = 0;
    UdpSocket socket_;
};

}  // namespace q58
