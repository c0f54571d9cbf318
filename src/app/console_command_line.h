#pragma once

// The console's command line on Linux: where it keeps its files, its icon, and the measuring
// switches of tools/measure-console.sh.

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

#include "app/command_line_steps.h"

namespace q58 {

struct ConsoleCommandLine {
    QString dataDir;   // empty: the working directory
    QString iconFile;  // non-empty: write the application icon and end
    int iconSize = 256;
    bool reportUsage = false;
    bool openStatistics = false;
    bool toTray = false;
    std::uint32_t quitAfterSeconds = 0;  // 0: run until the user ends it
};

struct ParsedConsoleCommandLine : CommandLineOutcome {
    std::optional<ConsoleCommandLine> options;
};

// `arguments` as QCoreApplication::arguments() gives them, program name first.
ParsedConsoleCommandLine ParseConsoleCommandLine(const QStringList& arguments);

// Whether the raw arguments ask for offscreen rendering, which must be known before the
// QApplication exists.
bool WantsOffscreen(int argc, char** argv);

}  // namespace q58
