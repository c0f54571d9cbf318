#pragma once

// The application: one console per user session, its firmware versions for the About box, and
// the console run until its exit sequence ends it, whichever way that is asked for.

#include <filesystem>
#include <functional>

namespace q58 {

class ConsoleDialog;

inline constexpr const char* kAlreadyRunningText = "Q58 Management Console already running";

struct ConsoleRunHooks {
    // After the single-instance check, before the console exists; false ends the run.
    std::function<bool()> beforeConsole;
    // Once the console has been built, before it is initialised.
    std::function<void(ConsoleDialog&)> built;
    // Once the console has been initialised, just before it is first shown.
    std::function<void(ConsoleDialog&)> beforeShown;
    // Once it has been shown.
    std::function<void(ConsoleDialog&)> afterShown;
};

class ConsoleApp {
public:
    // Files live in `directory` (empty: the working directory). Needs a QApplication. Returns
    // the process exit code.
    static int Run(const std::filesystem::path& directory = {}, const ConsoleRunHooks& hooks = {});
};

}  // namespace q58
