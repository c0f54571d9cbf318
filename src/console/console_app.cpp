#include "console/console_app.h"

#include <QApplication>
#include <csignal>
#include <optional>

#include "console/console_dialog.h"
#include "platform/instance_lock.h"
#include "platform/neighbour_entry.h"
#include "platform/prompts.h"
#include "platform/signal_pipe.h"
#include "session/firmware_versions.h"

namespace q58 {

int ConsoleApp::Run(const std::filesystem::path& directory, const ConsoleRunHooks& hooks) {
    // Held until the process ends; the kernel releases it however that happens. A guard that
    // cannot be set up at all does not stop the console.
    const InstanceLock instanceLock;
    if (instanceLock.alreadyRunning()) {
        ShowPrompt({kAlreadyRunningText, kConsoleTitle, PromptIcon::Warning, PromptButtons::Ok});
        return 0;
    }
    // q58ctl may be listening on the status ports; the console neither steals nor shares them.
    InstanceLock statusPorts(InstanceLock::DefaultDirectory(), kStatusPortsLockName);
    if (statusPorts.alreadyRunning()) {
        ShowPrompt({StatusPortsHeldText(statusPorts.RecordedHolder()), kConsoleTitle,
                    PromptIcon::Warning, PromptButtons::Ok});
        return 0;
    }
    statusPorts.RecordHolder(HolderDescription(kConsoleTitle));
    // A neighbour entry whose holder was killed in the last run goes now.
    RemoveLeftoverNeighbourEntries();
    if (hooks.beforeConsole && !hooks.beforeConsole()) {
        return 1;
    }

    // The console lives in the tray as well as in its window: hiding it to the tray must not
    // end the application.
    QApplication::setQuitOnLastWindowClosed(false);
    // The exit sequence may run inside a modal box or dialog. Qt then ends every event loop,
    // open or still to come; from here on the flows that were asking stop asking.
    std::optional<ScopedApplicationExit> exiting;
    // With a saved device list the probe listens while the console is built.
    StartupProbe probe(directory);
    probe.Begin();
    FirmwareVersions firmware;
    ConsoleDialog console(firmware, directory);
    if (hooks.built) {
        hooks.built(console);
    }
    QObject::connect(&console, &ConsoleDialog::exitRequested, [&exiting] {
        exiting.emplace();
        QCoreApplication::exit(0);
    });

    // A logout, a kill or Ctrl-C in the starting terminal saves the files as Exit does.
    SignalPipe terminationSignals;
    terminationSignals.Install({SIGTERM, SIGINT, SIGHUP},
                               [&console](int) { console.ExitConsole(); });

    console.Initialise(&probe);
    // A signal during a box of the start-up ends the console before it was ever shown.
    if (console.exited()) {
        return 0;
    }
    if (hooks.beforeShown) {
        hooks.beforeShown(console);
    }
    console.show();
    if (hooks.afterShown) {
        hooks.afterShown(console);
    }
    if (console.exited()) {
        return 0;
    }
    return QApplication::exec();
}

}  // namespace q58
