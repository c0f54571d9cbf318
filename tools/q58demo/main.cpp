// q58-demo: the console against simulated receivers on loopback, and the README's screenshots.
// The shipped console carries no simulator; this program brings one.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "console/console_app.h"
#include "controls/message_box_responder.h"
#include "platform/data_directory.h"
#include "platform/kv_store.h"
#include "q58demo/demo_bed.h"
#include "q58demo/demo_command_line.h"
#include "q58demo/demo_receivers.h"
#include "q58demo/demo_setup.h"
#include "q58demo/screenshot_renderer.h"

int main(int argc, char** argv) {
    if (q58::WantsScreenshots(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (const auto answer = q58::AnswerBeforeDisplay(
            q58::ParseDemoCommandLine(q58::ArgumentList(argc, argv)), "q58-demo", argc, argv)) {
        return *answer;
    }
    QApplication app(argc, argv);
    // The console's name, so that the demo's console shows and behaves as the real one.
    QApplication::setApplicationName(QStringLiteral("q58-console"));
    QApplication::setDesktopFileName(QStringLiteral("q58-console"));

    // Again without Qt's own options, which the application has taken.
    const q58::ParsedDemoCommandLine parsed = q58::ParseDemoCommandLine(app.arguments());
    if (!parsed.options) {
        return q58::ReportOutcome(parsed, "q58-demo");
    }
    const q58::DemoCommandLine& options = *parsed.options;

    if (!options.screenshotDir.isEmpty()) {
        std::string error;
        // Boxes, if any, go to standard error: nobody could answer them offscreen.
        if (!q58::RenderScreenshots(options.screenshotDir.toStdString(), error)) {
            std::fprintf(stderr, "q58-demo: %s\n", error.c_str());
            return 1;
        }
        std::printf("Screenshots written to %s\n", options.screenshotDir.toLocal8Bit().constData());
        return 0;
    }

    const std::filesystem::path directory =
        options.dataDir.isEmpty() ? q58::UserDataDirectory() / "demo"
                                  : std::filesystem::path(options.dataDir.toStdString());
    if (!q58::EnterDataDirectory(directory, "q58-demo")) {
        return 1;
    }
    // The demo's receivers are simulated, so their DVB MAC settings stay with the demo and a new
    // user can save them without rights to the host-wide store.
    const std::string demoStore = (std::filesystem::current_path() / "registry.sqlite3").string();
    ::setenv(q58::kKvStorePathVariable, demoStore.c_str(), 0);

    const q58::MessageBoxPrompts prompts;
    // As root the receivers get hosts of their own and the console's thread joins them; else
    // they run on loopback. Either way in a thread of their own, for as long as the console runs.
    const bool onBed = !options.loopback && q58::DemoBed::UnavailableReason().empty();
    std::optional<q58::DemoBed> demoBed;
    std::optional<q58::DemoReceivers> demoReceivers;
    q58::ConsoleRunHooks hooks;
    hooks.beforeConsole = [&] {
        std::vector<q58::sim::ReceiverState> states;
        if (onBed) {
            std::string error;
            if (!demoBed.emplace().Start(options.receivers, options.periodMs, error)) {
                std::fprintf(stderr,
                             "q58-demo: the receivers' hosts could not be made (--loopback runs "
                             "them on loopback): %s\n",
                             error.c_str());
                return false;
            }
            states = demoBed->states();
        } else {
            states = q58::DemoReceivers::DemoStates(options.receivers);
            if (!demoReceivers.emplace().Start(states, options.periodMs)) {
                std::fprintf(stderr,
                             "q58-demo: the simulated receivers could not start on 127.0.0.61 "
                             "and up (is another simulator running there?)\n");
                return false;
            }
        }
        if (!q58::PrepareDemoDeviceList(".", states)) {
            std::fprintf(stderr, "q58-demo: cannot write the demo's DeviceList.cfg\n");
            return false;
        }
        std::fprintf(stderr, "q58-demo: %zu simulated receivers %s, files in %s\n", states.size(),
                     onBed ? "on hosts of their own (10.58.1.10 and up)" : "on loopback",
                     std::filesystem::current_path().c_str());
        return true;
    };
    return q58::ConsoleApp::Run({}, hooks);
}
