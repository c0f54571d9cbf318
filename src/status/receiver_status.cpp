#include "status/receiver_status.h"

#include <cstdio>

#include "platform/prompts.h"
#include "platform/tick.h"

namespace q58 {

// Back-dated so that a new record is not current.
ReceiverStatus::ReceiverStatus() : receivedAt_(Tick() - kStatusFreshMs), socket_(*this) {}

void ReceiverStatus::OpenStatusSocket() {
    if (statusPort_ == 0 || socket_.Open(statusPort_)) {
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "Current status port (0x%0X) is already in use\nPlease choose a different "
                  "status port in the network configuration dialog",
                  statusPort_);
    ShowPrompt({text, "Warning", PromptIcon::Stop, PromptButtons::Ok});
}

void ReceiverStatus::SetReceiverIpText(std::string text) {
    receiverIpText_ = std::move(text);
    // Parsed once here, so that each datagram's source is compared as a number.
    socket_.FollowReceiverAddress(ParseIpv4Text(receiverIpText_));
}

void ReceiverStatus::SetMacFilter(const MacAddress& mac) {
    expectedMac_ = mac;
    macFilter_ = true;
}

bool ReceiverStatus::StoreStatus(std::span<const std::uint8_t, kStatusPacketSize> datagram) {
    if (macFilter_ && ReceiverMacOf(datagram) != expectedMac_) {
        return false;
    }
    packet_.Assign(datagram);
    receivedAt_ = Tick();
    // Read from the datagram as received: the report flag is the word's first wire byte.
    if (datagram[kRfReportOffset] == kRfReportValid) {
        uncorrectableTotal_ += datagram[kUncorrectableOffset];
    }
    newStatus_ = true;
    if (storeObserver_) {
        storeObserver_(packet_, receivedAt_);
    }
    return true;
}

bool ReceiverStatus::IsCurrent() const {
    return TicksSince(receivedAt_) < kStatusFreshMs;
}

bool ReceiverStatus::WaitForStatus(std::uint32_t timeoutMs) {
    StatusDatagram datagram;
    // A datagram that the MAC filter drops ends the wait as a failure: no second try.
    return socket_.WaitDatagram(datagram, timeoutMs) && StoreStatus(datagram);
}

bool ReceiverStatus::DrainAndWait() {
    return socket_.Drain() && WaitForStatus(kConfirmWaitMs);
}

}  // namespace q58
