#include "session/receiver_reset.h"

#include "config/command_channel.h"
#include "config/outcome_messages.h"
#include "formats/command_messages.h"
#include "platform/progress_reporter.h"
#include "session/console_state.h"
#include "status/receiver_status.h"

namespace q58 {
namespace {

constexpr Procedure kReset = Procedure::Reset;

// The receiver needs a while to come back; it proves itself by any status at all. What it sent
// before it took the reset proves nothing, so the queue is drained first.
bool AwaitStatusAfterReset(ReceiverLink& link, ProgressScope& progress) {
    link.wait.DrainAndWait(link.status);
    progress.Advance(kResetDrainStep);
    for (int wait = 0; wait < kResetWaits; ++wait) {
        const bool heard = link.wait.ForStatus(link.status, kResetWaitMs);
        progress.Advance(kResetWaitStep);
        if (heard) {
            return true;
        }
    }
    return false;
}

}  // namespace

Outcome ResetReceiver(ReceiverLink& link, ProgressReporter& progress) {
    ProgressScope shown(progress);
    const ResetCommand command = BuildResetCommand();
    if (!CommandChannel(link.host, link.ports.reset, link.wait)
             .send(command, shown, kResetProgressStep)) {
        return MakeOutcome(kReset, OutcomeKind::NoEcho);
    }
    if (!AwaitStatusAfterReset(link, shown)) {
        return MakeOutcome(kReset, OutcomeKind::NoFreshStatus);
    }
    return MakeOutcome(kReset, OutcomeKind::Applied);
}

bool ResetSelectedReceiver(ConsoleState& state, ProgressReporter& progress) {
    ReceiverLink link = state.SelectedLink();
    return RunAndShow(progress, [&](ProgressReporter& shown) { return ResetReceiver(link, shown); })
        .applied();
}

}  // namespace q58
