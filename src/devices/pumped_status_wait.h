#pragma once

// Status waits during which a window may still repaint: the wait runs in short slices and a
// pump runs between them. The same datagrams are accepted and stored as by the plain waits.

#include <cstdint>
#include <functional>

namespace q58 {

class ReceiverStatus;

// Runs between the slices of a wait; it must not read the waiting socket.
using WaitPump = std::function<void()>;

// ReceiverStatus::WaitForStatus; without a pump it is exactly that call.
bool WaitForStatusPumped(ReceiverStatus& status, std::uint32_t timeoutMs, const WaitPump& pump);
// ReceiverStatus::DrainAndWait with the wait pumped.
bool DrainAndWaitPumped(ReceiverStatus& status, const WaitPump& pump);

}  // namespace q58
