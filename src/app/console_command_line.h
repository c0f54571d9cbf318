#pragma once

// The console's command line on Linux: where it keeps its files, the demo with simulated
// receivers, the offscreen screenshots, and the measuring switches of tools/measure-console.sh.

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

namespace q58 {

struct ConsoleCommandLine {
    QString dataDir;  // empty: the working directory
    bool demo = false;
    std::uint32_t demoReceivers = 3;
    std::uint32_t demoPeriodMs = 200;
    QString screenshotDir;  // non-empty: render and end
    QString iconFile;       // non-empty: write the application icon and end
    int iconSize = 256;
    bool reportUsage = false;
    bool openStatistics = false;
    std::uint32_t quitAfterSeconds = 0;  // 0: run until the user ends it
};

struct ParsedConsoleCommandLine {
    std::optional<ConsoleCommandLine> options;
    bool showHelp = false;
    std::string helpText;
    std::string error;
};

// `arguments` as QCoreApplication::arguments() gives them, program name first.
ParsedConsoleCommandLine ParseConsoleCommandLine(const QStringList& arguments);

// Whether the raw arguments ask for offscreen rendering, which must be known before the
// QApplication exists.
bool WantsOffscreen(int argc, char** argv);

}  // namespace q58
