/*
 * Builds the console's parser with the shared help and version options, a visible --data-dir and
 * six options hidden from help, and turns one parse into either a ConsoleCommandLine or help,
 * version or an error to report. WantsOffscreen is a plain scan of argv, usable before any
 * QApplication exists.
 */
#include "app/console_command_line.h"

#include <QCommandLineParser>
#include <cstring>

namespace q58 {
namespace {

// Upper bound of --quit-after: 24 * 3600 = 86400 seconds.
constexpr std::uint32_t kMaxQuitAfterSeconds = 24 * 3600;

}  // namespace

ParsedConsoleCommandLine ParseConsoleCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Q58 Management Console: finds Q58 satellite data receivers on the LAN, shows the\n"
        "selected receiver's live status and lives in the notification area. It keeps\n"
        "DeviceList.cfg, ports.cfg and Default.Q58 in its working directory."));
    const QCommandLineOption dataDir(
        QStringLiteral("data-dir"),
        QStringLiteral("Keep the files in <dir> (created if missing) instead of the working "
                       "directory."),
        QStringLiteral("dir"));
    QCommandLineOption icon(QStringLiteral("write-icon"),
                            QStringLiteral("Write the application icon as a PNG file and end."),
                            QStringLiteral("file"));
    QCommandLineOption iconSize(QStringLiteral("icon-size"),
                                QStringLiteral("Size of --write-icon in pixels (default 256)."),
                                QStringLiteral("pixels"));
    QCommandLineOption reportUsage(
        QStringLiteral("report-usage"),
        QStringLiteral("Report to standard error the time to the first shown window, and at "
                       "exit the CPU time and peak resident memory."));
    QCommandLineOption openStatistics(
        QStringLiteral("open-statistics"),
        QStringLiteral("Open the statistics page as soon as the status panel is open."));
    QCommandLineOption toTray(
        QStringLiteral("to-tray"),
        QStringLiteral("Go to the tray as Minimize does as soon as the status panel is open."));
    QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                 QStringLiteral("Run the exit sequence after <s> seconds."),
                                 QStringLiteral("s"));
    // Hidden options still parse and take values; the flag only keeps them out of the --help text.
    for (QCommandLineOption* internal :
         {&icon, &iconSize, &reportUsage, &openStatistics, &toTray, &quitAfter}) {
        internal->setFlags(QCommandLineOption::HiddenFromHelp);
    }
    AddStandardOptions(parser);
    parser.addOptions({dataDir, icon, iconSize, reportUsage, openStatistics, toTray, quitAfter});

    ParsedConsoleCommandLine result;
    // ParseOrExplain fills the CommandLineOutcome base of result, so help, version and parse
    // errors return with options left empty.
    if (!ParseOrExplain(parser, arguments, result)) {
        return result;
    }

    ConsoleCommandLine options;
    options.dataDir = parser.value(dataDir);
    options.iconFile = parser.value(icon);
    options.reportUsage = parser.isSet(reportUsage);
    options.openStatistics = parser.isSet(openStatistics);
    options.toTray = parser.isSet(toTray);
    // Seeded with the default 256, because ReadNumberOptions writes only options that are set, so
    // an absent --icon-size keeps it.
    std::uint32_t iconPixels = static_cast<std::uint32_t>(options.iconSize);
    // For example, --icon-size 8 is below 16 and --quit-after 0 is below 1; either one returns an
    // error with no options.
    const NumberOption numbers[] = {
        {iconSize, 16, 1024, iconPixels},
        {quitAfter, 1, kMaxQuitAfterSeconds, options.quitAfterSeconds},
    };
    if (auto error = ReadNumberOptions(parser, numbers)) {
        result.error = std::move(*error);
        return result;
    }
    // Narrowed back to int only after the check, so the value lies from 16 to 1024.
    options.iconSize = static_cast<int>(iconPixels);
    result.options = options;
    return result;
}

// Compares only the first 12 characters and skips argv[0], so both "--write-icon=file" and
// "--write-icon file" match, as does any longer argument that starts with that text.
bool WantsOffscreen(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-icon", 12) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace q58
