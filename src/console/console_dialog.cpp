/*
 * Builds and runs the console's main window. The constructor wires the shared state's detector,
 * the placement timer, the tray and the command registry, then lays out the six command buttons,
 * the Show Status box and the device selector. Initialise must follow construction: it resets
 * firmware, tray and applied flags, loads settings, and either takes a saved device list from the
 * start-up probe or starts an auto-detection whose completion fills the selector. Buttons, menus
 * and the tray all send their commands through RunCommand, and the registry may refuse them while
 * detecting. ExitConsole runs its saving steps only once and then emits exitRequested; closeEvent
 * and the Exit command lead into it.
 */
#include "console/console_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "console/about_box.h"
#include "console/configuration_commands.h"
#include "console/console_menus.h"
#include "controls/console_pictures.h"
#include "controls/image_button.h"
#include "controls/modal_dialog.h"
#include "controls/wait_pump.h"
#include "controls/window_placement.h"
#include "platform/prompts.h"
#include "session/console_placement.h"
#include "session/device_selector_text.h"
#include "status/widgets/status_panel.h"

namespace q58 {
namespace {

// Every command button gets exactly this size through setFixedSize: 76 pixels wide and 62 high.
constexpr QSize kButtonSize(76, 62);
// The selector keeps room for 36 characters plus an icon, whatever entries it holds.
constexpr int kSelectorCharacters = 36;

// One button of the strip: the command a click runs, the caption that is also its accessible name,
// and the tip that serves as both tooltip and accessible description.
struct CommandButtonEntry {
    ConsoleCommand command;
    const char* caption;
    const char* tip;
    ButtonIcon icon;
};

// The order of the entries is the left-to-right order of the buttons. Each button is also
// registered with commands_, so SetCommandHandler can enable it once its command has a handler.
constexpr CommandButtonEntry kButtons[] = {
    {ConsoleCommand::NetworkConfiguration, "Network", "Network Configuration", ButtonIcon::Network},
    {ConsoleCommand::ContentConfiguration, "Content", "Content Configuration", ButtonIcon::Content},
    {ConsoleCommand::SatelliteConfiguration, "Satellite", "Satellite Configuration",
     ButtonIcon::Satellite},
    {ConsoleCommand::Reset, "Reset", "Reset Q58", ButtonIcon::Reset},
    {ConsoleCommand::Minimize, "Minimize", "Minimize the Application to System Tray",
     ButtonIcon::Minimize},
    {ConsoleCommand::Exit, "Exit", "Exit the application", ButtonIcon::Exit},
};

}  // namespace

// state_ and progress_ are declared before detectionRun_ and panelDock_, which take references
// into them here. Reordering the declarations would hand those members objects that are not yet
// constructed.
ConsoleDialog::ConsoleDialog(FirmwareVersions& firmware, std::filesystem::path directory,
                             QWidget* parent)
    : QDialog(parent),
      firmware_(firmware),
      state_(std::move(directory)),
      detectorDialogs_(this),
      progress_(this),
      detectionRun_(state_.detector(), progress_),
      panelDock_(*this, state_.statusTicker()) {
    // The detector shows its questions through dialogs parented to this console.
    state_.detector().SetDialogs(&detectorDialogs_);
    // A single-shot 10 ms timer, started by Initialise only when the panel is not docked. It fires
    // after the window has been shown, so PlaceAndOpenPanel can read a real frame size.
    placementTimer_.setSingleShot(true);
    placementTimer_.setInterval(kPlacementTimerMs);
    connect(&placementTimer_, &QTimer::timeout, this, &ConsoleDialog::PlaceAndOpenPanel);
    // A tray activation goes through RunCommand like a button click, so the registry's rules apply
    // to it as well.
    connect(&tray_, &ConsoleTray::restoreRequested, this,
            [this] { RunCommand(ConsoleCommand::OpenConsole); });
    BuildControls();
    BuildConsoleMenus(*menuBar_, tray_.menu(), commands_,
                      [this](ConsoleCommand command) { RunCommand(command); });
    // Handlers are set only after BuildControls and BuildConsoleMenus have registered every button
    // and action. Enabling a command then reaches all of them.
    RegisterOwnCommands();
    RegisterConfigurationCommands(*this);
    // Windows stay drawn and the desktop answered while a procedure waits for the receiver.
    state_.SetWaitPump(PumpWithoutInput);
}

// The tray icon is hidden even when the exit sequence never ran.
ConsoleDialog::~ConsoleDialog() {
    tray_.Remove();
}

void ConsoleDialog::BuildControls() {
    setWindowTitle(QString::fromLatin1(kConsoleTitle));
    setAccessibleName(windowTitle());
    // Fixed size: no maximise button, and the window manager gets equal minimum and maximum.
    // A normal top-level window, not a dialog, because some desktops offer no minimise for a
    // dialog's window however its buttons are set.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    // The dialog owns the menu bar; set as the layout's menu bar, it sits above the button row.
    menuBar_ = new QMenuBar(this);
    menuBar_->setAccessibleName(QStringLiteral("Menu bar"));
    auto* root = new QVBoxLayout(this);
    root->setMenuBar(menuBar_);
    // The window's size follows the layout's size hint. Opening a docked panel therefore grows the
    // window instead of leaving the user to resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(4);
    for (const CommandButtonEntry& entry : kButtons) {
        auto* button = new ImageButton(this);
        button->setText(QString::fromLatin1(entry.caption));
        button->SetIcon(ButtonIconPixmap(entry.icon));
        button->SetFlat(false, true);
        button->SetAlign(1, true);
        button->setToolTip(QString::fromLatin1(entry.tip));
        button->setAccessibleName(QString::fromLatin1(entry.caption));
        button->setAccessibleDescription(QString::fromLatin1(entry.tip));
        button->setFixedSize(kButtonSize);
        const ConsoleCommand command = entry.command;
        connect(button, &QAbstractButton::clicked, this, [this, command] { RunCommand(command); });
        commands_.AddButton(entry.command, button);
        buttonRow->addWidget(button);
    }
    root->addLayout(buttonRow);

    auto* bottomRow = new QHBoxLayout;
    showStatus_ = new QCheckBox(QStringLiteral("Show Status"), this);
    showStatus_->setAccessibleName(QStringLiteral("Show Status"));
    // A user's click reaches SetShowStatus. When SetShowStatus sets the box itself it blocks this
    // signal, so the two never loop.
    connect(showStatus_, &QCheckBox::toggled, this, &ConsoleDialog::SetShowStatus);
    bottomRow->addWidget(showStatus_);
    bottomRow->addStretch();
    auto* selectorLabel = new QLabel(QStringLiteral("Selected Device"), this);
    selector_ = new QComboBox(this);
    selector_->setAccessibleName(QStringLiteral("Selected Device"));
    selector_->setMinimumContentsLength(kSelectorCharacters);
    selector_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    selectorLabel->setBuddy(selector_);
    // The combo box reports -1 when it is emptied. Only real rows go on to SelectDevice.
    connect(selector_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            SelectDevice(index);
        }
    });
    bottomRow->addWidget(selectorLabel);
    bottomRow->addWidget(selector_);
    root->addLayout(bottomRow);

    // When ApplicationPlacesWindows() is false, the panel docks inside this window's own layout.
    // Otherwise it stays a separate window, which the placement timer opens.
    if (!ApplicationPlacesWindows()) {
        panelDock_.DockInside(*root);
    }
}

