/*
 * Ties the PID table editor to one receiver: Open downloads the table and loads it into the
 * editor, Add hands the user's entry to the editor and shows a stop prompt for each refused case,
 * and Send uploads and verifies the table and maps the result to a procedure outcome. Open sets
 * the channel's host, so Send goes to the receiver last opened.
 */
#include "config/content_configuration.h"

#include "config/pid_table_transfer.h"
#include "platform/prompts.h"

namespace q58 {

namespace {

void ShowStop(const std::string& text, const std::string& title) {
    ShowPrompt({text, title, PromptIcon::Stop, PromptButtons::Ok});
}

}  // namespace

bool ContentConfiguration::Open(const std::string& host, ProgressReporter& progress) {
    // The edit is ended even when the download that follows fails.
    editor_.EndEdit();
    channel_.host = host;
    // The editor's current table goes along with the download; any prompt answer other than Abort
    // or Ignore, such as closing the box, counts as Retry.
    const auto table = OpenPidTable(channel_, progress, editor_.table(), [] {
        switch (ShowPrompt(
            {kPidDownloadErrorText, "Error", PromptIcon::Stop, PromptButtons::AbortRetryIgnore})) {
            case PromptAnswer::Abort:
                return PidDownloadChoice::Abort;
            case PromptAnswer::Ignore:
                return PidDownloadChoice::Ignore;
            default:
                return PidDownloadChoice::Retry;
        }
    });
    // On failure the editor is not given a new table and the caller gets false.
    if (!table) {
        return false;
    }
    editor_.SetTable(*table);
    return true;
}

PidEditResult ContentConfiguration::Add(std::string_view fieldText,
                                        std::optional<std::uint16_t> selectedPid) {
    const PidEditResult result = editor_.Add(fieldText, selectedPid);
    switch (result) {
        case PidEditResult::TooLong:
            ShowStop(
                "Please enter no more than " + std::to_string(kPidFieldMaxChars) + " characters.",
                "Error");
            break;
        case PidEditResult::InvalidValue:
            ShowStop("Invalid PID value", "Error");
            break;
        case PidEditResult::Duplicate:
            ShowStop("Entry already found in table", "Error");
            break;
        case PidEditResult::TableFull:
            ShowStop("Unable to add PID -- Table Full", "Table Full");
            break;
        // These results need no prompt; every result, refused or not, is returned to the caller
        // unchanged.
        case PidEditResult::Unchanged:
        case PidEditResult::Added:
        case PidEditResult::Changed:
        case PidEditResult::EditLeft:
            break;
    }
    return result;
}

Outcome ContentConfiguration::Send(ProgressReporter& progress) {
    constexpr Procedure kUpload = Procedure::PidTableUpload;
    // Each listed outcome returns at once except Mismatch, which falls through to NotConfirmed
    // below.
    switch (SendPidTable(channel_, editor_.table(), progress, applied_)) {
        case PidSendOutcome::Verified:
            return MakeOutcome(kUpload, OutcomeKind::Applied);
        case PidSendOutcome::UploadFailed:
            return MakeOutcome(kUpload, OutcomeKind::NoEcho);
        case PidSendOutcome::VerifyDownloadFailed:
            return MakeOutcome(kUpload, OutcomeKind::NoFreshStatus);
        case PidSendOutcome::Mismatch:
            break;
    }
    return MakeOutcome(kUpload, OutcomeKind::NotConfirmed);
}

}  // namespace q58
