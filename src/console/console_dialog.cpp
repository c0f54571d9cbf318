#include "console/console_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <chrono>
#include <thread>

#include "console/about_box.h"
#include "console/console_placement.h"
#include "console/device_selector_text.h"
#include "controls/console_pictures.h"
#include "controls/image_button.h"
#include "platform/prompts.h"
#include "status/status_panel.h"

namespace q58 {
namespace {

constexpr QSize kButtonSize(76, 62);
// Holds the slide to a few seconds however tall a panel comes.
constexpr int kMaxSlideSteps = 200;
constexpr int kSelectorCharacters = 36;

struct CommandButtonEntry {
    ConsoleCommand command;
    const char* caption;
    const char* tip;
    ButtonIcon icon;
};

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

std::size_t IndexOf(ConsoleCommand command) {
    return static_cast<std::size_t>(command);
}

// Platforms without a screen show no slide, so it is not waited for there.
bool SlideIsVisible() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Lets the window system see each step of a slide while the thread waits between them; input
// and socket reads wait for the slide to end.
void WaitOneSlideStep() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
    std::this_thread::sleep_for(std::chrono::milliseconds(kSlideWaitMs));
}

}  // namespace

ConsoleDialog::ConsoleDialog(FirmwareVersions& firmware, std::filesystem::path directory,
                             QWidget* parent)
    : QDialog(parent),
      firmware_(firmware),
      state_(std::move(directory)),
      detectorDialogs_(this),
      detectionRun_(state_.detector, progress_) {
    state_.detector.SetDialogs(&detectorDialogs_);
    statusTimer_.setInterval(kStatusTimerMs);
    connect(&statusTimer_, &QTimer::timeout, this, &ConsoleDialog::StatusTick);
    placementTimer_.setSingleShot(true);
    placementTimer_.setInterval(kPlacementTimerMs);
    connect(&placementTimer_, &QTimer::timeout, this, &ConsoleDialog::PlaceAndOpenPanel);
    connect(&tray_, &ConsoleTray::restoreRequested, this,
            [this] { RunCommand(ConsoleCommand::OpenConsole); });
    BuildControls();
    BuildMenus();
    RegisterOwnCommands();
}

ConsoleDialog::~ConsoleDialog() {
    statusPanel_.reset();
    tray_.Remove();
}

void ConsoleDialog::BuildControls() {
    setWindowTitle(QString::fromLatin1(kConsoleTitle));
    setAccessibleName(windowTitle());
    // Fixed size: no maximise button, and the window manager gets equal minimum and maximum.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    menuBar_ = new QMenuBar(this);
    menuBar_->setAccessibleName(QStringLiteral("Menu bar"));
    auto* root = new QVBoxLayout(this);
    root->setMenuBar(menuBar_);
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
        buttons_[IndexOf(entry.command)] = button;
        buttonRow->addWidget(button);
    }
    root->addLayout(buttonRow);

    auto* bottomRow = new QHBoxLayout;
    showStatus_ = new QCheckBox(QStringLiteral("Show Status"), this);
    showStatus_->setAccessibleName(QStringLiteral("Show Status"));
    connect(showStatus_, &QCheckBox::toggled, this, &ConsoleDialog::SetShowStatus);
    bottomRow->addWidget(showStatus_);
    bottomRow->addStretch();
    auto* selectorLabel = new QLabel(QStringLiteral("Selected Device"), this);
    selector_ = new QComboBox(this);
    selector_->setAccessibleName(QStringLiteral("Selected Device"));
    selector_->setMinimumContentsLength(kSelectorCharacters);
    selector_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    selectorLabel->setBuddy(selector_);
    connect(selector_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            SelectDevice(index);
        }
    });
    bottomRow->addWidget(selectorLabel);
    bottomRow->addWidget(selector_);
    root->addLayout(bottomRow);
}

QAction* ConsoleDialog::AddCommandAction(QMenu* menu, const QString& text, ConsoleCommand command) {
    QAction* action = menu->addAction(text);
    connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    actions_[IndexOf(command)].push_back(action);
    return action;
}

