#pragma once

// Resetting the selected receiver, proven by the first status datagram it sends once it is back.

namespace q58 {

class ConsoleState;
class ProgressReporter;

inline constexpr int kResetAttemptStep = 7;
inline constexpr int kResetDrainStep = 12;
inline constexpr int kResetWaitStep = 6;
inline constexpr int kResetWaits = 20;
inline constexpr unsigned kResetWaitMs = 500;

// Sends the reset through the console's command channel and waits for the receiver to report
// again; its status content is not examined. Ends in one box; true on success. No question is
// asked first.
bool ResetReceiver(ConsoleState& state, ProgressReporter& progress);

}  // namespace q58
