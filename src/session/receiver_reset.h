#pragma once

// Resetting a receiver, proven by the first status datagram it sends once it is back.

#include "config/outcome.h"
#include "config/receiver_link.h"

namespace q58 {

class ConsoleState;
class ProgressReporter;

inline constexpr int kResetDrainStep = 12;
inline constexpr int kResetWaitStep = 6;
inline constexpr int kResetWaits = 20;
inline constexpr unsigned kResetWaitMs = 500;

// Sends the reset (four attempts at 7, 14, 21, 28), drains what the receiver sent before it
// (+12), then waits up to twenty times 500 ms (+6 each) for it to report again; its status
// content is not examined. NoEcho, NoFreshStatus or Applied. No question is asked first.
Outcome ResetReceiver(ReceiverLink& link, ProgressReporter& progress);

// The console's "Reset": the selected receiver, ending in one box. True on success.
bool ResetSelectedReceiver(ConsoleState& state, ProgressReporter& progress);

}  // namespace q58