// The five commands the console handles itself. RegisterConfigurationCommands adds those of the
// configuration dialogs.
void ConsoleDialog::RegisterOwnCommands() {
    SetCommandHandler(ConsoleCommand::Minimize, [this] { HideToTray(); });
    SetCommandHandler(ConsoleCommand::Exit, [this] { ExitConsole(); });
    SetCommandHandler(ConsoleCommand::Help, [this] { ShowHelp(); });
    SetCommandHandler(ConsoleCommand::About, [this] { RunAbout(); });
    SetCommandHandler(ConsoleCommand::OpenConsole, [this] { RestoreFromTray(); });
}

void ConsoleDialog::SetCommandHandler(ConsoleCommand command, std::function<void()> handler) {
    commands_.SetHandler(command, std::move(handler));
}

bool ConsoleDialog::HasCommandHandler(ConsoleCommand command) const {
    return commands_.HasHandler(command);
}

ImageButton* ConsoleDialog::commandButton(ConsoleCommand command) const {
    return commands_.button(command);
}

const std::vector<QAction*>& ConsoleDialog::commandActions(ConsoleCommand command) const {
    return commands_.actions(command);
}

// Passes whether a detection is running, so the registry can refuse a command during one.
bool ConsoleDialog::RunCommand(ConsoleCommand command) {
    return commands_.Run(command, state_.detecting());
}

