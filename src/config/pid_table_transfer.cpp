/*
 * Layers the PID table procedures over PidTableChannel: the retrying download and upload, the
 * used-entry comparison, and the Content dialog's opening and sending procedures. Those two
 * procedures wrap the caller's reporter in a ProgressScope, so the progress closes on every
 * return.
 */
#include "config/pid_table_transfer.h"

#include <algorithm>

#include "config/command_channel.h"

namespace q58 {

bool DownloadPidTable(PidTableChannel& channel, ProgressReporter& progress, int progressStep) {
    return RetryWithProgress([&channel] { return channel.download(); }, &progress, progressStep);
}

bool UploadPidTable(PidTableChannel& channel, const PidTable& table, ProgressReporter& progress,
                    int progressStep) {
    // upload() sends channel.table, so the table to send is put there once, before the retries
    // start.
    channel.table = table;
    return RetryWithProgress([&channel] { return channel.upload(); }, &progress, progressStep);
}

int CountUsedEntries(const PidTable& table) {
    return static_cast<int>(std::ranges::count_if(table.entries, &PidEntry::used));
}

bool PidTablesMatch(const PidTable& expected, const PidTable& downloaded) {
    // The count check comes first; the search below then only asks whether each used expected PID
    // word appears somewhere in downloaded, unused downloaded entries included.
    if (CountUsedEntries(expected) != CountUsedEntries(downloaded)) {
        return false;
    }
    return std::ranges::all_of(expected.entries, [&downloaded](const PidEntry& entry) {
        return !entry.used() ||
               std::ranges::any_of(downloaded.entries, [&entry](const PidEntry& candidate) {
                   return candidate.pidWord == entry.pidWord;
               });
    });
}

void ClearEntryPrefixes(PidTable& table) {
    for (PidEntry& entry : table.entries) {
        entry.opaque = {};
        entry.word = 0;
    }
}

std::optional<PidTable> OpenPidTable(PidTableChannel& channel, ProgressReporter& progress,
                                     const PidTable& current,
                                     const std::function<PidDownloadChoice()>& choose) {
    ProgressScope shown(progress);
    for (;;) {
        if (DownloadPidTable(channel, shown, kOpeningDownloadProgressStep)) {
            return channel.table;
        }
        switch (choose()) {
            case PidDownloadChoice::Abort:
                return std::nullopt;
            case PidDownloadChoice::Ignore: {
                // Ignore keeps the current table's header and other entry fields, and empties only
                // the PID words.
                PidTable empty = current;
                for (PidEntry& entry : empty.entries) {
                    entry.pidWord = kPidWordEmpty;
                }
                return empty;
            }
            case PidDownloadChoice::Retry:
                shown.SetProgress(0);
                break;
        }
    }
}

PidSendOutcome SendPidTable(PidTableChannel& channel, PidTable& table, ProgressReporter& progress,
                            AppliedSettings& applied) {
    // The prefixes are cleared in the caller's table before it is copied, so the table compared
    // and applied afterwards is the one that was sent.
    ClearEntryPrefixes(table);
    ProgressScope shown(progress);
    if (!UploadPidTable(channel, table, shown, kCommandProgressStep)) {
        // Verifying a table the receiver never echoed could only report a stale match.
        return PidSendOutcome::UploadFailed;
    }
    // Progress step 0 leaves the bar where the uploads left it; the bar then advances by
    // kConfirmedProgressStep from that value.
    if (!DownloadPidTable(channel, shown, kNoProgressStep)) {
        return PidSendOutcome::VerifyDownloadFailed;
    }
    shown.Advance(kConfirmedProgressStep);
    if (!PidTablesMatch(table, channel.table)) {
        return PidSendOutcome::Mismatch;
    }
    // Only a verified table reaches the applied settings; every failure leaves them as they were.
    applied.ApplyPidEntries(table.entries);
    return PidSendOutcome::Verified;
}

}  // namespace q58
