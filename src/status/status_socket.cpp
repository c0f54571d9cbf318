#include "status/status_socket.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "platform/prompts.h"
#include "platform/tick.h"

namespace q58 {
namespace {

enum class ReadErrors { Report, Silent };

// The blocking wait both sockets share: notification off, blocking reads with the time-out,
// datagrams that `accept` refuses dropped until the deadline, then the notification mode back.
template <typename AcceptFn>
bool WaitForAccepted(UdpSocket& socket, std::span<std::uint8_t> buffer, StatusDatagram& out,
                     std::uint32_t timeoutMs, ReadErrors readErrors, AcceptFn accept) {
    BlockingReadScope blocking(socket, timeoutMs);
    if (!blocking.prepared()) {
        return false;
    }
    const std::uint32_t start = Tick();
    bool accepted = false;
    for (;;) {
        ReceivedDatagram datagram;
        if (!socket.Receive(buffer, datagram)) {
            const int error = socket.lastError();
            if (readErrors == ReadErrors::Report && error != kErrorTimedOut) {
                char text[32];
                std::snprintf(text, sizeof text, "Error %d", error);
                ShowError(text);
            }
            break;
        }
        if (accept(datagram)) {
            std::copy_n(buffer.begin(), out.size(), out.begin());
            accepted = true;
            break;
        }
        // Each read may block for the whole time-out, so a wait can run to about twice it.
        if (TicksSince(start) > timeoutMs) {
            break;
        }
    }
    return blocking.Restore() && accepted;
}

// Discards until a read fails; only an empty queue counts as drained.
bool DrainSocket(UdpSocket& socket, std::span<std::uint8_t> buffer) {
    ReceivedDatagram datagram;
    while (socket.Receive(buffer, datagram)) {
    }
    return socket.lastError() == kErrorWouldBlock;
}

}  // namespace

StatusSocket::StatusSocket(StatusSink& sink) : sink_(sink) {
    socket_.SetReadHandler([this] { OnReadable(); });
    // No address yet.
    socket_.SetKernelFilter(DatagramFilter{kStatusPacketSize, std::nullopt});
}

void StatusSocket::FollowReceiverAddress(const std::optional<Ipv4Address>& address) {
    receiverAddress_ = address;
    // Without an address the kernel only checks the length; the user-space rule drops it all.
    socket_.SetKernelFilter(DatagramFilter{kStatusPacketSize, address});
}

bool StatusSocket::Open(std::uint16_t port) {
    return socket_.OpenBound(port);
}

bool StatusSocket::Drain() {
    return DrainSocket(socket_, buffer_);
}

void StatusSocket::OnDatagram(int errorCode) {
    if (errorCode == 0) {
        ReadOne();
    }
}

bool StatusSocket::ReadOne() {
    ReceivedDatagram datagram;
    if (!socket_.Receive(buffer_, datagram)) {
        return false;
    }
    Offer(datagram, buffer_);
    return true;
}

void StatusSocket::OnReadable() {
    // What the platform would tell of one datagram at a time is told here in one pass: a
    // notification per datagram costs the event loop a round each. A wait that a store might
    // start (blocking, or reading itself while the event loop runs) takes the notification
    // away, and ends the pass.
    for (int taken = 0; taken < kStatusDatagramsPerPass; ++taken) {
        if (!socket_.isOpen() || !socket_.isNotifying() || !ReadOne()) {
            break;
        }
    }
}

bool StatusSocket::Offer(const ReceivedDatagram& datagram, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kStatusPacketSize || !Accept(datagram)) {
        return false;
    }
    return sink_.StoreStatus(bytes.first<kStatusPacketSize>());
}

bool StatusSocket::WaitDatagram(StatusDatagram& out, std::uint32_t timeoutMs) {
    return WaitForAccepted(socket_, buffer_, out, timeoutMs, ReadErrors::Report,
                           [this](const ReceivedDatagram& datagram) { return Accept(datagram); });
}

bool StatusSocket::Accept(const ReceivedDatagram& datagram) {
    if (datagram.length != kStatusPacketSize || !receiverAddress_ ||
        datagram.sourceAddress != *receiverAddress_) {
        return false;
    }
    // A second sender on the receiver's address (a stale process, a reflection) must not
    // interleave with the one being followed.
    if (datagram.sourcePort != lastSourcePort_ &&
        TicksSince(lastAcceptedAt_) < kSourcePortHoldOffMs) {
        return false;
    }
    lastSourcePort_ = datagram.sourcePort;
    lastAcceptedAt_ = Tick();
    return true;
}

DetectorSocket::DetectorSocket() {
    socket_.SetReadHandler([this] { OnDatagram(0); });
    socket_.SetKernelFilter(DatagramFilter{kStatusPacketSize, std::nullopt});
}

bool DetectorSocket::Open(std::uint16_t port) {
    Close();
    if (!socket_.OpenBound(port)) {
        return false;
    }
    boundPort_ = port;
    return true;
}

void DetectorSocket::Close() {
    boundPort_ = 0;
    socket_.Close();
}

bool DetectorSocket::Drain() {
    return DrainSocket(socket_, buffer_);
}

void DetectorSocket::OnDatagram(int errorCode) {
    if (errorCode != 0) {
        return;
    }
    ReceivedDatagram datagram;
    if (!socket_.Receive(buffer_, datagram) || datagram.length != kStatusPacketSize ||
        owner_ == nullptr) {
        return;
    }
    StatusDatagram status;
    std::copy_n(buffer_.begin(), status.size(), status.begin());
    owner_->ReportStatus(status, datagram.sourceAddress, boundPort_);
}

bool DetectorSocket::WaitDatagram(const std::string& sourceAddress, bool requireAddress,
                                  StatusDatagram& out, std::uint32_t timeoutMs) {
    // Text that names no address matches no source.
    const std::optional<Ipv4Address> required =
        requireAddress ? ParseIpv4Text(sourceAddress) : std::nullopt;
    return WaitForAccepted(
        socket_, buffer_, out, timeoutMs, ReadErrors::Silent,
        [&](const ReceivedDatagram& datagram) {
            return datagram.length == kStatusPacketSize &&
                   (!requireAddress || (required && datagram.sourceAddress == *required));
        });
}

}  // namespace q58
