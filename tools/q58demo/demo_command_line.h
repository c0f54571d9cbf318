#pragma once

// The demo program's command line: the console against simulated receivers on loopback, or
// the README's screenshots rendered offscreen.

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

#include "app/command_line_steps.h"

namespace q58 {

struct DemoCommandLine {
    QString dataDir;  // empty: $XDG_DATA_HOME/q58-console/demo
    std::uint32_t receivers = 3;
    std::uint32_t periodMs = 200;
    QString screenshotDir;  // non-empty: render and end
    bool loopback = false;  // on loopback even where the namespace bed could be made
};

struct ParsedDemoCommandLine : CommandLineOutcome {
    std::optional<DemoCommandLine> options;
};

// `arguments` as QCoreApplication::arguments() gives them, program name first.
ParsedDemoCommandLine ParseDemoCommandLine(const QStringList& arguments);

// Whether the raw arguments ask for the screenshots, which render offscreen: known before the
// QApplication exists.
bool WantsScreenshots(int argc, char** argv);

}  // namespace q58
