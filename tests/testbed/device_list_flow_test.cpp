/*
 * Exercises the Manage Device List dialog against receivers of the bed: status checks,
 * auto-detection replacing the list, address changes through the initialize-receiver dialog,
 * manual entry, and leaving through exit-without-saving. Each test loads a DeviceListCopy built as
 * the console would hand it over and enters the console namespace. Child dialogs are driven
 * through SetDialogRunner instead of being shown modally. Wrapping the editor's wait pump lets a
 * test observe the progress windows while the editor waits on the network. Row icons are read back
 * by comparing each row's pixmap with the dialog's state icon images, so expectations are written
 * as icon indices.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <set>
#include <string>

#include "console/console_dialog.h"
#include "console/manage_device_list_command.h"
#include "controls/console_pictures.h"
#include "controls/ipv4_address_edit.h"
#include "devices/address_change.h"
#include "devices/widgets/device_list_dialog.h"
#include "devices/widgets/initialize_receiver_dialog.h"
#include "session/firmware_versions.h"
#include "testbed/detection_flow.h"

namespace q58::test {
namespace {

constexpr std::uint16_t kPort6516 = 6516;
constexpr std::uint16_t kPort8309 = 8309;
constexpr std::uint16_t kPort8565 = 8565;

// What a check shows, step by step.
class RecordingCheckProgress : public StatusCheckProgress {
public:
    // Each call becomes one string in call order. Percentages are stored as their number text, so
    // a whole check compares as a single vector.
    void Open() override { events.push_back("open"); }
    void SetProgress(int percent) override { events.push_back(std::to_string(percent)); }
    void SetCaption(const std::string& caption) override { events.push_back(caption); }
    void Close() override { events.push_back("close"); }
    std::vector<std::string> events;
};

// The "Manage Device List" dialog on the console host of the bed, over receivers of the bed.
class DeviceListFlowTest : public DetectionFlowTest {
protected:
    void SetUp() override {
        DetectionFlowTest::SetUp();
        // The dialog's editor gets the typing dialogs as well, so any dialog its detector opens is
        // typed into as for the fixture's detector.
        list.editor().detector().SetDialogs(&dialogs);
    }

    // The listed entries of hosts `listed`, on `port`, as the console would hand them over.
    DeviceListCopy CopyOf(std::initializer_list<std::size_t> listed, std::uint16_t port) const {
        DeviceListCopy copy;
        for (const std::size_t host : listed) {
            copy.devices.Append(bed.host(host).address, bed.host(host).mac, port);
        }
        copy.hosts.addresses[0] = TestBed::kConsoleAddress;
        copy.hosts.masks[0] = {255, 255, 255, 0};
        copy.hosts.count = 1;
        copy.statusPorts.assign(kDefaultStatusPorts.begin(), kDefaultStatusPorts.end());
        return copy;
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> lines;
        for (const DeviceEntry& entry : list.editor().devices().valid()) {
            lines.push_back(EntryText(entry));
        }
        return lines;
    }
    std::vector<DeviceState> States() {
        std::vector<DeviceState> states;
        for (std::size_t slot = 0; slot < list.editor().deviceCount(); ++slot) {
            states.push_back(list.editor().state(slot));
        }
        return states;
    }
    // The icons the rows show, as state numbers.
    std::vector<int> Icons() {
        std::vector<int> shown;
        QTreeWidget& view = list.deviceView();
        for (int row = 0; row < view.topLevelItemCount(); ++row) {
            const QImage image =
                view.topLevelItem(row)->icon(0).pixmap(kDeviceStateIconSize).toImage();
            int state = -1;
            for (int i = 0; i < list.stateIcons().count(); ++i) {
                if (list.stateIcons().image(i)->toImage() == image) {
                    state = i;
                }
            }
            shown.push_back(state);
        }
        return shown;
    }

    DeviceListDialog list{dir / "ports.cfg"};
};

TEST_F(DeviceListFlowTest, CheckingEveryReceiverTurnsTheAnsweringOneGreenAndTheOtherRed) {
    ASSERT_TRUE(bed.Up(2)) << bed.error();
    ASSERT_TRUE(receivers.Start(0, StateFor(0, kPort8309)));
    ASSERT_TRUE(StartSilent(1, StateFor(1, kPort8309)));
    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    list.Load(CopyOf({0, 1}, kPort8309));
    // Right after Load, before any check, both rows show icon 2.
    EXPECT_EQ(Icons(), (std::vector<int>{2, 2}));

    // What the progress window shows while the waits keep it painted, and whether the buttons
    // stay off meanwhile.
    std::vector<std::string> seen;
    bool buttonsStayedOff = true;
    const WaitPump pump = list.editor().waitPump();
    // The wrapper records caption and text only when they change and checks that every button is
    // disabled on each wait. It then calls the saved pump so the waits still process events.
    list.editor().SetWaitPump([&] {
        const ProgressDialog& window = list.checkProgress().window();
        const std::string shown =
            window.caption().toStdString() + " " + window.text().toStdString();
        if (seen.empty() || seen.back() != shown) {
            seen.push_back(shown);
        }
        for (std::size_t i = 0; i < kDeviceListButtonCount; ++i) {
            buttonsStayedOff &= !list.button(static_cast<DeviceListButton>(i)).isEnabled();
        }
        pump();
    });
    list.CheckDeviceStatus();

    // With two receivers the second check starts at 50%, half of the way.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Checking device " + FormatMac(bed.host(0).mac) + " 0%",
                        "Checking device " + FormatMac(bed.host(1).mac) + " 50%",
                    }));
    EXPECT_TRUE(buttonsStayedOff);
    EXPECT_FALSE(list.checkProgress().window().isOpen());
    EXPECT_EQ(States(),
              (std::vector<DeviceState>{DeviceState::Responding, DeviceState::NoResponse}));
    // In this run the Responding row shows icon 1 and the NoResponse row shows icon 0.
    EXPECT_EQ(Icons(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(list.button(DeviceListButton::CheckStatus).isEnabled());
    EXPECT_FALSE(list.button(DeviceListButton::Remove).isEnabled());
    EXPECT_TRUE(prompts.shown().empty());

    // Each receiver is half of the way.
    RecordingCheckProgress steps;
    // An empty selection here yields both receivers as targets. The recorded steps show progress
    // set after each check, 50 then 100, between Open and Close.
    list.editor().CheckDevices(list.editor().CheckTargets({}), steps);
    EXPECT_EQ(steps.events, (std::vector<std::string>{
                                "open", "Checking device " + FormatMac(bed.host(0).mac), "50",
                                "Checking device " + FormatMac(bed.host(1).mac), "100", "close"}));
}

TEST_F(DeviceListFlowTest, DetectionReplacesTheListAndDropsAReceiverNobodyHeard) {
    ASSERT_TRUE(bed.Up(3)) << bed.error();
    ASSERT_TRUE(receivers.Start(0, StateFor(0, kPort6516)));
    ASSERT_TRUE(receivers.Start(1, StateFor(1, kPort8309)));
    // Listed by hand once, silent now.
    ASSERT_TRUE(StartSilent(2, StateFor(2, kPort8565)));
    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    // The loaded list has no host addresses and only 8565 as a status port. After detection the
    // saved copy holds the detector's default ports and the console's address instead.
    DeviceListCopy copy = CopyOf({2}, kPort8565);
    copy.hosts = {};
    copy.statusPorts = {kPort8565};
    list.Load(copy);

    bool finished = false;
    QObject::connect(&list, &DeviceListDialog::detectionFinished, [&] { finished = true; });
    list.AutoDetect();
    EXPECT_TRUE(list.detecting());
    EXPECT_TRUE(list.detectionProgress().isOpen());
    EXPECT_EQ(list.detectionProgress().caption(), "Auto-Detecting Tavik Units...");
    EXPECT_FALSE(list.button(DeviceListButton::AutoDetect).isEnabled());
    ASSERT_TRUE(PumpEventsUntil([&] { return finished; }, kDatagramLimit));

    EXPECT_FALSE(list.detectionProgress().isOpen());
    std::vector<std::string> rows = Rows();
    // Both receivers report from the start, so the order of their first datagrams is not
    // controlled and the rows are compared sorted.
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> heard = {Entry(0, kPort6516), Entry(1, kPort8309)};
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(rows, heard);
    // Both detected rows show the same icon as a responding row after a check.
    EXPECT_EQ(Icons(), (std::vector<int>{1, 1}));
    EXPECT_TRUE(list.button(DeviceListButton::AutoDetect).isEnabled());
    EXPECT_FALSE(list.button(DeviceListButton::ChangeAddress).isEnabled());
    const DeviceListCopy saved = list.Saved();
    EXPECT_EQ(saved.statusPorts.size(), kDefaultStatusPortCount) << "the detector's ports";
    EXPECT_EQ(saved.hosts.count, 1u);
    EXPECT_EQ(saved.hosts.addresses[0], TestBed::kConsoleAddress);
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(DeviceListFlowTest, ChangeIpMovesTheReceiverByMacAndConfirmsItFromItsStatus) {
    ASSERT_TRUE(bed.Up(2)) << bed.error();
    ASSERT_TRUE(receivers.Start(0, StateFor(0, kPort8309)));
    ASSERT_TRUE(receivers.Start(1, StateFor(1, kPort8309)));
    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    DeviceListCopy copy = CopyOf({0, 1}, kPort8309);
    // The copy's ports are 8565 and 6516. The moved receiver ends up reporting on 8565, not its
    // old 8309, and its row shows that port.
    copy.statusPorts = {kPort8565, kPort6516};
    list.Load(copy);
    const Ipv4Address newAddress{10, 58, 1, 77};
    std::vector<std::string> progress;
    // The runner stands in for showing the dialog. It checks that the selected receiver's address
    // is preset, types the new address, and records the progress text on each wait. It restores
    // the saved pump before returning Accepted.
    list.SetDialogRunner([&](QDialog& child) {
        auto& init = dynamic_cast<InitializeReceiverDialog&>(child);
        EXPECT_EQ(init.addressField().address(), bed.host(1).address);
        init.addressField().SetAddress(newAddress);
        const WaitPump pump = list.editor().waitPump();
        list.editor().SetWaitPump([&] {
            progress.push_back(init.progressWindow().text().toStdString());
            pump();
        });
        EXPECT_TRUE(init.ChangeIp());
        list.editor().SetWaitPump(pump);
        return int{QDialog::Accepted};
    });
    list.SelectRows({1});
    list.ChangeDeviceAddresses();

    EXPECT_EQ(prompts.shown(), (std::vector<Prompt>{{"Q58 successfully initialized", "Success",
                                                     PromptIcon::Information, PromptButtons::Ok}}));
    // The send's own waits pump as well, at 0%; the confirmation's wait comes last.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "20%") << "one echoed attempt before the confirmation";
    EXPECT_EQ(std::set<std::string>(progress.begin(), progress.end()),
              (std::set<std::string>{"0%", "20%"}));
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{Entry(0, kPort8309), Entry(1, newAddress, kPort8565)}));
    // Row 0 was never checked and keeps icon 2, while the moved receiver shows icon 1.
    EXPECT_EQ(Icons(), (std::vector<int>{2, 1}));
    EXPECT_EQ(bed.AddressesOf(1), std::vector<Ipv4Address>{newAddress});
    EXPECT_EQ(SettingsText(receivers.StateOf(1).network),
              SettingsText(ResetToDefaultSettings(newAddress, kPort8565)));
    EXPECT_EQ(receivers.StateOf(1).network.defaultGateway, (Ipv4Address{10, 58, 1, 1}));
    // A change must leave no permanent neighbour entries on the bed.
    EXPECT_TRUE(bed.PermanentNeighbours().empty());
    EXPECT_FALSE(list.button(DeviceListButton::ChangeAddress).isEnabled());
}

// The receiver took the command but its status says otherwise, or it says nothing at all: the
// row keeps the new address as responding, and only a missing status keeps the dialog open.
TEST_F(DeviceListFlowTest, AnUnconfirmedChangeKeepsTheNewAddressAndSaysSo) {
    // fault is applied when the receiver starts, box is the expected error text, and closes is
    // what ChangeIp must return.
    struct Case {
        const char* name;
        BedReceivers::Setup fault;
        const char* box;
        bool closes;
    };
    const Case cases[] = {
        {"NetCodeStaysOne", [](sim::SimulatedReceiver& r) { r.faults().reportedNetCode = 1; },
         "Unable to initialize Q58", true},
        {"NoStatusAtTheNewAddress",
         [](sim::SimulatedReceiver& r) {
             // Once the receiver logs that it applied the new settings, it stops reporting, so
             // nothing is heard from the new address.
             r.SetLogSink([&r](const std::string& line) {
                 if (line.starts_with("applied network settings")) {
                     r.StopStatus();
                 }
             });
         },
         "Unable to apply new network settings to Q58", false},
    };
    ASSERT_TRUE(bed.Up(std::size(cases))) << bed.error();
    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    // Each case gets its own host and receiver, and its own new address (.78 or .79), so one
    // case's receiver cannot answer for another's.
    for (std::size_t host = 0; host < std::size(cases); ++host) {
        const Case& c = cases[host];
        SCOPED_TRACE(c.name);
        prompts.Clear();
        ASSERT_TRUE(receivers.Start(host, StateFor(host, kPort8309), c.fault));
        list.Load(CopyOf({host}, kPort8309));
        const Ipv4Address newAddress{10, 58, 1, static_cast<std::uint8_t>(78 + host)};
        list.SetDialogRunner([&](QDialog& child) {
            auto& init = dynamic_cast<InitializeReceiverDialog&>(child);
            init.addressField().SetAddress(newAddress);
            EXPECT_EQ(init.ChangeIp(), c.closes);
            EXPECT_FALSE(init.progressWindow().isOpen());
            // Rejecting the dialog does not undo the change; the row and the bed address below
            // still show the new address.
            return int{QDialog::Rejected};
        });
        list.SelectRows({0});
        list.ChangeDeviceAddresses();

        EXPECT_EQ(prompts.shown(), (std::vector<Prompt>{ErrorBox(c.box)}));
        // Even unconfirmed, the row takes the new address and port 6516 and shows icon 1.
        EXPECT_EQ(Rows(), (std::vector<std::string>{Entry(host, newAddress, kPort6516)}));
        EXPECT_EQ(Icons(), (std::vector<int>{1}));
        EXPECT_EQ(bed.AddressesOf(host), std::vector<Ipv4Address>{newAddress});
        EXPECT_TRUE(bed.PermanentNeighbours().empty());
    }
}

TEST_F(DeviceListFlowTest, ManualEntryRefusesAUsedAddressAndAppendsAConfirmedReceiver) {
    ASSERT_TRUE(bed.Up(2)) << bed.error();
    ASSERT_TRUE(receivers.Start(0, StateFor(0, kPort8309)));
    ASSERT_TRUE(receivers.Start(1, StateFor(1, kPort8309)));
    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    list.Load(CopyOf({0}, kPort8309));
    // A status check leaves its MAC filter behind; the confirmation must not use it.
    list.CheckDeviceStatus();
    const Ipv4Address manualAddress{10, 58, 1, 60};
    list.SetDialogRunner([&](QDialog& child) {
        auto& entry = dynamic_cast<ManualEntryDialog&>(child);
        entry.macField().setText(QString::fromStdString(FormatMac(bed.host(1).mac)));
        // Host 0's address is in use, so the first Confirm fails and raises the single warning. A
        // free address with 0x2175 chosen then succeeds and yields a row on kPort8565.
        entry.addressField().SetAddress(bed.host(0).address);
        EXPECT_FALSE(entry.Confirm());
        entry.addressField().SetAddress(manualAddress);
        entry.portChoice().setCurrentText("0x2175");
        EXPECT_TRUE(entry.Confirm());
        // The dialog's own result is handed back, so AddDeviceManually sees the outcome that
        // Confirm set.
        return entry.result();
    });
    list.AddDeviceManually();

    EXPECT_EQ(prompts.shown(),
              (std::vector<Prompt>{WarningBox(
                  "The IP address you wish to use for device " + FormatMac(bed.host(1).mac) + " (" +
                  FormatIpv4(bed.host(0).address) +
                  ")\nis not on this network or is already in use.\n\nPlease select a new IP "
                  "address")}));
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{Entry(0, kPort8309), Entry(1, manualAddress, kPort8565)}));
    // The confirmed manual entry shows the same icon as the checked row 0.
    EXPECT_EQ(Icons(), (std::vector<int>{1, 1}));
    EXPECT_EQ(SettingsText(receivers.StateOf(1).network),
              SettingsText(ManualEntrySettings(manualAddress, kPort8565)));
    EXPECT_TRUE(bed.PermanentNeighbours().empty());
}

// The console hands its list to the dialog; a receiver moved there stays moved, but leaving
// without saving leaves the console's list as it was.
TEST_F(DeviceListFlowTest, ExitWithoutSavingAfterAChangeKeepsTheConsolesList) {
    ASSERT_TRUE(bed.Up(1)) << bed.error();
    ASSERT_TRUE(receivers.Start(0, StateFor(0, kPort8309)));
    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    FirmwareVersions firmware;
    // The console dialog works over the temp dir. Its state gets the copy's devices, host and
    // ports, and the rebuild creates the device list dialog that is then found among its children.
    ConsoleDialog consoleDialog(firmware, dir.path());
    ConsoleState& state = consoleDialog.state();
    const DeviceListCopy copy = CopyOf({0}, kPort8309);
    state.SetDevices(copy.devices);
    state.SetHostAddresses(copy.hosts);
    state.SetStatusPorts(copy.statusPorts);
    consoleDialog.RebuildDeviceSelector();
    auto* dialog = consoleDialog.findChild<DeviceListDialog*>();
    ASSERT_NE(dialog, nullptr);
    // That dialog's detector gets the typing dialogs, as the fixture does for its own list.
    dialog->editor().detector().SetDialogs(&dialogs);
    const Ipv4Address newAddress{10, 58, 1, 90};

    RunManageDeviceList(consoleDialog, *dialog, [&](QDialog&) {
        dialog->SetDialogRunner([&](QDialog& child) {
            auto& init = dynamic_cast<InitializeReceiverDialog&>(child);
            init.addressField().SetAddress(newAddress);
            EXPECT_TRUE(init.ChangeIp());
            return init.result();
        });
        dialog->SelectRows({0});
        dialog->ChangeDeviceAddresses();
        EXPECT_EQ(EntryText(dialog->editor().devices().entries[0]),
                  Entry(0, newAddress, kPort6516));
        dialog->ExitWithoutSaving();
        return dialog->result();
    });

    EXPECT_EQ(prompts.shown(), (std::vector<Prompt>{{"Q58 successfully initialized", "Success",
                                                     PromptIcon::Information, PromptButtons::Ok}}));
    // The receiver really moved, yet the console state still equals the copy, the status view
    // shows the old address, and the status timer runs after the dialog returns.
    EXPECT_EQ(bed.AddressesOf(0), std::vector<Ipv4Address>{newAddress});
    EXPECT_EQ(state.devices(), copy.devices);
    EXPECT_EQ(state.receiverStatus().receiverIpText(), FormatIpv4(bed.host(0).address));
    EXPECT_TRUE(consoleDialog.statusTimerRunning());
    EXPECT_TRUE(bed.PermanentNeighbours().empty());
}

}  // namespace
}  // namespace q58::test
