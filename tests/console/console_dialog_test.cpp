/*
 * Checks the main console dialog built by ConsoleFixture. It covers button captions, tips and
 * accessible names, the fixed size, and the contents of the menu bar and tray menu. It covers
 * command routing from menus and buttons, refusals during detection, and how device selector
 * rebuilds pick a receiver and bind its status port. It also covers tray images and firmware
 * versions driven by StatusTick under a fake clock, the About and Help boxes, the status panel
 * that follows the console, minimise and restore, and the exit sequence on close. SetDevices and
 * Receive feed devices and status datagrams in, while boundPorts and traySent collect the
 * console's signals for counting.
 */
#include "console/console_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <map>

#include "console/about_box.h"
#include "console_fixture.h"
#include "controls/image_button.h"
#include "platform/tick.h"
#include "q58sim/receiver_state.h"
#include "session/console_commands.h"
#include "session/tray_state.h"
#include "status/widgets/status_panel.h"
#include "support/event_pump.h"

namespace q58 {
namespace {

// Ports no other test folder binds; none is a default status port, so no detector run sees them.
constexpr std::uint16_t kPortA = 47581;
constexpr std::uint16_t kPortB = 47582;
constexpr std::uint16_t kPortC = 47583;

// Test receivers differ only in the last byte, which shows as the last pair in selector text, e.g.
// 3 gives "02-51-58-00-00-03".
MacAddress Mac(std::uint8_t last) {
    return {0x02, 0x51, 0x58, 0x00, 0x00, last};
}

// Separators become "-", so an expected list shows both the entries and the way the menu is
// grouped.
std::vector<std::string> MenuTexts(const QMenu& menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu.actions()) {
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    return texts;
}

// The seven commands that need a selected receiver. Tests check that each has a handler, and give
// each a counting handler.
const ConsoleCommand kReceiverCommands[] = {ConsoleCommand::NetworkConfiguration,
                                            ConsoleCommand::ContentConfiguration,
                                            ConsoleCommand::SatelliteConfiguration,
                                            ConsoleCommand::Reset,
                                            ConsoleCommand::Save,
                                            ConsoleCommand::Load,
                                            ConsoleCommand::ManageDeviceList};

class ConsoleDialogTest : public ::testing::Test, public test::ConsoleFixture {
protected:
    // Replaces the whole device table. Each pair gives the last MAC byte and the port, and the
    // address is 127.0.0.(80 + last), so byte 3 gives 127.0.0.83.
    void SetDevices(std::initializer_list<std::pair<std::uint8_t, std::uint16_t>> macAndPort) {
        DeviceList devices;
        for (const auto& [last, port] : macAndPort) {
            devices.Append({127, 0, 0, static_cast<std::uint8_t>(80 + last)}, Mac(last), port);
        }
        console.state().SetDevices(devices);
    }

