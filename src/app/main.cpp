// q58-console: the Q58 Management Console.

#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/console_command_line.h"
#include "app/demo_receivers.h"
#include "app/demo_setup.h"
#include "app/screenshot_renderer.h"
#include "app/usage_report.h"
#include "console/console_app.h"
#include "console/console_dialog.h"
#include "controls/console_pictures.h"
#include "platform/kv_store.h"
#include "platform/message_box_responder.h"
#include "status/status_panel.h"

namespace {

constexpr int kUsageError = 2;

// Creates the directory and makes it the working directory, where the console keeps its files.
bool EnterDirectory(const std::filesystem::path& directory) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec || ::chdir(directory.c_str()) != 0) {
        std::fprintf(stderr, "q58-console: cannot use %s as the data directory\n",
                     directory.c_str());
        return false;
    }
    return true;
}

// Opens the statistics page once the placement timer has opened the panel.
void OpenStatisticsWhenPanelOpens(q58::ConsoleDialog& console, q58::UsageReport* report) {
    auto* poll = new QTimer(&console);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, &console, [&console, poll, report] {
        q58::StatusPanel* panel = console.statusPanel();
        if (panel == nullptr) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        if (panel->statisticsPage() == nullptr) {
            panel->ToggleStatisticsPage();
        }
        if (report != nullptr) {
            report->StartCpuWindow();
        }
    });
    poll->start();
}

}  // namespace

int main(int argc, char** argv) {
    if (q58::WantsOffscreen(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("q58-console"));
    QApplication::setDesktopFileName(QStringLiteral("q58-console"));

    const q58::ParsedConsoleCommandLine parsed = q58::ParseConsoleCommandLine(app.arguments());
    if (parsed.showHelp) {
        std::fputs(parsed.helpText.c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "q58-console: %s\nTry 'q58-console --help'.\n", parsed.error.c_str());
        return kUsageError;
    }
    const q58::ConsoleCommandLine& options = *parsed.options;

    if (!options.iconFile.isEmpty()) {
        return q58::ApplicationIconPixmap(options.iconSize).save(options.iconFile, "PNG") ? 0 : 1;
    }
    if (!options.screenshotDir.isEmpty()) {
        std::string error;
        // Boxes, if any, go to standard error: nobody could answer them offscreen.
        if (!q58::RenderScreenshots(options.screenshotDir.toStdString(), error)) {
            std::fprintf(stderr, "q58-console: %s\n", error.c_str());
            return 1;
        }
        std::printf("Screenshots written to %s\n", options.screenshotDir.toLocal8Bit().constData());
        return 0;
    }

    std::optional<std::filesystem::path> directory;
    if (!options.dataDir.isEmpty()) {
        directory = options.dataDir.toStdString();
    } else if (options.demo) {
        directory = q58::UserDataDirectory() / "demo";
    }
    if (directory && !EnterDirectory(*directory)) {
        return 1;
    }
    if (options.demo) {
        // The demo's receivers are simulated, so their DVB MAC settings stay with the demo and
        // a new user can save them without rights to the host-wide store.
        const std::string demoStore = std::filesystem::current_path() / "registry.sqlite3";
        ::setenv(q58::kKvStorePathVariable, demoStore.c_str(), 0);
    }

    const q58::MessageBoxPrompts prompts;
    // Only the demo runs receivers, in a thread of their own.
    std::optional<q58::DemoReceivers> demoReceivers;
    std::unique_ptr<q58::UsageReport> report;
    if (options.reportUsage) {
        report = std::make_unique<q58::UsageReport>();
    }

    q58::ConsoleRunHooks hooks;
    if (options.demo) {
        hooks.beforeConsole = [&] {
            const auto states = q58::DemoReceivers::DemoStates(options.demoReceivers);
            if (!demoReceivers.emplace().Start(states, options.demoPeriodMs)) {
                std::fprintf(stderr,
                             "q58-console: the demo receivers could not start on 127.0.0.61 "
                             "and up (is another simulator running there?)\n");
                return false;
            }
            if (!q58::PrepareDemoDeviceList(".", states)) {
                std::fprintf(stderr, "q58-console: cannot write the demo's DeviceList.cfg\n");
                return false;
            }
            std::fprintf(stderr, "q58-console: demo with %zu simulated receivers, files in %s\n",
                         states.size(), std::filesystem::current_path().c_str());
            return true;
        };
    }
    hooks.beforeShown = [&](q58::ConsoleDialog& console) {
        if (report) {
            report->Watch(&console);
        }
    };
    hooks.afterShown = [&](q58::ConsoleDialog& console) {
        if (options.openStatistics) {
            OpenStatisticsWhenPanelOpens(console, report.get());
        }
        if (options.quitAfterSeconds > 0) {
            QTimer::singleShot(std::chrono::seconds(options.quitAfterSeconds), &console,
                               [&console] { console.ExitConsole(); });
        }
    };
    const int result = q58::ConsoleApp::Run({}, hooks);
    if (report) {
        report->Finish();
    }
    return result;
}
