#include "devices/pumped_status_wait.h"

#include <algorithm>

#include "platform/tick.h"
#include "status/receiver_status.h"

namespace q58 {
namespace {

// Short enough for a progress window to look alive, long enough not to spin.
constexpr std::uint32_t kSliceMs = 50;

}  // namespace

bool WaitForStatusPumped(ReceiverStatus& status, std::uint32_t timeoutMs, const WaitPump& pump) {
    if (!pump) {
        return status.WaitForStatus(timeoutMs);
    }
    // A closed socket fails at once, as the plain wait does, instead of pumping to the end.
    if (!status.socket().isOpen()) {
        return false;
    }
    const std::uint32_t start = Tick();
    for (;;) {
        const std::uint32_t elapsed = TicksSince(start);
        const std::uint32_t slice = std::min(kSliceMs, timeoutMs - std::min(elapsed, timeoutMs));
        StatusDatagram datagram;
        if (slice > 0 && status.socket().WaitDatagram(datagram, slice)) {
            // A datagram that the MAC filter drops ends the wait as a failure, as in the plain
            // wait.
            return status.StoreStatus(datagram);
        }
        if (TicksSince(start) >= timeoutMs) {
            return false;
        }
        pump();
    }
}

bool DrainAndWaitPumped(ReceiverStatus& status, const WaitPump& pump) {
    return status.socket().Drain() && WaitForStatusPumped(status, kConfirmWaitMs, pump);
}

}  // namespace q58
