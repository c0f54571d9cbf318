#include "session/receiver_reset.h"

#include "config/command_channel.h"
#include "formats/command_messages.h"
#include "platform/progress_reporter.h"
#include "platform/prompts.h"
#include "session/console_state.h"

namespace q58 {
namespace {

constexpr const char* kUnreachableText = "Unable to reset Q58\nPlease check network settings";
constexpr const char* kSilentText = "Unable to reset Q58";
constexpr const char* kResetText = "Q58 successfully reset";

// The receiver needs a while to come back; it proves itself by any status at all.
bool AwaitStatusAfterReset(ReceiverStatus& status, ProgressReporter& progress, int percent) {
    status.DrainAndWait();
    percent += kResetDrainStep;
    progress.SetProgress(percent);
    for (int wait = 0; wait < kResetWaits; ++wait) {
        const bool heard = status.WaitForStatus(kResetWaitMs);
        percent += kResetWaitStep;
        progress.SetProgress(percent);
        if (heard) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ResetReceiver(ConsoleState& state, ProgressReporter& progress) {
    progress.Open();
    const ResetCommand command = BuildResetCommand();
    CommandChannel& channel = state.commandChannel;
    channel.host = state.selectedAddressText();
    channel.port = kResetPort;
    channel.data = command;
    int percent = 0;
    const bool sent = RetryExchange(
        kExchangeAttempts, [&] { return channel.send(); },
        [&](int attempt) {
            percent = kResetAttemptStep * attempt;
            progress.SetProgress(percent);
        });
    // The channel only borrows the command, which ends here.
    channel.data = {};
    bool reset = false;
    if (!sent) {
        ShowError(kUnreachableText);
    } else if (AwaitStatusAfterReset(state.receiverStatus, progress, percent)) {
        reset = true;
        ShowSuccess(kResetText);
    } else {
        ShowError(kSilentText);
    }
    progress.Close();
    return reset;
}

}  // namespace q58
