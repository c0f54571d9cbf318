#pragma once

// A receiver procedure's progress showing for as long as the procedure runs: opened at 0 when
// the scope begins and closed on every way out of it. It remembers the last value shown, so a
// later step can advance from it, and passes for a ProgressReporter to the steps it runs.

#include "platform/progress_reporter.h"

namespace q58 {

class ProgressScope final : public ProgressReporter {
public:
    explicit ProgressScope(ProgressReporter& shown) : shown_(shown) { shown_.Open(); }
    ~ProgressScope() override { shown_.Close(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    // Shows the progress at 0 again.
    void Open() override {
        percent_ = 0;
        shown_.Open();
    }
    void SetProgress(int percent) override {
        percent_ = percent;
        shown_.SetProgress(percent);
    }
    // The showing ends with the scope, not before.
    void Close() override {}

    void Advance(int step) { SetProgress(percent_ + step); }
    int percent() const { return percent_; }

private:
    ProgressReporter& shown_;
    int percent_ = 0;
};

}  // namespace q58
