/*
 * Parses the demo's command line with Qt's parser: the shared standard options plus a data
 * directory, a receiver count, a status period, a screenshot directory and a loopback switch. The
 * numbers are bounds-checked through ReadNumberOptions. A ParsedDemoCommandLine carries either the
 * options or the outcome to report. WantsScreenshots scans the raw argv instead, before any Qt
 * application exists.
 */
#include "q58demo/demo_command_line.h"

#include <QCommandLineParser>
#include <cstring>

#include "app/console_command_line.h"
#include "q58demo/demo_receivers.h"

namespace q58 {
namespace {

// The bounds for --period in milliseconds, checked by ReadNumberOptions.
constexpr std::uint32_t kMinPeriodMs = 10;
constexpr std::uint32_t kMaxPeriodMs = 10000;

}  // namespace

ParsedDemoCommandLine ParseDemoCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Q58 Management Console demo: starts simulated receivers, writes a device list naming\n"
        "them, and runs the console on it. As root the receivers get hosts of their own\n"
        "(10.58.1.10 and up), otherwise they sit on loopback (127.0.0.61 and up), where the\n"
        "address rules refuse them."));
    const QCommandLineOption dataDir(
        QStringLiteral("data-dir"),
        QStringLiteral("Keep the demo's files in <dir> (created if missing) instead of "
                       "$XDG_DATA_HOME/q58-console/demo."),
        QStringLiteral("dir"));
    const QCommandLineOption receivers(
        QStringLiteral("receivers"),
        QStringLiteral("Number of simulated receivers (1 to 16, default 3)."), QStringLiteral("n"));
    const QCommandLineOption period(
        QStringLiteral("period"),
        QStringLiteral("Status period of the simulated receivers in ms (default 200)."),
        QStringLiteral("ms"));
    const QCommandLineOption screenshots(
        QStringLiteral("render-screenshots"),
        QStringLiteral("Render the console, the status panel with its statistics page, the "
                       "About box, the menus and the tray images to PNG files in <dir>, "
                       "offscreen, against simulated receivers on loopback; then end."),
        QStringLiteral("dir"));
    const QCommandLineOption loopback(
        QStringLiteral("loopback"),
        QStringLiteral("Keep the receivers on loopback even as root (as root they otherwise get "
                       "hosts of their own: network namespaces on a bridge, with the console on "
                       "10.58.1.1)."));
    AddStandardOptions(parser);
    parser.addOptions({dataDir, receivers, period, screenshots, loopback});

    ParsedDemoCommandLine result;
    // When this is false, result goes back with options still unset, carrying whatever
    // ParseOrExplain put in it.
    if (!ParseOrExplain(parser, arguments, result)) {
        return result;
    }
    DemoCommandLine options;
    options.dataDir = parser.value(dataDir);
    options.screenshotDir = parser.value(screenshots);
    options.loopback = parser.isSet(loopback);
    // Each entry pairs an option with its bounds and the field to fill: --receivers within 1 and
    // 16, --period within 10 and 10000 ms.
    const NumberOption numbers[] = {
        {receivers, 1, DemoReceivers::kMaxDemoReceivers, options.receivers},
        {period, kMinPeriodMs, kMaxPeriodMs, options.periodMs},
    };
    // An error leaves result.options unset, so the caller never gets partly read options.
    if (auto error = ReadNumberOptions(parser, numbers)) {
        result.error = std::move(*error);
        return result;
    }
    result.options = options;
    return result;
}

// Only the first 20 characters, the length of "--render-screenshots", are compared, so
// "--render-screenshots" and "--render-screenshots=dir" both match; argv[0] is skipped.
bool WantsScreenshots(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--render-screenshots", 20) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace q58