void ConsoleDialog::Initialise(StartupProbe* probe) {
    setWindowIcon(ApplicationIcon());
    // The firmware versions, the tray tracker and the three applied flags start empty, so the
    // About box and the tray show nothing from before this start.
    firmware_ = {};
    trayTracker_ = {};
    state_.SetHiddenToTray(false);
    state_.appliedSettings().networkApplied = false;
    state_.appliedSettings().rfApplied = false;
    state_.appliedSettings().pidApplied = false;
    // The icon appears with the image of state 0 until the first status tick.
    tray_.Add();
    state_.LoadDefaultSettings();
    if (panelDock_.docked()) {
        // Nothing to place where the window system places every window; with the panel inside
        // from the start, the window is placed at its whole size.
        SetShowStatus(true);
    } else {
        // The separate panel is placed and opened 10 ms later by PlaceAndOpenPanel.
        placementTimer_.start();
    }
    // own lives only until Initialise returns. StartWithSavedList uses the probe before then, and
    // the detection path does not take the probe at all.
    std::optional<StartupProbe> own;
    if (probe == nullptr) {
        probe = &own.emplace(state_.directory());
    }
    probe->Begin();
    // A saved device list skips the auto-detection entirely; without one, the receivers are
    // searched for.
    if (probe->savedList()) {
        StartWithSavedList(*probe);
    } else {
        BeginStartupDetection();
    }
}

// The detecting flag stays set while the probe ends and its results are merged, and while the
// selector is filled and the receiver chosen. The status subscription starts last, after the
// selection is in place.
void ConsoleDialog::StartWithSavedList(StartupProbe& probe) {
    state_.TakeSavedDeviceList(*probe.savedList());
    state_.receiverStatus().CloseStatusSocket();
    state_.SetDetecting(true);
    probe.End();
    state_.TakeDetectorResults(probe.detector(), false);

    FillDeviceSelector();
    SelectReceiver(state_.selectedIndex());
    state_.SetDetecting(false);
    StartStatusTimer();
}

// The run is asynchronous; detectionRun_ calls FinishStartupDetection when it completes.
void ConsoleDialog::BeginStartupDetection() {
    state_.receiverStatus().CloseStatusSocket();
    state_.SetDetecting(true);
    detectionRun_.Begin([this] { FinishStartupDetection(); });
}

void ConsoleDialog::FinishStartupDetection() {
    // An exit during the detection has already stopped the status subscription and closed the
    // socket. Going on here would restart what the exit sequence ended.
    if (exited_) {
        return;
    }
    StartStatusTimer();
    state_.SetDetecting(false);
    state_.TakeDetectorResults(true);
    RebuildDeviceSelector();
}

// Reads 0 whenever no detection run is active.
std::uint32_t ConsoleDialog::detectTicks() const {
    return detectionRun_.running() ? static_cast<std::uint32_t>(detectionRun_.ticks()) : 0;
}

