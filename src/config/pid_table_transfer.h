#pragma once

// The PID table transfers every procedure shares: the download and upload retry loops with
// their progress, the verification of an upload by a fresh download, and the comparison that
// decides whether the receiver holds what was sent. No windows and no messages: callers pass
// the progress reporter and the progress steps, and show their own boxes.
//
// Reuse: a procedure that only reads a receiver's table calls DownloadPidTable (step 0 leaves the
// progress alone); one that writes a table calls UploadPidTable and, to verify, DownloadPidTable
// and PidTablesMatch. SendPidTable is the whole upload-and-verify procedure of the Content
// dialog; OpenPidTable its opening download with the user's Abort/Retry/Ignore decision.

#include <functional>
#include <optional>

#include "config/command_channel.h"
#include "config/pid_table_channel.h"
#include "formats/command_messages.h"
#include "formats/settings_record.h"
#include "platform/progress_reporter.h"

namespace q58 {

// Up to four downloads into channel.table, stopping at the first success; after attempt k the
// progress is set to progressStep * k, unless progressStep is 0.
bool DownloadPidTable(PidTableChannel& channel, ProgressReporter& progress, int progressStep);

// Copies table into the channel and uploads it up to four times, stopping at the first echo;
// after attempt k the progress is set to progressStep * k, unless progressStep is 0.
bool UploadPidTable(PidTableChannel& channel, const PidTable& table, ProgressReporter& progress,
                    int progressStep);

int CountUsedEntries(const PidTable& table);

// The receiver holds what was sent: as many used entries, and every used expected entry's PID
// word (MPE flag and upper bits included) found in some downloaded entry. Order is free.
bool PidTablesMatch(const PidTable& expected, const PidTable& downloaded);

// Bytes 0..5 of every entry cleared, as a table edited by the user is sent.
void ClearEntryPrefixes(PidTable& table);

enum class PidDownloadChoice { Abort, Retry, Ignore };

// The opening download: the progress opened at 0, four downloads at 25, 50, 75, 100. When all
// fail, choose() decides: Abort gives nothing; Ignore gives `current` with every PID word empty
// (the header kept); Retry starts again from 0. The progress is closed on the way out.
std::optional<PidTable> OpenPidTable(PidTableChannel& channel, ProgressReporter& progress,
                                     const PidTable& current,
                                     const std::function<PidDownloadChoice()>& choose);

enum class PidSendOutcome { Verified, UploadFailed, VerifyDownloadFailed, Mismatch };

// Upload and verify: the entries' prefixes cleared in `table` (which keeps that change), the
// progress opened, uploads at 20..80, a verification download, the progress advanced by 20 and
// the comparison. A verified table's entries go to applied, with pidApplied set. The progress is
// closed on every path.
PidSendOutcome SendPidTable(PidTableChannel& channel, PidTable& table, ProgressReporter& progress,
                            AppliedSettings& applied);

}  // namespace q58
