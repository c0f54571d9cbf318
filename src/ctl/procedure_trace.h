#pragma once

// What a procedure did, read through the seams it already has: the progress it reported and
// whether it had the console follow the receiver. The procedures end in a box, not in an
// outcome; these tell "no answer" from "sent but not confirmed" for the exit status.

#include <cstdint>
#include <vector>

#include "platform/progress_reporter.h"
#include "session/console_operations.h"

namespace q58::ctl {

class ProgressTrace final : public ProgressReporter {
public:
    void Open() override { opened_ = true; }
    void SetProgress(int percent) override { steps_.push_back(percent); }
    void Close() override {}

    // The procedure got past its checks: something was sent.
    bool opened() const { return opened_; }
    const std::vector<int>& steps() const { return steps_; }

private:
    bool opened_ = false;
    std::vector<int> steps_;
};

// The headless console, noting when a procedure makes it follow the receiver: that happens only
// once the receiver has taken the command.
class FollowingConsole final : public ConsoleOperations {
public:
    explicit FollowingConsole(HeadlessConsole& console) : console_(console) {}

    ConsoleState& state() override { return console_.state(); }
    void ApplySelection() override { console_.ApplySelection(); }
    void BindStatusPort(std::uint16_t port) override {
        followed_ = true;
        console_.BindStatusPort(port);
    }
    void RebuildDeviceSelector() override { console_.RebuildDeviceSelector(); }

    bool followed() const { return followed_; }

private:
    HeadlessConsole& console_;
    bool followed_ = false;
};

}  // namespace q58::ctl