void ConsoleDialog::FillDeviceSelector() {
    // Blocked so that refilling does not call SelectDevice once per item. Rows follow the order of
    // devices().valid(), so a row index is also an index into that list.
    const QSignalBlocker blocker(selector_);
    selector_->clear();
    for (const DeviceEntry& entry : state_.devices().valid()) {
        selector_->addItem(QString::fromStdString(DeviceSelectorText(entry)));
    }
}

void ConsoleDialog::SelectItem(std::uint32_t index) {
    // Blocked so that a selection made in code does not re-enter SelectDevice.
    const QSignalBlocker blocker(selector_);
    selector_->setCurrentIndex(static_cast<int>(index));
}

void ConsoleDialog::ApplySelection() {
    SelectItem(state_.selectedIndex());
    // The statistics totals restart, so counts from the previous receiver are not added to the new
    // one's.
    if (StatusPanel* panel = panelDock_.panel(); panel && panel->statisticsPage() != nullptr) {
        panel->ResetStatisticsTotals();
    }
    state_.PointStatusAtSelection();
}

void ConsoleDialog::BindStatusPort(std::uint16_t port) {
    state_.BindStatusPort(port);
    // The signal goes out only after the state has bound the port.
    emit statusPortBound(port);
}

void ConsoleDialog::RebuildDeviceSelector() {
    MacAddress remembered{};
    // The MAC address in the current row's text is remembered before the refill. If that receiver
    // is still listed, SelectedIndexForMac can pick it again.
    if (selector_->count() > 0) {
        remembered = MacOfSelectorText(selector_->currentText().toStdString());
    }
    FillDeviceSelector();
    SelectReceiver(SelectedIndexForMac(state_.devices(), remembered));
}

void ConsoleDialog::SelectDevice(int index) {
    // Indexes outside the valid list are ignored: with 3 valid devices, index 3 or -1 does
    // nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= state_.devices().valid().size()) {
        return;
    }
    SelectReceiver(static_cast<std::uint32_t>(index));
}

bool ConsoleDialog::IsAddressAvailable(const Ipv4Address& address) const {
    return state_.IsAddressAvailable(address);
}

void ConsoleDialog::StartStatusTimer() {
    // Subscribes only once, at summary detail, with TakeStatus as the callback. A second call
    // while active changes nothing.
    if (!statusTicks_.active()) {
        statusTicks_ = state_.statusTicker().Subscribe(
            [this](const StatusView& view, const StatusViewChanges&) { TakeStatus(view); },
            ViewDetail::Summary);
    }
}

void ConsoleDialog::StatusTick() {
    // Stopped, the console still takes a tick that is asked of it directly.
    const bool subscribed = statusTicks_.active();
    state_.statusTicker().TickNow();
    if (!subscribed) {
        TakeStatus(state_.statusTicker().view());
    }
}

void ConsoleDialog::TakeStatus(const StatusView& view) {
    firmware_ = {view.dspFirmware(), view.ucFirmware()};
    // The tracker returns an image only when the tray should change; an empty result leaves the
    // icon as it is.
    if (const std::optional<int> image = trayTracker_.Tick(view.current(), view.lockFlags())) {
        tray_.SetTrayState(*image);
        emit trayImageSent(*image);
    }
}

void ConsoleDialog::PlaceAndOpenPanel() {
    // Stopped here too, so a direct call cancels a pending timeout.
    placementTimer_.stop();
    const QRect frame = frameGeometry();
    const QScreen* where = screen();
    // With no screen known, a 1024 by 768 screen at the origin is assumed.
    const QRect screenRect = where != nullptr ? where->geometry() : QRect(0, 0, 1024, 768);
    const ConsolePlacement placement =
        PlaceConsole(frame.width(), frame.height(), screenRect.width(), screenRect.height());
    // PlaceConsole works in screen-relative coordinates, so the screen's origin is added for a
    // screen that does not start at 0,0.
    move(screenRect.left() + placement.x, screenRect.top() + placement.y);
    SetShowStatus(true);
    // The start-up detection's progress would be covered by the panel that just opened.
    progress_.FollowOwner();
}

