#pragma once

// The last accepted status of the one receiver a dialog follows, with its freshness rule and the
// running total of uncorrectable errors.

#include <cstdint>
#include <functional>
#include <string>

#include "formats/status_packet.h"
#include "status/status_socket.h"

namespace q58 {

// A status is current for this long after its datagram was accepted.
inline constexpr std::uint32_t kStatusFreshMs = 4000;
inline constexpr std::uint32_t kConfirmWaitMs = 2000;

class ReceiverStatus {
public:
    ReceiverStatus();
    ReceiverStatus(const ReceiverStatus&) = delete;
    ReceiverStatus& operator=(const ReceiverStatus&) = delete;

    void SetStatusPort(std::uint16_t port) { statusPort_ = port; }
    std::uint16_t statusPort() const { return statusPort_; }
    // Opens the socket on statusPort (nothing for port 0); a busy port shows the "Warning" box.
    void OpenStatusSocket();
    void CloseStatusSocket() { socket_.Close(); }

    void SetReceiverIpText(std::string text) {
        receiverIpText_ = std::move(text);
        socket_.FollowReceiverAddress();
    }
    const std::string& receiverIpText() const { return receiverIpText_; }

    void SetMacFilter(const MacAddress& mac);
    void ClearMacFilter() { macFilter_ = false; }
    bool macFilter() const { return macFilter_; }

    // Told of every datagram the record stores, once it has taken it.
    using StoreObserver = std::function<void(const StatusPacket& packet, std::uint32_t receivedAt)>;
    void SetStoreObserver(StoreObserver observer) { storeObserver_ = std::move(observer); }

    // Takes one accepted datagram; false when the MAC filter dropped it.
    bool StoreStatus(std::span<const std::uint8_t, kStatusPacketSize> datagram);
    bool IsCurrent() const;
    bool WaitForStatus(std::uint32_t timeoutMs);
    // Drain, then WaitForStatus(2000).
    bool DrainAndWait();

    const StatusPacket& packet() const { return packet_; }
    std::uint32_t receivedAt() const { return receivedAt_; }
    bool newStatus() const { return newStatus_; }
    void ClearNewStatus() { newStatus_ = false; }
    std::uint32_t uncorrectableTotal() const { return uncorrectableTotal_; }
    void ResetUncorrectableTotal() { uncorrectableTotal_ = 0; }

    StatusSocket& socket() { return socket_; }

private:
    std::uint32_t receivedAt_;
    StatusPacket packet_;
    MacAddress expectedMac_{};
    bool macFilter_ = false;
    std::uint16_t statusPort_ = 0;
    StatusSocket socket_;
    std::string receiverIpText_;
    bool newStatus_ = false;
    std::uint32_t uncorrectableTotal_ = 0;
    StoreObserver storeObserver_;
};

}  // namespace q58
