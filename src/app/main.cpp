// q58-console: the Q58 Management Console.

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/console_command_line.h"
#include "app/platform_choice.h"
#include "app/usage_report.h"
#include "console/console_app.h"
#include "console/console_dialog.h"
#include "controls/console_pictures.h"
#include "controls/message_box_responder.h"
#include "platform/data_directory.h"
#include "status/widgets/status_panel.h"

namespace {

// Opens the statistics page, or goes to the tray, once the placement timer has opened the panel.
void AfterPanelOpens(q58::ConsoleDialog& console, const q58::ConsoleCommandLine& options,
                     q58::UsageReport* report) {
    // Polls every 50 ms because the panel is opened later by another timer; parented to the
    // console, the poll ends with it even if the panel never appears.
    auto* poll = new QTimer(&console);
    poll->setInterval(50);
    // options is captured by reference and refers into parsed in main, which lives until
    // ConsoleApp::Run has returned.
    QObject::connect(poll, &QTimer::timeout, &console, [&console, &options, poll, report] {
        q58::StatusPanel* panel = console.statusPanel();
        if (panel == nullptr) {
            return;
        }
        // deleteLater, not delete, because the timer is still emitting this timeout.
        poll->stop();
        poll->deleteLater();
        // Guarded so that a statistics page that is already open is left as it is.
        if (options.openStatistics && panel->statisticsPage() == nullptr) {
            panel->ToggleStatisticsPage();
        }
        if (options.toTray) {
            console.RunCommand(q58::ConsoleCommand::Minimize);
        }
        // Restarting the CPU window here keeps start-up and the panel's opening out of the cpu-ms
        // figure printed by Finish.
        if (report != nullptr) {
            report->StartCpuWindow();
        }
    });
    poll->start();
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before anything else, so the "main" step of the trace marks this moment.
    const std::int64_t mainNs = q58::UsageReport::RealtimeNs();
    // Set before the parse and before the QApplication, since Qt reads QT_QPA_PLATFORM when it
    // starts; writing the icon then needs no display.
    if (q58::WantsOffscreen(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // First parse, of the raw argv with Qt's own options still among them, so help, version and
    // usage errors are answered even where no display exists.
    if (const auto answer =
            q58::AnswerBeforeDisplay(q58::ParseConsoleCommandLine(q58::ArgumentList(argc, argv)),
                                     "q58-console", argc, argv)) {
        return *answer;
    }
    // ChoosePlatform keeps a QT_QPA_PLATFORM that is already set, so the offscreen choice above
    // stays in force.
    q58::ChoosePlatform();
    QApplication app(argc, argv);
    const std::int64_t applicationNs = q58::UsageReport::RealtimeNs();
    QApplication::setApplicationName(QStringLiteral("q58-console"));
    QApplication::setDesktopFileName(QStringLiteral("q58-console"));

    // Again without Qt's own options, which the application has taken.
    const q58::ParsedConsoleCommandLine parsed = q58::ParseConsoleCommandLine(app.arguments());
    if (!parsed.options) {
        return q58::ReportOutcome(parsed, "q58-console");
    }
    const q58::ConsoleCommandLine& options = *parsed.options;

    if (!options.iconFile.isEmpty()) {
        // Exit status 0 when the PNG is saved, 1 when saving fails; the console itself never
        // starts.
        return q58::ApplicationIconPixmap(options.iconSize).save(options.iconFile, "PNG") ? 0 : 1;
    }
    // Checked after the icon branch, so --write-icon resolves its file against the starting
    // directory even when --data-dir is given.
    if (!options.dataDir.isEmpty() &&
        !q58::EnterDataDirectory(options.dataDir.toStdString(), "q58-console")) {
        return 1;
    }

    const q58::MessageBoxPrompts prompts;
    std::unique_ptr<q58::UsageReport> report;
    if (options.reportUsage) {
        report = std::make_unique<q58::UsageReport>();
        report->Mark("main", mainNs);
        report->Mark("application", applicationNs);
    }

    q58::ConsoleRunHooks hooks;
    // The hooks capture report and options by reference; both outlive Run, which is the only place
    // the hooks are used.
    hooks.built = [&](q58::ConsoleDialog&) {
        if (report) {
            report->Mark("built");
        }
    };
    hooks.beforeShown = [&](q58::ConsoleDialog& console) {
        if (report) {
            report->Mark("initialised");
            report->Watch(&console);
        }
    };
    hooks.afterShown = [&](q58::ConsoleDialog& console) {
        if (report) {
            report->Mark("shown");
        }
        if (options.openStatistics || options.toTray) {
            AfterPanelOpens(console, options, report.get());
        }
        // By the parse's range check this is 1 to 86400 seconds; tying the timer to the console
        // keeps it from firing once the dialog is gone.
        if (options.quitAfterSeconds > 0) {
            QTimer::singleShot(std::chrono::seconds(options.quitAfterSeconds), &console,
                               [&console] { console.ExitConsole(); });
        }
    };
    const int result = q58::ConsoleApp::Run({}, hooks);
    // Called after Run returns, so the CPU window reaches up to the end of the event loop.
    if (report) {
        report->Finish();
    }
    return result;
}