    // A datagram as the selected receiver sends it, stored as its socket would store it.
    void Receive(std::uint8_t lockFlags, std::uint16_t dsp = 0x0103, std::uint16_t uc = 0x0207) {
        // Only the lock flags and firmware words are set, and the rest keeps its defaults. The
        // ASSERT inside this void helper only returns from the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        sim::ReceiverState receiver;
        receiver.lockFlags = lockFlags;
        receiver.dspFirmware = dsp;
        receiver.ucFirmware = uc;
        ASSERT_TRUE(
            console.state().receiverStatus().StoreStatus(sim::BuildStatusDatagram(receiver)));
    }
};

TEST_F(ConsoleDialogTest, ControlsCarryTheirCaptionsTipsAndAccessibleNames) {
    struct Button {
        ConsoleCommand command;
        const char* caption;
        const char* tip;
    };
    const Button buttons[] = {
        {ConsoleCommand::NetworkConfiguration, "Network", "Network Configuration"},
        {ConsoleCommand::ContentConfiguration, "Content", "Content Configuration"},
        {ConsoleCommand::SatelliteConfiguration, "Satellite", "Satellite Configuration"},
        {ConsoleCommand::Reset, "Reset", "Reset Q58"},
        {ConsoleCommand::Minimize, "Minimize", "Minimize the Application to System Tray"},
        {ConsoleCommand::Exit, "Exit", "Exit the application"},
    };
    // Each button's accessible name equals its visible caption, not its longer tip.
    for (const Button& b : buttons) {
        ImageButton* button = console.commandButton(b.command);
        ASSERT_NE(button, nullptr) << b.caption;
        EXPECT_EQ(button->text().toStdString(), b.caption);
        EXPECT_EQ(button->toolTip().toStdString(), b.tip);
        EXPECT_EQ(button->accessibleName().toStdString(), b.caption);
    }
    EXPECT_EQ(console.windowTitle(), "Q58 Management Console");
    EXPECT_EQ(console.showStatusBox()->text(), "Show Status");
    EXPECT_EQ(console.deviceSelector()->accessibleName(), "Selected Device");
    // Every control a screen reader reaches has a name.
    for (const QWidget* child : console.findChildren<QWidget*>()) {
        // Only focusable, non-window, direct children of the console count, which are the controls
        // reached by tabbing.
        if (child->focusPolicy() != Qt::NoFocus && child->isWindow() == false &&
            child->parentWidget() == &console) {
            EXPECT_FALSE(child->accessibleName().isEmpty()) << child->metaObject()->className();
        }
    }
}

TEST_F(ConsoleDialogTest, IsFixedSizeWithoutAMaximiseButton) {
    // Activated first so the minimum and maximum sizes reflect the finished layout. Equal sizes
    // mean the window cannot be resized.
    console.layout()->activate();
    EXPECT_FALSE(console.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(console.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(console.minimumSize(), console.maximumSize());
}

TEST_F(ConsoleDialogTest, MenusHoldTheirEntriesInOrder) {
    std::map<std::string, std::vector<std::string>> menus;
    for (QAction* action : console.consoleMenuBar()->actions()) {
        ASSERT_NE(action->menu(), nullptr);
        // Menus are keyed by their text including the & mnemonic, so the lookups below use the
        // same spelling.
        menus[action->text().toStdString()] = MenuTexts(*action->menu());
    }
    using Texts = std::vector<std::string>;
    EXPECT_EQ(menus["&File"], (Texts{"&Save", "&Load", "-", "E&xit"}));
    EXPECT_EQ(menus["&Actions"],
              (Texts{"Manage &Device List...", "-", "&Network Configuration...",
                     "&Content Configuration...", "&Satellite Configuration...", "-",
                     "&Reset Q58...", "-", "Signal &History...", "-", "&Minimize to tray"}));
    EXPECT_EQ(menus["&Help"], (Texts{"&Contents", "-", "&About Q58D Management Console"}));
    // Exactly three menus, so a stray fourth menu would fail even though the three lookups passed.
    EXPECT_EQ(menus.size(), 3u);

    QMenu& tray = console.tray().menu();
    EXPECT_EQ(MenuTexts(tray), (Texts{"&Open Management Console", "-", "&Manage Device List...",
                                      "-", "&Network Configuration...", "&Content Configuration...",
                                      "&Satellite Configuration...", "-", "&Reset Q58", "-",
                                      "&Exit", "-", "&About Q58 Management Console..."}));
    ASSERT_NE(tray.defaultAction(), nullptr);
    EXPECT_EQ(tray.defaultAction()->text(), "&Open Management Console");
    EXPECT_TRUE(tray.defaultAction()->font().bold());
    // The tray's default entry is the restore action, shown in bold.
    EXPECT_EQ(console.tray().icon().toolTip(), "Tavik Management Console");
}

TEST_F(ConsoleDialogTest, EveryReceiverCommandHasItsDialogAndEverySourceSendsIt) {
    for (const ConsoleCommand command : kReceiverCommands) {
        EXPECT_TRUE(console.HasCommandHandler(command));
        for (const QAction* action : console.commandActions(command)) {
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        }
        if (const ImageButton* button = console.commandButton(command)) {
            EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
        }
    }
    // After Reset's handler is replaced, two menu actions and one button all reach it, so runs
    // ends at 3.
    int runs = 0;
    console.SetCommandHandler(ConsoleCommand::Reset, [&] { ++runs; });
    EXPECT_TRUE(console.commandButton(ConsoleCommand::Reset)->isEnabled());
    for (QAction* action : console.commandActions(ConsoleCommand::Reset)) {
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
    }
    console.commandButton(ConsoleCommand::Reset)->click();
    EXPECT_EQ(runs, 3) << "both menu items and the button";
}

TEST_F(ConsoleDialogTest, ContentConfigurationHasItsDialog) {
    EXPECT_TRUE(console.HasCommandHandler(ConsoleCommand::ContentConfiguration));
    EXPECT_TRUE(console.commandButton(ConsoleCommand::ContentConfiguration)->isEnabled());
    for (const QAction* action : console.commandActions(ConsoleCommand::ContentConfiguration)) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
}

TEST_F(ConsoleDialogTest, WhileDetectingRefusedCommandsDoNothingAndSayNothing) {
    std::map<ConsoleCommand, int> runs;
    for (const ConsoleCommand command : kReceiverCommands) {
        // Each command's handler counts into `runs`, so an empty map later proves that no refused
        // command reached its handler.
        console.SetCommandHandler(command, [&runs, command] { ++runs[command]; });
    }
    SetDevices({{1, kPortA}, {2, kPortB}});
    console.RebuildDeviceSelector();
    // Cleared so that only bindings made while detecting are counted.
    boundPorts.clear();
    console.state().SetDetecting(true);
    // Counts any modal that opens. About would open one, so a count of 0 shows it was refused.
    test::ModalCloser closer;

    for (int i = 0; i < kConsoleCommandCount; ++i) {
        const auto command = static_cast<ConsoleCommand>(i);
        // Only commands marked as refused during detection are run. Each must return false without
        // a box or a handler call.
        if (IsRefusedWhileDetecting(command)) {
            EXPECT_FALSE(console.RunCommand(command)) << i;
        }
    }
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(console.state().hiddenToTray()) << "Minimize refused";
    EXPECT_FALSE(console.isMinimized());
    EXPECT_TRUE(prompts.shown.empty()) << "Help refused, and no refusal says anything";
    EXPECT_EQ(closer.closed, 0) << "About refused";

    // Show Status and the device selection still work.
    console.showStatusBox()->click();
    EXPECT_NE(console.statusPanel(), nullptr);
    console.deviceSelector()->setCurrentIndex(1);
    EXPECT_EQ(console.state().selectedIndex(), 1u);
    // A selector change still binds the new receiver's port exactly once during detection.
    EXPECT_EQ(boundPorts, std::vector<std::uint16_t>{kPortB});
    // And so does Exit.
    EXPECT_TRUE(console.RunCommand(ConsoleCommand::Exit));
    EXPECT_TRUE(console.exited());
}

// A fresh list starts at index 0. After the user picks MAC ...03 at index 2, each step rebuilds
// from a new table and expects the selection to follow that MAC. If the MAC moved, its new
// position is used. If it appears twice, the later entry wins. If it is gone, the first entry is
// used. Every rebuild binds exactly one port, that of the chosen entry, and leaves the socket
// open.
TEST_F(ConsoleDialogTest, RebuildKeepsTheReceiverSelectedByItsMac) {
    SetDevices({{1, kPortA}, {2, kPortB}, {3, kPortC}});
    console.RebuildDeviceSelector();
    EXPECT_EQ(console.state().selectedIndex(), 0u) << "an empty list remembers no receiver";
    ASSERT_EQ(console.deviceSelector()->count(), 3);
    EXPECT_EQ(console.deviceSelector()->itemText(2), "02-51-58-00-00-03  (127.0.0.83)");

    console.deviceSelector()->setCurrentIndex(2);
    ASSERT_EQ(console.state().selectedIndex(), 2u);

    struct Step {
        const char* what;
        std::initializer_list<std::pair<std::uint8_t, std::uint16_t>> devices;
        std::uint32_t selected;
        std::uint16_t port;
    };
    const Step steps[] = {
        {"same MAC at an earlier position", {{3, kPortC}, {1, kPortA}, {2, kPortB}}, 0, kPortC},
        {"same MAC twice: the later one", {{1, kPortA}, {3, kPortC}, {3, kPortB}}, 2, kPortB},
        {"MAC gone: the first entry", {{2, kPortB}, {1, kPortA}}, 0, kPortB},
    };
    for (const Step& step : steps) {
        SetDevices(step.devices);
        boundPorts.clear();
        console.RebuildDeviceSelector();
        EXPECT_EQ(console.state().selectedIndex(), step.selected) << step.what;
        EXPECT_EQ(console.deviceSelector()->currentIndex(), static_cast<int>(step.selected))
            << step.what;
        EXPECT_EQ(boundPorts, std::vector<std::uint16_t>{step.port}) << step.what << ": bound once";
        EXPECT_EQ(console.state().receiverStatus().receiverIpText(),
                  console.state().selectedAddressText())
            << step.what;
        EXPECT_TRUE(console.state().receiverStatus().socket().isOpen()) << step.what;
    }
}

// An empty table leaves the selector with no items and index -1, closes the status socket and
// binds nothing.
TEST_F(ConsoleDialogTest, AnEmptyTableGivesAnEmptyListAndAClosedSocket) {
    SetDevices({{1, kPortA}});
    console.RebuildDeviceSelector();
    ASSERT_TRUE(console.state().receiverStatus().socket().isOpen());
    SetDevices({});
    boundPorts.clear();
    console.RebuildDeviceSelector();
    EXPECT_EQ(console.deviceSelector()->count(), 0);
    EXPECT_EQ(console.deviceSelector()->currentIndex(), -1);
    EXPECT_FALSE(console.state().receiverStatus().socket().isOpen());
    EXPECT_TRUE(boundPorts.empty());
}

TEST_F(ConsoleDialogTest, ASelectionChangeFollowsTheNewReceiverAndStartsItsTotalsAgain) {
    SetDevices({{1, kPortA}, {2, kPortB}});
    console.RebuildDeviceSelector();
    // A locked status is stored first, then a datagram with 9 uncorrectable errors, so the running
    // total is 9 before the switch.
    ASSERT_NO_FATAL_FAILURE(Receive(0x03));
    sim::ReceiverState errors;
    errors.uncorrectable = 9;
    ASSERT_TRUE(console.state().receiverStatus().StoreStatus(sim::BuildStatusDatagram(errors)));
    ASSERT_EQ(console.state().receiverStatus().uncorrectableTotal(), 9u);
    boundPorts.clear();

    console.deviceSelector()->setCurrentIndex(1);
    EXPECT_EQ(console.state().selectedIndex(), 1u);
    EXPECT_EQ(console.state().receiverStatus().receiverIpText(), "127.0.0.82");
    EXPECT_EQ(console.state().receiverStatus().uncorrectableTotal(), 0u);
    EXPECT_EQ(boundPorts, std::vector<std::uint16_t>{kPortB});
    EXPECT_EQ(console.state().receiverStatus().statusPort(), kPortB);
}

TEST_F(ConsoleDialogTest, TrayFollowsTheStatusAndResendsEveryFourSeconds) {
    // The fake clock starts at 50000 so that advancing it by kStatusFreshMs makes the last stored
    // status stale.
    ScopedFakeClock clock(50000);
    struct Step {
        std::uint8_t lockFlags;
        int image;
    };
    // Signal and lock green, signal only yellow, neither red; lock without signal keeps red.
    const Step steps[] = {
        {0x03, kTrayLocked}, {0x01, kTraySignalOnly}, {0x00, kTrayNoSignal}, {0x02, kTrayNoSignal}};
    for (const Step& step : steps) {
        ASSERT_NO_FATAL_FAILURE(Receive(step.lockFlags));
        console.StatusTick();
        console.StatusTick();
        EXPECT_EQ(console.tray().imageState(), step.image) << int(step.lockFlags);
    }
    // No receiver heard for four seconds: grey at the next tick.
    clock.Advance(kStatusFreshMs);
    traySent.clear();
    console.StatusTick();
    EXPECT_EQ(traySent, std::vector<int>{kTrayNoStatus});
    EXPECT_EQ(console.trayState(), kTrayNoStatus);

    // Steady state: the image goes out again at every twentieth tick only.
    traySent.clear();
    // The loop variable mirrors statusTicks() before each call. Sends land at 21 and 41, twenty
    // ticks apart, and none comes between them while the image stays unchanged.
    const std::uint32_t first = console.statusTicks();
    std::vector<std::uint32_t> sentAt;
    for (std::uint32_t tick = first; tick < first + 45; ++tick) {
        const std::size_t before = traySent.size();
        console.StatusTick();
        if (traySent.size() != before) {
            sentAt.push_back(tick);
        }
    }
    EXPECT_EQ(sentAt, (std::vector<std::uint32_t>{21, 41}));
}

TEST_F(ConsoleDialogTest, StatusTimerKeepsTheFirmwareVersionsOfAFreshStatus) {
    ScopedFakeClock clock(50000);
    // A fresh status passes its firmware words into `firmware` on the next tick. Once the status
    // has aged by kStatusFreshMs, the same tick resets both to 0.
    ASSERT_NO_FATAL_FAILURE(Receive(0x03, 0x0A0B, 0x0C0D));
    console.StatusTick();
    EXPECT_EQ(firmware.dspFirmwareVersion, 0x0A0B);
    EXPECT_EQ(firmware.ucFirmwareVersion, 0x0C0D);
    clock.Advance(kStatusFreshMs);
    console.StatusTick();
    EXPECT_EQ(firmware.dspFirmwareVersion, 0);
    EXPECT_EQ(firmware.ucFirmwareVersion, 0);
}

TEST_F(ConsoleDialogTest, AboutShowsTheFirmwareOfAFreshStatusElseQuestionMarks) {
    ScopedFakeClock clock(50000);
    ASSERT_NO_FATAL_FAILURE(Receive(0x03, 0x0103, 0x0207));
    std::vector<std::pair<QString, QString>> lines;
    // Inspects only About boxes and records their two firmware lines. Any other modal is just
    // closed.
    const test::ModalCloser closer([&](QWidget* modal) {
        if (const auto* about = qobject_cast<AboutBox*>(modal)) {
            EXPECT_EQ(about->windowTitle(), "About Q58 Management Console");
            lines.emplace_back(about->dspLine(), about->ucLine());
        }
    });
    EXPECT_TRUE(console.RunCommand(ConsoleCommand::About));
    clock.Advance(kStatusFreshMs);
    EXPECT_TRUE(console.RunCommand(ConsoleCommand::About));

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, "Receiver DSP firmware version 0x0103");
    EXPECT_EQ(lines[0].second, "Receiver uC firmware version 0x0207");
    EXPECT_EQ(lines[1].first, "Receiver DSP firmware version ????");
    EXPECT_EQ(lines[1].second, "Receiver uC firmware version ????");
}

TEST_F(ConsoleDialogTest, HelpIsUnderConstruction) {
    EXPECT_TRUE(console.RunCommand(ConsoleCommand::Help));
    ASSERT_EQ(prompts.shown.size(), 1u);
    // The box carries the console's name as its title and only an Ok button.
    EXPECT_EQ(prompts.shown[0], (Prompt{"Online help under construction", "Q58 Management Console",
                                        PromptIcon::Information, PromptButtons::Ok}));
}

TEST_F(ConsoleDialogTest, ShowStatusSlidesThePanelOpenBelowTheConsoleAndItFollows) {
    console.show();
    console.showStatusBox()->click();
    StatusPanel* panel = console.statusPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    const QRect frame = console.frameGeometry();
    // The panel's top-left sits at the console frame's left edge, just below the frame's bottom.
    EXPECT_EQ(panel->pos(), QPoint(frame.left(), frame.top() + frame.height()));

    // After a move of (37, 11) and 20 ms of events, the panel is back under the moved frame.
    // Clicking the box again destroys the panel and unchecks the box.
    console.move(console.pos() + QPoint(37, 11));
    test::PumpEventsFor(std::chrono::milliseconds(20));
    const QRect moved = console.frameGeometry();
    EXPECT_EQ(panel->pos(), QPoint(moved.left(), moved.top() + moved.height()));

    console.showStatusBox()->click();
    EXPECT_EQ(console.statusPanel(), nullptr);
    EXPECT_FALSE(console.showStatusBox()->isChecked());
}

TEST_F(ConsoleDialogTest, MinimiseAndRestoreTakeThePanelAndPageAlong) {
    console.show();
    console.SetShowStatus(true);
    StatusPanel* panel = console.statusPanel();
    ASSERT_NE(panel, nullptr);
    // The statistics page is opened so the test can check that minimise and restore carry it along
    // with the panel.
    panel->ToggleStatisticsPage();
    ASSERT_NE(panel->statisticsPage(), nullptr);

    ASSERT_TRUE(console.RunCommand(ConsoleCommand::Minimize));
    EXPECT_TRUE(console.state().hiddenToTray());
    // With a notification area the console is hidden. Without one it is only minimised.
    if (ConsoleTray::Available()) {
        EXPECT_FALSE(console.isVisible());
    } else {
        // Never left unreachable: without a notification area it goes to the task bar.
        EXPECT_TRUE(console.isMinimized());
    }
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->statisticsPage()->isVisible());
    EXPECT_EQ(console.trayState(), kTrayNoStatus) << "the tray state is kept all the same";

    // The tray menu's restore works whatever the console is doing.
    console.state().SetDetecting(true);
    ASSERT_TRUE(console.RunCommand(ConsoleCommand::OpenConsole));
    EXPECT_FALSE(console.state().hiddenToTray());
    EXPECT_TRUE(console.isVisible());
    EXPECT_FALSE(console.isMinimized());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->statisticsPage()->isVisible());
}

TEST_F(ConsoleDialogTest, TitleBarMinimiseSetsHiddenToTrayAndRestoringClearsIt) {
    console.show();
    // A title-bar minimise goes through the window-state event, so events are pumped before
    // hiddenToTray is read.
    console.showMinimized();
    test::PumpEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(console.state().hiddenToTray());
    console.showNormal();
    test::PumpEventsFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(console.state().hiddenToTray());
}

TEST_F(ConsoleDialogTest, ClosingTheWindowRunsTheExitSequenceAndEscapeDoesNot) {
    SetDevices({{1, kPortA}});
    console.RebuildDeviceSelector();
    console.show();
    int exitRequests = 0;
    QObject::connect(&console, &ConsoleDialog::exitRequested, [&] { ++exitRequests; });

    // reject is what Escape triggers. It neither exits nor hides the console.
    console.reject();
    EXPECT_FALSE(console.exited());
    EXPECT_TRUE(console.isVisible());

    // Closing runs the exit sequence: it emits exitRequested once, hides the console, removes the
    // tray icon, closes the socket and writes the device list. The settings file is skipped
    // because no status was ever received.
    console.close();
    EXPECT_TRUE(console.exited());
    EXPECT_EQ(exitRequests, 1);
    EXPECT_FALSE(console.isVisible());
    EXPECT_FALSE(console.tray().added()) << "the icon is removed";
    EXPECT_FALSE(console.state().receiverStatus().socket().isOpen());
    EXPECT_TRUE(std::filesystem::exists(dir / kDeviceListFileName));
    EXPECT_FALSE(std::filesystem::exists(dir / kDefaultSettingsFileName)) << "nothing known";

    // A second exit request after close finds the sequence done and does not emit again.
    console.RunCommand(ConsoleCommand::Exit);
    EXPECT_EQ(exitRequests, 1) << "the sequence runs once";
}

}  // namespace
}  // namespace q58
