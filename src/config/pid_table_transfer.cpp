#include "config/pid_table_transfer.h"

#include <algorithm>

#include "config/command_channel.h"

namespace q58 {

namespace {

// Progress after each attempt; a step of 0 leaves the progress where it is.
std::function<void(int)> ProgressAfterAttempt(ProgressReporter& progress, int progressStep) {
    return [&progress, progressStep](int attempt) {
        if (progressStep != 0) {
            progress.SetProgress(progressStep * attempt);
        }
    };
}

// Remembers the last value shown, so a later step can advance from it.
class TrackedProgress final : public ProgressReporter {
public:
    explicit TrackedProgress(ProgressReporter& shown) : shown_(shown) {}
    void Open() override {
        last_ = 0;
        shown_.Open();
    }
    void SetProgress(int percent) override {
        last_ = percent;
        shown_.SetProgress(percent);
    }
    void Close() override { shown_.Close(); }
    int last() const { return last_; }

private:
    ProgressReporter& shown_;
    int last_ = 0;
};

}  // namespace

bool DownloadPidTable(PidTableChannel& channel, ProgressReporter& progress, int progressStep) {
    return RetryExchange(
        kExchangeAttempts, [&channel] { return channel.download(); },
        ProgressAfterAttempt(progress, progressStep));
}

bool UploadPidTable(PidTableChannel& channel, const PidTable& table, ProgressReporter& progress,
                    int progressStep) {
    channel.table = table;
    return RetryExchange(
        kExchangeAttempts, [&channel] { return channel.upload(); },
        ProgressAfterAttempt(progress, progressStep));
}

int CountUsedEntries(const PidTable& table) {
    return static_cast<int>(std::ranges::count_if(table.entries, &PidEntry::used));
}

bool PidTablesMatch(const PidTable& expected, const PidTable& downloaded) {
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
    progress.Open();
    for (;;) {
        if (DownloadPidTable(channel, progress, kPidOpeningDownloadStep)) {
            progress.Close();
            return channel.table;
        }
        switch (choose()) {
            case PidDownloadChoice::Abort:
                progress.Close();
                return std::nullopt;
            case PidDownloadChoice::Ignore: {
                PidTable empty = current;
                for (PidEntry& entry : empty.entries) {
                    entry.pidWord = kPidWordEmpty;
                }
                progress.Close();
                return empty;
            }
            case PidDownloadChoice::Retry:
                progress.SetProgress(0);
                break;
        }
    }
}

PidSendOutcome SendPidTable(PidTableChannel& channel, PidTable& table, ProgressReporter& progress,
                            AppliedSettings& applied) {
    ClearEntryPrefixes(table);
    TrackedProgress tracked(progress);
    tracked.Open();
    if (!UploadPidTable(channel, table, tracked, kPidUploadStep)) {
        // Verifying a table the receiver never echoed could only report a stale match.
        tracked.Close();
        return PidSendOutcome::UploadFailed;
    }
    if (!DownloadPidTable(channel, tracked, 0)) {
        tracked.Close();
        return PidSendOutcome::VerifyDownloadFailed;
    }
    tracked.SetProgress(tracked.last() + kPidVerifiedStep);
    const bool matches = PidTablesMatch(table, channel.table);
    if (matches) {
        applied.ApplyPidEntries(table.entries);
    }
    tracked.Close();
    return matches ? PidSendOutcome::Verified : PidSendOutcome::Mismatch;
}

}  // namespace q58
