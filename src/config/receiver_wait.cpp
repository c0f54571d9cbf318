#include "config/receiver_wait.h"

#include <algorithm>
#include <thread>

#include "platform/prompts.h"
#include "platform/tick.h"
#include "platform/udp_socket.h"
#include "status/receiver_status.h"
#include "status/status_socket.h"

namespace q58 {

bool ReceiverWait::Sliced(
    std::uint32_t timeoutMs,
    const std::function<bool(std::uint32_t slice, bool& done)>& receive) const {
    const std::uint32_t start = Tick();
    for (;;) {
        // The exit sequence may have run inside the pump; nothing waited for matters now.
        if (ApplicationExiting()) {
            return false;
        }
        const std::uint32_t elapsed = TicksSince(start);
        const std::uint32_t slice =
            std::min(kWaitSliceMs, timeoutMs - std::min(elapsed, timeoutMs));
        // Pumped before the first slice too, so that waits in a row never add their slices up.
        pump_();
        bool done = false;
        if (slice > 0 && receive(slice, done)) {
            return done;
        }
        if (TicksSince(start) >= timeoutMs) {
            return false;
        }
    }
}

void ReceiverWait::Pause(std::chrono::milliseconds pause) const {
    if (!pump_) {
        std::this_thread::sleep_for(pause);
        return;
    }
    const auto end = std::chrono::steady_clock::now() + pause;
    for (auto now = std::chrono::steady_clock::now(); now < end && !ApplicationExiting();
         now = std::chrono::steady_clock::now()) {
        pump_();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - now, std::chrono::milliseconds(kWaitSliceMs)));
    }
}

std::optional<std::size_t> ReceiverWait::ForReply(UdpSocket& socket, std::span<std::uint8_t> reply,
                                                  std::uint32_t timeoutMs) const {
    // A mode change that fails does not stop the wait: the receive still ends, at worst at once
    // with an error, which counts as no reply.
    BlockingReadScope blocking(socket, pump_ ? kWaitSliceMs : timeoutMs);
    ReceivedDatagram received;
    if (!pump_) {
        if (!socket.Receive(reply, received)) {
            return std::nullopt;
        }
        return received.length;
    }
    const ReadNotificationPause paused(socket);
    const bool replied = Sliced(timeoutMs, [&](std::uint32_t slice, bool& done) {
        socket.SetReceiveTimeout(slice);
        if (socket.Receive(reply, received)) {
            done = true;
            return true;
        }
        // Only the end of a slice lets the wait go on; any other error ends it.
        return socket.lastError() != kErrorTimedOut;
    });
    if (!replied) {
        return std::nullopt;
    }
    return received.length;
}

bool ReceiverWait::ForStatus(ReceiverStatus& status, std::uint32_t timeoutMs) const {
    if (!pump_) {
        return status.WaitForStatus(timeoutMs);
    }
    // A closed socket fails at once, as the blocking wait does, instead of pumping to the end.
    if (!status.socket().isOpen()) {
        return false;
    }
    const ReadNotificationPause paused = status.socket().PauseNotification();
    return Sliced(timeoutMs, [&status](std::uint32_t slice, bool& done) {
        StatusDatagram datagram;
        if (!status.socket().WaitDatagram(datagram, slice)) {
            return false;
        }
        // A datagram that the MAC filter drops ends the wait as a failure, as in the blocking
        // wait.
        done = status.StoreStatus(datagram);
        return true;
    });
}

bool ReceiverWait::DrainAndWait(ReceiverStatus& status) const {
    return status.socket().Drain() && ForStatus(status, kConfirmWaitMs);
}

bool ReceiverWait::ForDetectorStatus(DetectorSocket& socket, const std::string& sourceAddress,
                                     bool requireAddress, StatusDatagram& out,
                                     std::uint32_t timeoutMs) const {
    if (!pump_) {
        return socket.WaitDatagram(sourceAddress, requireAddress, out, timeoutMs);
    }
    if (!socket.isOpen()) {
        return false;
    }
    const ReadNotificationPause paused = socket.PauseNotification();
    return Sliced(timeoutMs, [&](std::uint32_t slice, bool& done) {
        done = socket.WaitDatagram(sourceAddress, requireAddress, out, slice);
        return done;
    });
}

}  // namespace q58