void ConsoleDialog::SetShowStatus(bool show) {
    {
        // Blocked so that setting the box does not re-enter this method through toggled.
        const QSignalBlocker blocker(showStatus_);
        showStatus_->setChecked(show);
    }
    if (show && !panelDock_.isOpen()) {
        panelDock_.Open();
        // The connection is made after each Open, to whichever panel the dock holds at that time.
        connect(panelDock_.panel(), &StatusPanel::historyRequested, this,
                [this] { RunCommand(ConsoleCommand::History); });
    } else if (!show && panelDock_.isOpen()) {
        panelDock_.Close();
    }
}

void ConsoleDialog::HideToTray() {
    state_.SetHiddenToTray(true);
    // Without a notification area a hidden console could not be brought back; it goes to the
    // task bar instead.
    if (ConsoleTray::Available()) {
        hide();
    } else {
        // The window is in sight, whatever its state reads: a platform that never reported the
        // last restore would make Qt take this minimise for no change.
        if (isMinimized()) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
        }
        showMinimized();
    }
    // The panel hides with the console whether it went to the tray or to the task bar.
    panelDock_.HideWithConsole();
}

void ConsoleDialog::RestoreFromTray() {
    showNormal();
    raise();
    activateWindow();
    panelDock_.ShowWithConsole();
    // Cleared only after the window is shown. The state-change events on the way set the flag from
    // isMinimized(), and this leaves it false.
    state_.SetHiddenToTray(false);
}

void ConsoleDialog::RunAbout() {
    // The view as of now, not of the last tick.
    state_.statusTicker().TickNow();
    const StatusView& view = state_.statusTicker().view();
    // The firmware versions shown in the box come from that fresh view.
    firmware_ = {view.dspFirmware(), view.ucFirmware()};
    AboutBox box(firmware_, this);
    RunModal(box);
}

void ConsoleDialog::ShowHelp() {
    ShowPrompt({"Online help under construction", kConsoleTitle, PromptIcon::Information,
                PromptButtons::Ok});
}

void ConsoleDialog::ExitConsole() {
    // Exit, a close and a signal can each call this. Only the first call does anything.
    if (exited_) {
        return;
    }
    exited_ = true;
    // The timers stop before the save, so no tick changes the state while the files are written.
    // The socket and tray go only after the save.
    StopStatusTimer();
    placementTimer_.stop();
    exitOutcome_ = SaveConsoleFiles(state_);
    state_.receiverStatus().CloseStatusSocket();
    tray_.Remove();
    progress_.Close();
    panelDock_.HideWithConsole();
    // The dialog result records whether the settings were known at saving: Accepted if so,
    // Rejected otherwise.
    done(exitOutcome_.settingsKnown ? QDialog::Accepted : QDialog::Rejected);
    emit exitRequested();
}

void ConsoleDialog::closeEvent(QCloseEvent* event) {
    // The close that follows an exit is accepted; before that, closing is turned into the exit
    // sequence.
    if (exited_) {
        event->accept();
        return;
    }
    // Every way of closing the window runs the exit sequence, which hides it.
    event->ignore();
    ExitConsole();
}

void ConsoleDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // Both the panel and the progress window keep their place relative to the console on every
    // move.
    panelDock_.Follow();
    progress_.FollowOwner();
}

// Qt tells of the window leaving and coming back by spontaneous hide and show events, from the
// minimised state the platform reports and also from the window being exposed while that state
// still reads minimised (a restore never reported). The panel follows them.
void ConsoleDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) {
        panelDock_.ShowWithConsole();
    }
}

void ConsoleDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (event->spontaneous()) {
        panelDock_.HideWithConsole();
    }
}

void ConsoleDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // Any change of window state updates the flag: becoming minimised counts as hidden, and
        // leaving that state clears it.
        state_.SetHiddenToTray(isMinimized());
    }
}

}  // namespace q58