void ConsoleDialog::BuildMenus() {
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    AddCommandAction(file, QStringLiteral("&Save"), ConsoleCommand::Save);
    AddCommandAction(file, QStringLiteral("&Load"), ConsoleCommand::Load);
    file->addSeparator();
    AddCommandAction(file, QStringLiteral("E&xit"), ConsoleCommand::Exit);

    QMenu* actions = menuBar_->addMenu(QStringLiteral("&Actions"));
    AddCommandAction(actions, QStringLiteral("Manage &Device List..."),
                     ConsoleCommand::ManageDeviceList);
    actions->addSeparator();
    AddCommandAction(actions, QStringLiteral("&Network Configuration..."),
                     ConsoleCommand::NetworkConfiguration);
    AddCommandAction(actions, QStringLiteral("&Content Configuration..."),
                     ConsoleCommand::ContentConfiguration);
    AddCommandAction(actions, QStringLiteral("&Satellite Configuration..."),
                     ConsoleCommand::SatelliteConfiguration);
    actions->addSeparator();
    AddCommandAction(actions, QStringLiteral("&Reset Q58..."), ConsoleCommand::Reset);
    actions->addSeparator();
    AddCommandAction(actions, QStringLiteral("&Minimize to tray"), ConsoleCommand::Minimize);

    QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
    AddCommandAction(help, QStringLiteral("&Contents"), ConsoleCommand::Help);
    help->addSeparator();
    AddCommandAction(help, QStringLiteral("&About Q58D Management Console"), ConsoleCommand::About);

    QMenu& tray = tray_.menu();
    QAction* open = AddCommandAction(&tray, QStringLiteral("&Open Management Console"),
                                     ConsoleCommand::OpenConsole);
    QFont bold = open->font();
    bold.setBold(true);
    open->setFont(bold);
    tray.setDefaultAction(open);
    tray.addSeparator();
    AddCommandAction(&tray, QStringLiteral("&Manage Device List..."),
                     ConsoleCommand::ManageDeviceList);
    tray.addSeparator();
    AddCommandAction(&tray, QStringLiteral("&Network Configuration..."),
                     ConsoleCommand::NetworkConfiguration);
    AddCommandAction(&tray, QStringLiteral("&Content Configuration..."),
                     ConsoleCommand::ContentConfiguration);
    AddCommandAction(&tray, QStringLiteral("&Satellite Configuration..."),
                     ConsoleCommand::SatelliteConfiguration);
    tray.addSeparator();
    AddCommandAction(&tray, QStringLiteral("&Reset Q58"), ConsoleCommand::Reset);
    tray.addSeparator();
    AddCommandAction(&tray, QStringLiteral("&Exit"), ConsoleCommand::Exit);
    tray.addSeparator();
    AddCommandAction(&tray, QStringLiteral("&About Q58 Management Console..."),
                     ConsoleCommand::About);
}

void ConsoleDialog::RegisterOwnCommands() {
    for (int i = 0; i < kConsoleCommandCount; ++i) {
        UpdateCommandSources(static_cast<ConsoleCommand>(i));
    }
    SetCommandHandler(ConsoleCommand::Minimize, [this] { HideToTray(); });
    SetCommandHandler(ConsoleCommand::Exit, [this] { ExitConsole(); });
    SetCommandHandler(ConsoleCommand::Help, [this] { ShowHelp(); });
    SetCommandHandler(ConsoleCommand::About, [this] { RunAbout(); });
    SetCommandHandler(ConsoleCommand::OpenConsole, [this] { RestoreFromTray(); });
}

void ConsoleDialog::SetCommandHandler(ConsoleCommand command, std::function<void()> handler) {
    handlers_[IndexOf(command)] = std::move(handler);
    UpdateCommandSources(command);
}

bool ConsoleDialog::HasCommandHandler(ConsoleCommand command) const {
    return static_cast<bool>(handlers_[IndexOf(command)]);
}

void ConsoleDialog::UpdateCommandSources(ConsoleCommand command) {
    const bool enabled = HasCommandHandler(command);
    for (QAction* action : actions_[IndexOf(command)]) {
        action->setEnabled(enabled);
    }
    if (ImageButton* button = buttons_[IndexOf(command)]) {
        button->setEnabled(enabled);
    }
}

ImageButton* ConsoleDialog::commandButton(ConsoleCommand command) const {
    return buttons_[IndexOf(command)];
}

const std::vector<QAction*>& ConsoleDialog::commandActions(ConsoleCommand command) const {
    return actions_[IndexOf(command)];
}

bool ConsoleDialog::RunCommand(ConsoleCommand command) {
    if (state_.detecting && IsRefusedWhileDetecting(command)) {
        return false;
    }
    // Copied: a handler may replace itself.
    const std::function<void()> handler = handlers_[IndexOf(command)];
    if (!handler) {
        return false;
    }
    handler();
    return true;
}

void ConsoleDialog::Initialise() {
    setWindowIcon(ApplicationIcon());
    firmware_ = {};
    trayTracker_ = {};
    state_.hiddenToTray = false;
    state_.appliedSettings.networkApplied = false;
    state_.appliedSettings.rfApplied = false;
    state_.appliedSettings.pidApplied = false;
    tray_.Add();
    state_.LoadDefaultSettings();
    placementTimer_.start();
    if (const std::optional<DeviceListFile> saved = state_.ReadSavedDeviceList()) {
        StartWithSavedList(*saved);
    } else {
        BeginStartupDetection();
    }
}

