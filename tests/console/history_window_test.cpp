/*
 * Tests the history window opened from the console: one page shared by the Actions menu entry and
 * the status panel's button, refused while detecting, tied to the selected receiver's status, and
 * hidden and shown again with the console. The fixture is itself a ConsoleFixture and gives the
 * console two loopback receivers that share one port. Receive stores a built status datagram
 * directly in the console's state, so a test can have status from a chosen MAC without any network
 * traffic.
 */
#include "console/history_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

#include "console/console_fixture.h"
#include "q58sim/receiver_state.h"
#include "status/widgets/history_page.h"
#include "status/widgets/status_panel.h"
#include "support/event_pump.h"

namespace q58 {
namespace {

// Both receivers use this one port, so changing the selection never binds a different port.
constexpr std::uint16_t kPort = 47591;

class HistoryWindowTest : public ::testing::Test, public test::ConsoleFixture {
protected:
    HistoryWindowTest() {
        DeviceList devices;
        devices.Append({127, 0, 0, 91}, {0x02, 0x51, 0x58, 0, 0, 0x91}, kPort);
        devices.Append({127, 0, 0, 92}, {0x02, 0x51, 0x58, 0, 0, 0x92}, kPort);
        console.state().SetDevices(devices);
        console.RebuildDeviceSelector();
    }

    // The datagram comes from a default receiver state with only the MAC set; if StoreStatus
    // refuses it, the test fails here instead of later on a missing receiver name.
    void Receive(const MacAddress& mac) {
        sim::ReceiverState receiver;
        receiver.mac = mac;
        ASSERT_TRUE(
            console.state().receiverStatus().StoreStatus(sim::BuildStatusDatagram(receiver)));
    }
};

TEST_F(HistoryWindowTest, OpensOnceFromTheMenuAndThePanel) {
    console.show();
    // No page exists before the first command, so a non-null result after the trigger proves that
    // the action created it.
    EXPECT_EQ(FindHistoryWindow(console), nullptr);
    const auto& actions = console.commandActions(ConsoleCommand::History);
    ASSERT_EQ(actions.size(), 1u) << "the Actions menu's entry";
    EXPECT_TRUE(actions[0]->isEnabled());
    actions[0]->trigger();
    HistoryPage* page = FindHistoryWindow(console);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());

    console.SetShowStatus(true);
    ASSERT_NE(console.statusPanel(), nullptr);
    console.statusPanel()->historyButton()->click();
    // A second request while the page is open must find and raise the existing page, not build
    // another one.
    EXPECT_EQ(FindHistoryWindow(console), page) << "the same page, brought to the front";

    page->close();
    // The page only goes away during event processing after close, so events are pumped before
    // checking that the lookup is null again.
    test::PumpEventsUntil([&] { return FindHistoryWindow(console) == nullptr; });
    EXPECT_EQ(FindHistoryWindow(console), nullptr);
    console.statusPanel()->historyButton()->click();
    EXPECT_NE(FindHistoryWindow(console), nullptr);
}

TEST_F(HistoryWindowTest, RefusedWhileDetecting) {
    console.state().SetDetecting(true);
    EXPECT_FALSE(console.RunCommand(ConsoleCommand::History));
    EXPECT_EQ(FindHistoryWindow(console), nullptr);
}

TEST_F(HistoryWindowTest, ShowsTheSelectedReceiversHistory) {
    const MacAddress first = console.state().devices().valid()[0].macAddress;
    const MacAddress second = console.state().devices().valid()[1].macAddress;
    Receive(first);
    HistoryPage& page = OpenHistoryWindow(console);
    EXPECT_EQ(page.receiverText(), QStringLiteral("Receiver 02-51-58-00-00-91"));

    // Another receiver starts a new history; coming back to it does not bring the old one.
    console.SelectDevice(1);
    page.Refresh();
    EXPECT_FALSE(console.state().signalHistory().started());
    EXPECT_EQ(page.receiverText(), QStringLiteral("No status received yet"));
    Receive(second);
    page.Refresh();
    EXPECT_EQ(page.receiverText(), QStringLiteral("Receiver 02-51-58-00-00-92"));
}

TEST_F(HistoryWindowTest, GoesToTheTrayAndBackWithTheConsole) {
    console.show();
    HistoryPage& page = OpenHistoryWindow(console);
    ASSERT_TRUE(page.isVisible());
    ASSERT_TRUE(console.RunCommand(ConsoleCommand::Minimize));
    // Hiding to the tray only hides windows where a tray exists, so the hidden check is made only
    // there; reopening must show the page either way.
    if (ConsoleTray::Available()) {
        EXPECT_FALSE(page.isVisible());
    }
    ASSERT_TRUE(console.RunCommand(ConsoleCommand::OpenConsole));
    EXPECT_TRUE(page.isVisible());
}

}  // namespace
}  // namespace q58
