#pragma once

#include <string>
#include <vector>

#include "platform/progress_reporter.h"

namespace q58::test {

// Keeps what a procedure reported, in order: "open", each percentage, "close".
class RecordingProgress final : public ProgressReporter {
public:
    void Open() override { steps.push_back("open"); }
    void SetProgress(int percent) override { steps.push_back(std::to_string(percent)); }
    void Close() override { steps.push_back("close"); }

    std::vector<std::string> steps;
};

}  // namespace q58::test
