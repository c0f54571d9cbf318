#pragma once

// The console's main window: it owns the shared state, selects the receiver whose status is
// followed, keeps the status panel attached below itself, lives in the tray and runs the
// commands of its buttons and menus. Procedures are public so that tests can call them without
// clicking.

#include <QDialog>
#include <QTimer>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "console/command_registry.h"
#include "console/console_tray.h"
#include "console/status_panel_dock.h"
#include "controls/progress_dialog.h"
#include "devices/widgets/detection_run.h"
#include "devices/widgets/interactive_detector_dialogs.h"
#include "session/console_commands.h"
#include "session/console_operations.h"
#include "session/console_state.h"
#include "session/exit_saver.h"
#include "session/firmware_versions.h"
#include "session/startup_probe.h"
#include "session/tray_state.h"

class QAction;
class QCheckBox;
class QComboBox;
class QMenuBar;

namespace q58 {

class ImageButton;
class StatusPanel;

inline constexpr const char* kConsoleTitle = "Q58 Management Console";
inline constexpr int kStatusTimerMs = static_cast<int>(kStatusTickMs);
inline constexpr int kPlacementTimerMs = 10;
inline constexpr int kProbeMs = static_cast<int>(kStartupProbeMs);

class ConsoleDialog : public QDialog, public ConsoleOperations {
    Q_OBJECT
public:
    // The files live in `directory` (empty: the working directory).
    explicit ConsoleDialog(FirmwareVersions& firmware, std::filesystem::path directory = {},
                           QWidget* parent = nullptr);
    ~ConsoleDialog() override;

    ConsoleState& state() override { return state_; }
    const ConsoleState& state() const { return state_; }

    // Everything between building the controls and the first showing: the tray icon, the
    // settings and device list files, the probe or the start-up auto-detection, the placement
    // timer. A probe the program began before building the console is ended here; without one
    // the console begins its own.
    void Initialise(StartupProbe* probe = nullptr);

    // Operations the child dialogs call.
    void ApplySelection() override;
    void BindStatusPort(std::uint16_t port) override;
    void RebuildDeviceSelector() override;
    bool IsAddressAvailable(const Ipv4Address& address) const;
    void ExitConsole();

    // A command from any of its sources. False when it was refused while detecting or has no
    // handler yet; refusals give no message.
    bool RunCommand(ConsoleCommand command);
    // Gives a command its action and enables its buttons and menu items. The dialogs of later
    // work register here; until then their commands stay disabled.
    void SetCommandHandler(ConsoleCommand command, std::function<void()> handler);
    bool HasCommandHandler(ConsoleCommand command) const;

    // "Show Status" checked or cleared, as by the check box.
    void SetShowStatus(bool show);
    // The "Selected Device" list's change of selection.
    void SelectDevice(int index);
    void HideToTray();
    void RestoreFromTray();
    // The Manage Device List dialog stops the status timer while it runs. The console's status
    // timer is its share of the one status tick: the tray and the firmware versions.
    void StopStatusTimer() { statusTicks_.Cancel(); }
    void StartStatusTimer();
    // One tick of each timer, as their timeouts run them.
    void StatusTick();
    void PlaceAndOpenPanel();

    StatusPanel* statusPanel() const { return panelDock_.panel(); }
    int trayState() const { return trayTracker_.trayState(); }
    std::uint32_t statusTicks() const { return trayTracker_.statusTicks(); }
    std::uint32_t detectTicks() const;
    bool statusTimerRunning() const { return statusTicks_.active(); }
    bool startupDetectionRunning() const { return detectionRun_.running(); }
    ProgressDialog& progressDialog() { return progress_; }
    const FirmwareVersions& firmware() const { return firmware_; }
    bool exited() const { return exited_; }
    const ExitOutcome& exitOutcome() const { return exitOutcome_; }

    QComboBox* deviceSelector() const { return selector_; }
    QCheckBox* showStatusBox() const { return showStatus_; }
    ImageButton* commandButton(ConsoleCommand command) const;
    const std::vector<QAction*>& commandActions(ConsoleCommand command) const;
    QMenuBar* consoleMenuBar() const { return menuBar_; }
    ConsoleTray& tray() { return tray_; }

signals:
    void statusPortBound(std::uint16_t port);
    void trayImageSent(int state);
    // ExitConsole has written what it writes; the application ends now.
    void exitRequested();

public slots:
    // Escape does not end the console without its exit sequence.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildControls();
    void RegisterOwnCommands();

    void StartWithSavedList(StartupProbe& probe);
    void BeginStartupDetection();
    void FinishStartupDetection();
    void FillDeviceSelector();
    void SelectItem(std::uint32_t index);

    // The status timer's work, from the view of this tick.
    void TakeStatus(const StatusView& view);
    void RunAbout();
    void ShowHelp();

    FirmwareVersions& firmware_;
    ConsoleState state_;
    InteractiveDetectorDialogs detectorDialogs_;
    ProgressDialog progress_;
    DetectionRun detectionRun_;
    TrayStateTracker trayTracker_;
    ConsoleTray tray_;
    StatusTicker::Subscription statusTicks_;
    QTimer placementTimer_;
    StatusPanelDock panelDock_;
    bool exited_ = false;
    ExitOutcome exitOutcome_;

    CommandRegistry commands_;
    QMenuBar* menuBar_ = nullptr;
    QCheckBox* showStatus_ = nullptr;
    QComboBox* selector_ = nullptr;
};

}  // namespace q58
