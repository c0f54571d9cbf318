#pragma once

// The Content configuration's procedures without a window: the opening download with the user's
// choice on failure, the edits with their messages, and the upload with its verification, which
// returns its outcome (Procedure::PidTableUpload). The dialog holds the fields and the list; this
// holds the table and the steps.

#include <optional>
#include <string>
#include <string_view>

#include "config/outcome.h"
#include "config/pid_table_channel.h"
#include "formats/pid_table_editor.h"
#include "formats/settings_record.h"
#include "platform/progress_reporter.h"

namespace q58 {

inline constexpr const char* kPidDownloadErrorText =
    "Error downloading PID Table from Q58.\n\nSelect <Abort> to return to main menu.\nSelect "
    "<Retry> to attempt operation again.\nSelect <Ignore> to create a new PID List.";

class ContentConfiguration {
public:
    explicit ContentConfiguration(AppliedSettings& applied) : applied_(applied) {}

    // Downloads the receiver's table at host; when that fails the user chooses. False when the
    // user chose Abort: the dialog closes.
    bool Open(const std::string& host, ProgressReporter& progress);
    // "Add -->": the outcome, after its message if it has one.
    PidEditResult Add(std::string_view fieldText, std::optional<std::uint16_t> selectedPid);
    // "Send": Applied when the receiver holds the table; NoEcho when the upload was never
    // echoed, NoFreshStatus when the verifying download failed, NotConfirmed when the receiver
    // holds another table.
    Outcome Send(ProgressReporter& progress);

    PidTableEditor& editor() { return editor_; }
    const PidTableEditor& editor() const { return editor_; }
    PidTableChannel& channel() { return channel_; }

private:
    AppliedSettings& applied_;
    PidTableEditor editor_;
    PidTableChannel channel_;
};

}  // namespace q58
