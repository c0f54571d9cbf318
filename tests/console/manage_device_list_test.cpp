/*
 * Tests RunManageDeviceList, which takes the console apart around the device list dialog and puts
 * it back together afterwards. The fixture gives the console three loopback receivers on their own
 * ports and two status ports, selects the second receiver, shows the panel and starts the status
 * timer. Run replaces the modal run with a lambda. That lambda first checks that the console is at
 * rest: timer stopped, status socket closed, and panel closed unless the console sits in the tray.
 * It then drives the dialog and returns the dialog's result, as the modal run would.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTreeWidget>

#include "console/manage_device_list_command.h"
#include "console_fixture.h"
#include "devices/widgets/device_list_dialog.h"
#include "status/widgets/status_panel.h"
#include "support/host_fixtures.h"

namespace q58 {
namespace {

// Ports no other test folder binds and no detector listens on.
constexpr std::uint16_t kPorts[] = {47591, 47592, 47593};

// MAC of test receiver `last`; the entries differ only in the final byte, so Mac(0), Mac(1) and
// Mac(2) name the three entries in order.
MacAddress Mac(std::uint8_t last) {
    return {0x02, 0x51, 0x58, 0x00, 0x00, last};
}

class ManageDeviceListTest : public ::testing::Test, public test::ConsoleFixture {
protected:
    ManageDeviceListTest() {
        ConsoleState& state = console.state();
        for (std::uint8_t i = 0; i < 3; ++i) {
            // Receiver i gets address 127.0.0.(90 + i) and port kPorts[i], so the selected index
            // can be read back from the bound status port.
            state.AddDevice({127, 0, 0, static_cast<std::uint8_t>(90 + i)}, Mac(i), kPorts[i]);
        }
        state.SetStatusPorts({6516, 8309});
        console.RebuildDeviceSelector();
        // Index 1 is selected, so the status socket starts on kPorts[1]; the tests check later
        // where it moved.
        console.deviceSelector()->setCurrentIndex(1);
        console.SetShowStatus(true);
        console.StartStatusTimer();
        // The dialog is looked up as a child of the console; each test either asserts it is
        // non-null or uses it through Run.
        dialog = console.findChild<DeviceListDialog*>();
    }

    // Runs the command with `inside` in place of the modal run; it sees the console at rest.
    void Run(const std::function<void()>& inside, bool panelClosed = true) {
        RunManageDeviceList(console, *dialog, [&](QDialog& shown) {
            EXPECT_EQ(&shown, dialog);
            EXPECT_EQ(console.statusPanel() == nullptr, panelClosed);
            EXPECT_FALSE(console.statusTimerRunning());
            EXPECT_FALSE(console.state().receiverStatus().socket().isOpen());
            inside();
            // The result that SaveAndExit or ExitWithoutSaving set on the dialog is handed back as
            // the modal run's return value.
            return shown.result();
        });
    }

    DeviceListDialog* dialog = nullptr;
};

TEST_F(ManageDeviceListTest, SaveAndExitHandsTheWorkingCopyBackAndTheConsoleFollowsIt) {
    ASSERT_NE(dialog, nullptr);
    Run([&] {
        EXPECT_EQ(dialog->deviceView().topLevelItemCount(), 3);
        EXPECT_EQ(dialog->editor().statusPorts(), (std::vector<std::uint16_t>{6516, 8309}));
        // The receiver selected on opening goes.
        dialog->SelectRows({1});
        dialog->RemoveSelectedDevices();
        dialog->SaveAndExit();
    });
    ConsoleState& state = console.state();
    ASSERT_EQ(state.devices().count, 2u);
    EXPECT_EQ(state.devices().entries[0].macAddress, Mac(0));
    EXPECT_EQ(state.devices().entries[1].macAddress, Mac(2));
    EXPECT_EQ(state.selectedIndex(), 0u);
    EXPECT_EQ(console.deviceSelector()->count(), 2);
    EXPECT_EQ(state.statusPorts().size(), 2u);
    EXPECT_NE(console.statusPanel(), nullptr) << "reopened";
    EXPECT_TRUE(console.statusTimerRunning());
    EXPECT_TRUE(state.receiverStatus().socket().isOpen());
    EXPECT_EQ(state.receiverStatus().statusPort(), kPorts[0]);
}

TEST_F(ManageDeviceListTest, ExitWithoutSavingLeavesTheConsolesListAsItWas) {
    const DeviceList before = console.state().devices();
    Run([&] {
        // As after an address change that the receiver confirmed.
        dialog->editor().devices().entries[1].ipAddress = {127, 0, 0, 99};
        dialog->RemoveSelectedDevices();
        dialog->ExitWithoutSaving();
    });
    EXPECT_EQ(console.state().devices(), before);
    EXPECT_EQ(console.state().selectedIndex(), 1u);
    EXPECT_EQ(console.state().receiverStatus().statusPort(), kPorts[1]);
    EXPECT_TRUE(console.state().receiverStatus().socket().isOpen());
    EXPECT_TRUE(console.statusTimerRunning());
    EXPECT_NE(console.statusPanel(), nullptr);
}

TEST_F(ManageDeviceListTest, AConsoleInTheTrayLeavesItsHiddenPanelAlone) {
    // In the tray the panel already exists but is hidden; Run is told not to expect it closed, and
    // afterwards it must be the same hidden object.
    console.HideToTray();
    const StatusPanel* hidden = console.statusPanel();
    ASSERT_NE(hidden, nullptr);
    Run([&] { dialog->ExitWithoutSaving(); }, false);
    EXPECT_EQ(console.statusPanel(), hidden);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(console.statusTimerRunning());
}

TEST_F(ManageDeviceListTest, AnotherRunWhileTheDialogIsOpenKeepsTheWorkingCopy) {
    Run([&] {
        dialog->show();
        dialog->SelectRows({0});
        dialog->RemoveSelectedDevices();
        int nested = 0;
        // A nested run while the dialog is visible must not call its runner (nested stays 0) and
        // must not reset the working copy, which still holds the two entries left after the
        // removal.
        RunManageDeviceList(console, *dialog, [&](QDialog&) { return ++nested; });
        EXPECT_EQ(nested, 0);
        EXPECT_EQ(dialog->editor().deviceCount(), 2u);
        dialog->SaveAndExit();
    });
    EXPECT_EQ(console.state().devices().count, 2u);
}

TEST_F(ManageDeviceListTest, TheMenuCommandRunsTheDialogModally) {
    ASSERT_TRUE(console.HasCommandHandler(ConsoleCommand::ManageDeviceList));
    QString title;
    // ModalCloser records the title of the modal window it finds and closes it, so RunCommand
    // returns without user input.
    test::ModalCloser closer([&](QWidget* modal) { title = modal->windowTitle(); });
    EXPECT_TRUE(console.RunCommand(ConsoleCommand::ManageDeviceList));
    EXPECT_EQ(title, "Manage Device List");
    EXPECT_EQ(console.state().devices().count, 3u);
    EXPECT_TRUE(console.statusTimerRunning());
    // Once detection is marked as running, the same command is refused and returns false.
    console.state().SetDetecting(true);
    EXPECT_FALSE(console.RunCommand(ConsoleCommand::ManageDeviceList)) << "refused while detecting";
}

}  // namespace
}  // namespace q58