void ConsoleDialog::StartWithSavedList(const DeviceListFile& saved) {
    state_.devices = saved.devices;
    state_.deviceListLoaded = true;
    state_.receiverStatus.CloseStatusSocket();
    state_.detecting = true;
    // Only learns which default ports other programs hold; what it hears meanwhile is not
    // used, so the event loop need not run.
    state_.detector.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(kProbeMs));
    state_.detector.Finish(true);
    state_.TakeDetectorResults(false);

    FillDeviceSelector();
    const std::size_t count = state_.devices.valid().size();
    state_.selectedIndex = saved.selectedIndex < count ? saved.selectedIndex : 0;
    if (const DeviceEntry* entry = state_.selectedEntry()) {
        SelectItem(state_.selectedIndex);
        ApplySelection();
        BindStatusPort(entry->statusPort);
    }
    state_.detecting = false;
    statusTimer_.start();
}

void ConsoleDialog::BeginStartupDetection() {
    state_.receiverStatus.CloseStatusSocket();
    state_.detecting = true;
    detectionRun_.Begin([this] { FinishStartupDetection(); });
}

void ConsoleDialog::FinishStartupDetection() {
    if (exited_) {
        return;
    }
    statusTimer_.start();
    state_.detecting = false;
    state_.TakeDetectorResults(true);
    RebuildDeviceSelector();
}

std::uint32_t ConsoleDialog::detectTicks() const {
    return detectionRun_.running() ? static_cast<std::uint32_t>(detectionRun_.ticks()) : 0;
}

void ConsoleDialog::FillDeviceSelector() {
    const QSignalBlocker blocker(selector_);
    selector_->clear();
    for (const DeviceEntry& entry : state_.devices.valid()) {
        selector_->addItem(QString::fromStdString(DeviceSelectorText(entry)));
    }
}

void ConsoleDialog::SelectItem(std::uint32_t index) {
    const QSignalBlocker blocker(selector_);
    selector_->setCurrentIndex(static_cast<int>(index));
}

void ConsoleDialog::ApplySelection() {
    state_.receiverStatus.SetReceiverIpText(state_.selectedAddressText());
    if (statusPanel_ && statusPanel_->statisticsPage() != nullptr) {
        statusPanel_->ResetStatisticsTotals();
    }
    state_.receiverStatus.ResetUncorrectableTotal();
}

void ConsoleDialog::BindStatusPort(std::uint16_t port) {
    state_.BindStatusPort(port);
    emit statusPortBound(port);
}

void ConsoleDialog::RebuildDeviceSelector() {
    MacAddress remembered{};
    if (selector_->count() > 0) {
        remembered = MacOfSelectorText(selector_->currentText().toStdString());
    }
    FillDeviceSelector();
    state_.selectedIndex = SelectedIndexForMac(state_.devices, remembered);
    const DeviceEntry* entry = state_.selectedEntry();
    if (entry == nullptr) {
        // Nothing to follow.
        state_.receiverStatus.CloseStatusSocket();
        return;
    }
    SelectItem(state_.selectedIndex);
    ApplySelection();
    BindStatusPort(entry->statusPort);
}

void ConsoleDialog::SelectDevice(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= state_.devices.valid().size()) {
        return;
    }
    state_.selectedIndex = static_cast<std::uint32_t>(index);
    ApplySelection();
    BindStatusPort(state_.selectedEntry()->statusPort);
}

bool ConsoleDialog::IsAddressAvailable(const Ipv4Address& address) const {
    return state_.IsAddressAvailable(address);
}

void ConsoleDialog::StatusTick() {
    const bool fresh = state_.receiverStatus.IsCurrent();
    const StatusPacket& packet = state_.receiverStatus.packet();
    if (fresh) {
        firmware_ = {packet.dspFirmware(), packet.ucFirmware()};
    } else {
        firmware_ = {};
    }
    if (const std::optional<int> image = trayTracker_.Tick(fresh, packet.lockFlags())) {
        tray_.SetTrayState(*image);
        emit trayImageSent(*image);
    }
}

void ConsoleDialog::PlaceAndOpenPanel() {
    placementTimer_.stop();
    const QRect frame = frameGeometry();
    const QScreen* where = screen();
    const QRect screenRect = where != nullptr ? where->geometry() : QRect(0, 0, 1024, 768);
    const ConsolePlacement placement =
        PlaceConsole(frame.width(), frame.height(), screenRect.width(), screenRect.height());
    move(screenRect.left() + placement.x, screenRect.top() + placement.y);
    SetShowStatus(true);
}

