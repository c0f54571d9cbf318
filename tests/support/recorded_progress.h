#pragma once

#include <string>
#include <vector>

#include "platform/progress_reporter.h"

namespace q58::test {

// Records what a procedure reports, as "open", "close" and the percentages as numbers.
class RecordedProgress final : public ProgressReporter {
public:
    void Open() override { events.push_back("open"); }
    void SetProgress(int percent) override { events.push_back(std::to_string(percent)); }
    void Close() override { events.push_back("close"); }

    std::vector<std::string> events;
};

}  // namespace q58::test
