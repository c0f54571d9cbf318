#pragma once

// What a blocking receiver procedure tells whoever shows its progress. The procedure only
// reports; a window, a test or a command line decides how to show it.

namespace q58 {

class ProgressReporter {
public:
    virtual ~ProgressReporter() = default;
    // Shows the progress at 0, closing an earlier showing first.
    virtual void Open() = 0;
    // A percentage; the caller does not return to the event loop between steps, so a window
    // repaints at once.
    virtual void SetProgress(int percent) = 0;
    virtual void Close() = 0;
};

// For callers that show no progress.
class SilentProgress final : public ProgressReporter {
public:
    void Open() override {}
    void SetProgress(int) override {}
    void Close() override {}
};

}  // namespace q58