void ConsoleDialog::SetShowStatus(bool show) {
    {
        const QSignalBlocker blocker(showStatus_);
        showStatus_->setChecked(show);
    }
    if (show && !statusPanel_) {
        OpenStatusPanel();
    } else if (!show && statusPanel_) {
        CloseStatusPanel();
    }
}

QPoint ConsoleDialog::PanelPosition() const {
    const QRect frame = frameGeometry();
    return {frame.left(), frame.top() + frame.height()};
}

void ConsoleDialog::OpenStatusPanel() {
    statusPanel_ = std::make_unique<StatusPanel>(
        state_.receiverStatus,
        [this]() -> std::optional<Ipv4Address> {
            const DeviceEntry* entry = state_.selectedEntry();
            return entry ? std::optional(entry->ipAddress) : std::nullopt;
        },
        this);
    StatusPanel& panel = *statusPanel_;
    panel.move(PanelPosition());
    if (!SlideIsVisible()) {
        panel.show();
        return;
    }
    // The panel keeps its size and layout; the slide uncovers it from the top, as a window
    // growing downward over fixed children would.
    panel.setMask(QRegion(0, 0, 1, 1));
    panel.show();
    const int width = panel.width();
    const int height = panel.height();
    for (int s = 0, step = 0; s < height && step < kMaxSlideSteps; s += kSlideStep, ++step) {
        panel.move(PanelPosition());
        panel.setMask(QRegion(0, 0, width, std::max(s, 1)));
        activateWindow();
        WaitOneSlideStep();
    }
    panel.clearMask();
    panel.move(PanelPosition());
    activateWindow();
}

void ConsoleDialog::CloseStatusPanel() {
    StatusPanel& panel = *statusPanel_;
    const int width = panel.width();
    const int height = panel.height();
    const int steps =
        SlideIsVisible() ? std::min((height + kSlideStep - 1) / kSlideStep, kMaxSlideSteps) : 0;
    for (int step = 0; step < steps; ++step) {
        panel.move(PanelPosition());
        panel.setMask(QRegion(0, 0, width, std::max(height - step * kSlideStep, 1)));
        activateWindow();
        WaitOneSlideStep();
    }
    panel.hide();
    statusPanel_.reset();
}

void ConsoleDialog::HideToTray() {
    state_.hiddenToTray = true;
    // Without a notification area a hidden console could not be brought back; it goes to the
    // task bar instead.
    if (ConsoleTray::Available()) {
        hide();
    } else {
        showMinimized();
    }
    if (statusPanel_) {
        statusPanel_->HideWithPage();
    }
}

void ConsoleDialog::RestoreFromTray() {
    showNormal();
    raise();
    activateWindow();
    if (statusPanel_) {
        statusPanel_->move(PanelPosition());
        statusPanel_->showNormal();
        statusPanel_->ShowPage();
    }
    state_.hiddenToTray = false;
}

void ConsoleDialog::RunAbout() {
    const ReceiverStatus& status = state_.receiverStatus;
    if (status.IsCurrent()) {
        firmware_ = {status.packet().dspFirmware(), status.packet().ucFirmware()};
    } else {
        firmware_ = {};
    }
    AboutBox box(firmware_, this);
    box.exec();
}

void ConsoleDialog::ShowHelp() {
    ShowPrompt({"Online help under construction", kConsoleTitle, PromptIcon::Information,
                PromptButtons::Ok});
}

void ConsoleDialog::ExitConsole() {
    if (exited_) {
        return;
    }
    exited_ = true;
    statusTimer_.stop();
    placementTimer_.stop();
    exitOutcome_ = SaveConsoleFiles(state_);
    state_.receiverStatus.CloseStatusSocket();
    tray_.Remove();
    progress_.Close();
    if (statusPanel_) {
        statusPanel_->HideWithPage();
    }
    done(exitOutcome_.settingsKnown ? QDialog::Accepted : QDialog::Rejected);
    emit exitRequested();
}

void ConsoleDialog::closeEvent(QCloseEvent* event) {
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
    if (statusPanel_) {
        statusPanel_->move(PanelPosition());
    }
}

void ConsoleDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMinimised = (change->oldState() & Qt::WindowMinimized) != 0;
    const bool minimised = (windowState() & Qt::WindowMinimized) != 0;
    state_.hiddenToTray = minimised;
    if (!statusPanel_ || wasMinimised == minimised) {
        return;
    }
    // The panel belongs to the console window and goes and comes back with it.
    if (minimised) {
        statusPanel_->HideWithPage();
    } else if (isVisible()) {
        statusPanel_->move(PanelPosition());
        statusPanel_->show();
        statusPanel_->ShowPage();
    }
}

}  // namespace q58
