/*
 * Tests the device-list editing logic and the Qt dialog built on it, using receivers from CopyOf
 * at 192.168.1.(100+i) with MACs ending in i, so each row's origin can be read from its last MAC
 * octet. DeviceListEditorTest drives DeviceListEditor directly: Load starts the states afresh,
 * edits go through devices(), RemoveDevices, CheckTargets, CheckDevices and AcceptManualDevice,
 * and Saved reports the list with a selection recomputed by MAC. DeviceListDialogTest loads the
 * same copies into DeviceListDialog and replaces its child-dialog loop with SetDialogRunner, so
 * each lambda acts inside the modal child and then returns Rejected. ScriptedPrompts records the
 * prompts shown meanwhile, for comparison with Warning and Error values. The free functions for
 * type names, captions, default settings and the defaults check are tested without a fixture.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "controls/console_pictures.h"
#include "controls/ipv4_address_edit.h"
#include "controls/stay_on_top.h"
#include "devices/address_change.h"
#include "devices/device_list_editor.h"
#include "devices/receiver_initializer.h"
#include "devices/widgets/device_list_dialog.h"
#include "devices/widgets/initialize_receiver_dialog.h"
#include "formats/command_messages.h"
#include "support/host_fixtures.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using test::HostOn192168;
using test::ScriptedPrompts;

// The first five octets are fixed, so tests tell receivers apart by the last octet alone; Mac(9)
// gives 02-51-58-00-00-09.
MacAddress Mac(std::uint8_t last) {
    return {0x02, 0x51, 0x58, 0x00, 0x00, last};
}

// Receivers 192.168.1.(100+i) with MAC ...-0i on port 8309, selected index `selected`.
DeviceListCopy CopyOf(std::size_t count, std::uint32_t selected = 0) {
    DeviceListCopy copy;
    for (std::size_t i = 0; i < count; ++i) {
        copy.devices.Append({192, 168, 1, static_cast<std::uint8_t>(100 + i)},
                            Mac(static_cast<std::uint8_t>(i)), 8309);
    }
    copy.selectedIndex = selected;
    copy.hosts = HostOn192168();
    // Saved must hand these two status ports back unchanged, which the first editor test checks.
    copy.statusPorts = {6516, 8565};
    return copy;
}

// Collects the last MAC octet of each valid entry in order, which with CopyOf's numbering is each
// survivor's original row, so {0, 2, 4} means rows 1 and 3 were removed.
std::vector<std::uint8_t> LastMacOctets(const DeviceList& devices) {
    std::vector<std::uint8_t> octets;
    for (const DeviceEntry& entry : devices.valid()) {
        octets.push_back(entry.macAddress[5]);
    }
    return octets;
}

// Warning and Error build whole expected Prompt values, so comparing with prompts.shown() checks
// text, caption, icon and buttons at once.
Prompt Warning(std::string text) {
    return {std::move(text), "Warning", PromptIcon::Warning, PromptButtons::Ok};
}
Prompt Error(std::string text) {
    return {std::move(text), "Error", PromptIcon::Stop, PromptButtons::Ok};
}

class DeviceListEditorTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // The editor's config path points into a temporary directory that is fresh for each test.
    DeviceListEditor editor{dir.path() / "ports.cfg"};
};

TEST_F(DeviceListEditorTest, SavingSelectsTheReceiverSelectedOnOpeningByItsMac) {
    struct Case {
        const char* what;
        std::uint32_t selectedOnOpening;
        std::function<void(DeviceList&)> edit;
        std::uint32_t expected;
    };
    // Four receivers with MAC endings 0..3 are loaded for every case. Selecting 2 and removing row
    // 0 leaves MAC ...-02 at index 1, so 1 is expected; appending a fifth entry with MAC ...-01
    // puts a duplicate at index 4, and the later one is chosen. Index 9 names no entry, so the
    // saved selection is 0, as it is when the selected receiver was removed.
    const Case cases[] = {
        {"unchanged", 2, [](DeviceList&) {}, 2},
        {"moved up by a removal", 2, [](DeviceList& d) { d.Remove(0); }, 1},
        {"removed", 2, [](DeviceList& d) { d.Remove(2); }, 0},
        {"listed twice: the last wins", 1,
         [](DeviceList& d) {
             d.Append({192, 168, 1, 200}, Mac(1), 6516);
         },
         4},
        {"selection beyond the table remembers nothing", 9, [](DeviceList&) {}, 0},
    };
    for (const Case& c : cases) {
        // Loading anew for each case makes every edit start from the same four receivers; the edit
        // works on the editor's own list through devices().
        editor.Load(CopyOf(4, c.selectedOnOpening));
        c.edit(editor.devices());
        const DeviceListCopy saved = editor.Saved();
        EXPECT_EQ(saved.selectedIndex, c.expected) << c.what;
        // Besides the recomputed selection, Saved must carry the edited list and the loaded hosts
        // and status ports as they were.
        EXPECT_EQ(saved.devices, editor.devices()) << c.what;
        EXPECT_EQ(saved.hosts, HostOn192168()) << c.what;
        EXPECT_EQ(saved.statusPorts, (std::vector<std::uint16_t>{6516, 8565})) << c.what;
    }
}

TEST_F(DeviceListEditorTest, LoadingStartsEveryStateUntested) {
    editor.Load(CopyOf(3));
    editor.SetState(1, DeviceState::Responding);
    // The Responding state set before this second Load must not survive it; every slot up to
    // kMaxDevices is checked, not only the three in use.
    editor.Load(CopyOf(3));
    for (std::size_t slot = 0; slot < kMaxDevices; ++slot) {
        EXPECT_EQ(editor.state(slot), DeviceState::Untested) << slot;
    }
}

TEST_F(DeviceListEditorTest, RemovingTakesExactlyTheSelectedRowsAndTheirStates) {
    editor.Load(CopyOf(5));
    const DeviceState states[] = {DeviceState::Responding, DeviceState::NoResponse,
                                  DeviceState::NoResponse, DeviceState::Untested,
                                  DeviceState::Responding};
    for (std::size_t i = 0; i < 5; ++i) {
        editor.SetState(i, states[i]);
    }
    // States move with their rows: after rows 1 and 3 go from five, slots 0..2 hold the states of
    // original rows 0, 2 and 4, and slots 3 and 4 fall back to Untested.
    const std::size_t rows[] = {1, 3};
    editor.RemoveDevices(rows);

    EXPECT_EQ(LastMacOctets(editor.devices()), (std::vector<std::uint8_t>{0, 2, 4}));
    EXPECT_EQ(editor.state(0), DeviceState::Responding);
    EXPECT_EQ(editor.state(1), DeviceState::NoResponse);
    EXPECT_EQ(editor.state(2), DeviceState::Responding);
    EXPECT_EQ(editor.state(3), DeviceState::Untested) << "freed slots are untested";
    EXPECT_EQ(editor.state(4), DeviceState::Untested);

    // Rows given out of order, twice, or beyond the list remove nothing else.
    const std::size_t messy[] = {2, 7, 0, 2};
    editor.RemoveDevices(messy);
    // Against the survivors {0, 2, 4}, rows 0 and 2 exist and 7 does not, and the repeated 2
    // counts once, so only MAC ...-02 from row 1 is left.
    EXPECT_EQ(LastMacOctets(editor.devices()), (std::vector<std::uint8_t>{2}));
}

TEST_F(DeviceListEditorTest, CheckTargetsAreTheSelectedRowsOrEveryReceiver) {
    editor.Load(CopyOf(3));
    EXPECT_EQ(editor.CheckTargets({}), (std::vector<std::size_t>{0, 1, 2}));
    // An empty selection targets every receiver; otherwise the selected rows come back sorted,
    // without row 5, which lies past the three entries.
    const std::size_t selected[] = {2, 0, 5};
    EXPECT_EQ(editor.CheckTargets(selected), (std::vector<std::size_t>{0, 2}));
    editor.Load(CopyOf(0));
    EXPECT_TRUE(editor.CheckTargets({}).empty()) << "an empty list asks nobody";
}

// Records what a check shows.
class RecordingCheckProgress : public StatusCheckProgress {
public:
    void Open() override { events.push_back("open"); }
    void SetProgress(int percent) override { events.push_back(std::to_string(percent)); }
    void SetCaption(const std::string& caption) override { events.push_back(caption); }
    void Close() override { events.push_back("close"); }
    // Calls are stored in order, with percentages as text, so a whole check compares as one
    // sequence.
    std::vector<std::string> events;
};

TEST_F(DeviceListEditorTest, ACheckStepsByWholeHundredthsAndNamesEachReceiver) {
    ScriptedPrompts prompts;
    DeviceListCopy copy = CopyOf(3);
    // Port 0 opens no socket, so each wait fails at once: nobody answers here.
    for (DeviceEntry& entry : copy.devices.entries) {
        entry.statusPort = 0;
    }
    editor.Load(copy);
    RecordingCheckProgress progress;
    editor.CheckDevices(editor.CheckTargets({}), progress);
    // Each of the three receivers adds 100/3, truncated to 33, so the bar reads 33, 66 and 99 and
    // ends short of 100; each receiver's caption comes before its step.
    EXPECT_EQ(progress.events,
              (std::vector<std::string>{"open", "Checking device 02-51-58-00-00-00", "33",
                                        "Checking device 02-51-58-00-00-01", "66",
                                        "Checking device 02-51-58-00-00-02", "99", "close"}));
    // Every target ends NoResponse, slot 3, which holds no receiver, stays Untested, and the
    // failed waits show no prompt.
    for (std::size_t slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(editor.state(slot), DeviceState::NoResponse) << slot;
    }
    EXPECT_EQ(editor.state(3), DeviceState::Untested);
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(DeviceListEditorTest, AManualDeviceMustBeNewAndOnTheHostNetwork) {
    struct Case {
        Ipv4Address address;
        bool withHosts;
        bool accepted;
    };
    const Case cases[] = {
        {{192, 168, 1, 101}, true, false},  // a listed receiver's
        {{192, 168, 1, 57}, true, false},   // the host's own
        {{10, 0, 0, 9}, true, false},       // on no host network
        {{192, 168, 1, 20}, false, false},  // no host address at all
        {{192, 168, 1, 20}, true, true},
    };
    for (const Case& c : cases) {
        DeviceListCopy copy = CopyOf(2);
        if (!c.withHosts) {
            copy.hosts = {};
        }
        editor.Load(copy);
        // Only an accepted address fills pendingDevice, with the entered address, MAC and port.
        EXPECT_EQ(editor.AcceptManualDevice(c.address, Mac(9), 8565).applied(), c.accepted)
            << FormatIpv4(c.address);
        if (c.accepted) {
            EXPECT_EQ(editor.pendingDevice().address, c.address);
            EXPECT_EQ(editor.pendingDevice().mac, Mac(9));
            EXPECT_EQ(editor.pendingDevice().port, 8565);
        }
    }
}

TEST(DeviceListTexts, TypeNamesCaptionsAndDefaults) {
    // Type 1 and kDetectedDeviceType both name Q58, while a type not known here is shown as its
    // decimal number.
    EXPECT_EQ(DeviceTypeName(1), "Q58");
    EXPECT_EQ(DeviceTypeName(kDetectedDeviceType), "Q58");
    EXPECT_EQ(DeviceTypeName(7), "7");
    EXPECT_EQ(CheckingDeviceCaption({0x02, 0x51, 0x58, 0xAB, 0x0C, 0xFF}),
              "Checking device 02-51-58-AB-0C-FF");

    struct Gateway {
        Ipv4Address address;
        Ipv4Address gateway;
    };
    // A receiver at .1 gets gateway .254 and one at .30 gets .1, so in both cases the gateway
    // differs from the receiver; the first three octets are kept.
    for (const Gateway& c : {Gateway{{192, 168, 1, 1}, {192, 168, 1, 254}},
                             Gateway{{192, 168, 1, 30}, {192, 168, 1, 1}}}) {
        const NetworkSettings settings = ResetToDefaultSettings(c.address, 8309);
        EXPECT_EQ(settings.defaultGateway, c.gateway) << FormatIpv4(c.address);
        EXPECT_EQ(settings.statusDestIp, (Ipv4Address{255, 255, 255, 255}));
        EXPECT_EQ(settings.subnetMask, (Ipv4Address{255, 255, 255, 0}));
        EXPECT_EQ(settings.destUdpPort, 9001);
        EXPECT_EQ(settings.receiverIp, c.address);
        // statusDestPort takes the port passed in, here 8309, while destUdpPort is 9001 for both
        // addresses.
        EXPECT_EQ(settings.statusDestPort, 8309);
        EXPECT_EQ(settings.code, 5);
        EXPECT_EQ(settings.options, 0);
    }
}

TEST(DeviceListTexts, TheDefaultsCheckIgnoresOnlyTheGatewaysLastOctet) {
    const Ipv4Address address{192, 168, 1, 30};
    const auto statusOf = [&](const std::function<void(NetworkSettings&)>& change) {
        NetworkSettings reported = ResetToDefaultSettings(address, 8309);
        change(reported);
        StatusDatagram datagram{};
        const NetworkSettingsCommand command = BuildNetworkSettingsCommand(reported);
        // The status carries the command's bytes 0..13 at 34..47, its options at 98 and the
        // network code at 99.
        std::copy_n(command.begin(), 14, datagram.begin() + 34);
        datagram[98] = reported.options;
        datagram[99] = reported.code;
        return StatusPacket::FromDatagram(datagram);
    };
    EXPECT_TRUE(StatusShowsDefaults(statusOf([](NetworkSettings&) {}), address));
    // A gateway differing only in its last octet, here 77, still counts as the defaults.
    EXPECT_TRUE(StatusShowsDefaults(statusOf([](NetworkSettings& s) { s.defaultGateway[3] = 77; }),
                                    address));
    // Each entry changes one other field, the gateway's third octet among them, and each must
    // fail; the index in the failure message names the entry.
    const std::function<void(NetworkSettings&)> wrong[] = {
        [](NetworkSettings& s) { s.defaultGateway[2] = 2; },
        [](NetworkSettings& s) {
            s.statusDestIp = {10, 0, 0, 1};
        },
        [](NetworkSettings& s) {
            s.subnetMask = {255, 255, 0, 0};
        },
        [](NetworkSettings& s) { s.destUdpPort = 5000; },
        [](NetworkSettings& s) { s.code = 1; },
        [](NetworkSettings& s) { s.options = kOptionIgmpFilter; },
    };
    for (std::size_t i = 0; i < std::size(wrong); ++i) {
        EXPECT_FALSE(StatusShowsDefaults(statusOf(wrong[i]), address)) << i;
    }
}

class DeviceListDialogTest : public ::testing::Test {
protected:
    // Reads a column's text from a top-level row; a row past topLevelItemCount gives a null item,
    // so tests assert the count first.
    QString Cell(int row, int column) {
        return dialog.deviceView().topLevelItem(row)->text(column);
    }
    // True if either row-only button is on, so a false result shows both are off.
    bool RowButtonsEnabled() {
        return dialog.button(DeviceListButton::Remove).isEnabled() ||
               dialog.button(DeviceListButton::ChangeAddress).isEnabled();
    }

    ScriptedPrompts prompts;
    test::TempDir dir;
    // Declared after prompts and dir, so both exist before the dialog is built and are destroyed
    // after it, members going in reverse order.
    DeviceListDialog dialog{dir.path() / "ports.cfg"};
};

TEST_F(DeviceListDialogTest, OpeningShowsEveryReceiverUntestedWithTheRowButtonsOff) {
    DeviceListCopy copy = CopyOf(2);
    // Only row 0 is set to type 1; row 1 keeps the type Append gave it, which must also show as
    // Q58.
    copy.devices.entries[0].deviceType = 1;
    dialog.Load(copy);
    EXPECT_EQ(dialog.windowTitle(), "Manage Device List");
    QTreeWidget& view = dialog.deviceView();
    ASSERT_EQ(view.topLevelItemCount(), 2);
    const QTreeWidgetItem* header = view.headerItem();
    const char* titles[] = {"Device", "IP Address", "Status Port", "Device Type"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(header->text(column), titles[column]);
        // Columns may be wider than kColumnWidths but not narrower.
        EXPECT_GE(view.columnWidth(column), DeviceListDialog::kColumnWidths[column]);
    }
    EXPECT_EQ(Cell(0, 0), "02-51-58-00-00-00");
    EXPECT_EQ(Cell(0, 1), "192.168.1.100");
    // The status port is shown in decimal and then hex: 8309 is 0x2075.
    EXPECT_EQ(Cell(0, 2), "8309 (0x2075)");
    EXPECT_EQ(Cell(0, 3), "Q58");
    EXPECT_EQ(Cell(1, 3), "Q58");
    // Image 2 of the state icons is the yellow one; each freshly loaded row's icon must match it
    // pixel for pixel at kDeviceStateIconSize.
    const QImage yellow = dialog.stateIcons().image(2)->toImage();
    for (int row = 0; row < 2; ++row) {
        const QIcon icon = view.topLevelItem(row)->icon(0);
        EXPECT_EQ(icon.pixmap(kDeviceStateIconSize).toImage(), yellow) << row;
    }
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);

    const char* texts[] = {"Auto-Detect Devices...",  "Add Device Manually...",
                           "Check Device Status",     "Change Device IP Address...",
                           "Remove Selected Devices", "Save and Exit",
                           "Exit without Saving"};
    // Buttons are reached by casting the index to DeviceListButton, in the order of texts from
    // Auto-Detect to Exit without Saving.
    for (std::size_t i = 0; i < kDeviceListButtonCount; ++i) {
        const QPushButton& button = dialog.button(static_cast<DeviceListButton>(i));
        EXPECT_EQ(button.text(), texts[i]);
    }
    EXPECT_FALSE(RowButtonsEnabled());
    // Selecting one row turns on Remove and Change Address; clearing the selection turns both off
    // again.
    dialog.SelectRows({1});
    EXPECT_TRUE(dialog.button(DeviceListButton::Remove).isEnabled());
    EXPECT_TRUE(dialog.button(DeviceListButton::ChangeAddress).isEnabled());
    dialog.SelectRows({});
    EXPECT_FALSE(RowButtonsEnabled());
}

TEST_F(DeviceListDialogTest, TheStateIconsAreRedGreenYellow) {
    const ImageList icons = DeviceStateImageList();
    ASSERT_EQ(icons.count(), 3);
    EXPECT_EQ(icons.imageSize(), QSize(32, 16));
    // Samples the middle pixel of the 32x16 image: red and green are told apart by one channel
    // exceeding twice the other, yellow by high red and green with low blue.
    const auto centre = [&](int index) { return icons.image(index)->toImage().pixelColor(16, 8); };
    EXPECT_GT(centre(0).red(), 2 * centre(0).green());
    EXPECT_GT(centre(1).green(), 2 * centre(1).red());
    EXPECT_GT(centre(2).red(), 150);
    EXPECT_GT(centre(2).green(), 150);
    EXPECT_LT(centre(2).blue(), 100);
    EXPECT_EQ(icons.image(0)->toImage().pixelColor(0, 0).alpha(), 0) << "transparent outside";
}

TEST_F(DeviceListDialogTest, RemovingSelectedRowsRedrawsAndSavingSelectsByMac) {
    // Receiver 1 is selected on opening, and rows 1 and 3 are removed, so that receiver is gone
    // when saving.
    dialog.Load(CopyOf(5, 1));
    dialog.SelectRows({1, 3});
    dialog.RemoveSelectedDevices();
    ASSERT_EQ(dialog.deviceView().topLevelItemCount(), 3);
    EXPECT_EQ(Cell(0, 0), "02-51-58-00-00-00");
    EXPECT_EQ(Cell(1, 0), "02-51-58-00-00-02");
    EXPECT_EQ(Cell(2, 0), "02-51-58-00-00-04");
    // After the removal no row remains selected, which leaves the row buttons off.
    EXPECT_FALSE(RowButtonsEnabled());
    dialog.SaveAndExit();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Saved().selectedIndex, 0u) << "the receiver selected on opening is gone";
    EXPECT_EQ(dialog.Saved().devices.count, 3u);
}

TEST_F(DeviceListDialogTest, ManualEntryRefusalShowsTheCombinedBoxAndSendsNothing) {
    dialog.Load(CopyOf(2));
    int runs = 0;
    const QObject* entryDialog = nullptr;
    // The runner takes the place of the modal loop: it checks the prefilled MAC, row 0's, types
    // MAC ...-09, tries two refused addresses with Confirm and then rejects the dialog.
    dialog.SetDialogRunner([&](QDialog& child) {
        ++runs;
        entryDialog = &child;
        auto& entry = dynamic_cast<ManualEntryDialog&>(child);
        EXPECT_EQ(entry.macField().text(), "02-51-58-00-00-00");
        entry.macField().setText("02-51-58-00-00-09");
        for (const Ipv4Address address :
             {Ipv4Address{192, 168, 1, 101}, Ipv4Address{10, 0, 0, 9}}) {
            entry.addressField().SetAddress(address);
            EXPECT_FALSE(entry.Confirm());
        }
        return int{QDialog::Rejected};
    });
    dialog.AddDeviceManually();
    EXPECT_EQ(runs, 1);
    // Both refusals, one for an address in use and one off the network, share this wording, which
    // names the MAC typed into the field.
    const std::string tail =
        ")\nis not on this network or is already in use.\n\nPlease select a new IP address";
    EXPECT_EQ(
        prompts.shown(),
        (std::vector<Prompt>{Warning("The IP address you wish to use for device 02-51-58-00-00-09 "
                                     "(192.168.1.101" +
                                     tail),
                             Warning("The IP address you wish to use for device 02-51-58-00-00-09 "
                                     "(10.0.0.9" +
                                     tail)}));
    for (const Prompt& prompt : prompts.shown()) {
        // owner is each prompt's parent, which must be the entry dialog itself.
        EXPECT_EQ(prompt.owner, entryDialog) << "over the entry dialog, never beneath it";
    }
    // Rejecting the entry dialog leaves the editor with its two receivers.
    EXPECT_EQ(dialog.editor().deviceCount(), 2u);
}

TEST_F(DeviceListDialogTest, EachRowSaysItsStateToAScreenReader) {
    const std::pair<DeviceState, const char*> states[] = {
        {DeviceState::Responding, "Answered"},
        {DeviceState::NoResponse, "Silent"},
        {DeviceState::Untested, "Not checked yet"},
    };
    for (const auto& [state, text] : states) {
        EXPECT_EQ(DeviceStateText(state), text);
    }
    dialog.Load(CopyOf(2));
    for (int row = 0; row < 2; ++row) {
        // Column 0's accessible description carries DeviceStateText, so freshly loaded rows read
        // Not checked yet.
        EXPECT_EQ(dialog.deviceView().topLevelItem(row)->data(0, Qt::AccessibleDescriptionRole),
                  "Not checked yet")
            << row;
    }
}

TEST_F(DeviceListDialogTest, ChangeIpRefusesBeforeSendingAndKeepsTheDialogOpen) {
    DeviceListCopy copy = CopyOf(3);
    // Row 2 gets a MAC not starting 02-51-58; its last attempt ends in Invalid MAC address, while
    // row 0's ends in Unable to initialize Q58.
    copy.devices.entries[2].macAddress = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    dialog.Load(copy);
    std::vector<std::pair<std::size_t, QString>> opened;
    const auto text = [](const char* mac, const char* current, const char* problem) {
        return std::string("The IP address you wish to use for device ") + mac + " (" + current +
               ")\n" + problem + "\n\nPlease select a new IP address";
    };
    dialog.SetDialogRunner([&](QDialog& child) {
        auto& init = dynamic_cast<InitializeReceiverDialog&>(child);
        EXPECT_EQ(init.windowTitle(), "Change Device IP Address");
        // Records the editor's selected index and the MAC the child shows, to prove rows are
        // worked one child dialog at a time.
        opened.emplace_back(dialog.editor().selectedIndex(), init.macField().text());
        // Its own address passes the in-use test; with no interface for the host's network
        // here, the neighbour entry cannot be made.
        for (const Ipv4Address address :
             {Ipv4Address{192, 168, 1, 101}, Ipv4Address{192, 168, 1, 57}, Ipv4Address{10, 0, 0, 9},
              *init.addressField().address()}) {
            init.addressField().SetAddress(address);
            EXPECT_FALSE(init.ChangeIp());
        }
        // No refusal may open the progress window, since each is meant to stop before anything is
        // sent.
        EXPECT_FALSE(init.progressWindow().isOpen());
        return int{QDialog::Rejected};
    });
    // Rows are given as {2, 0} but opened in ascending order, 0 then 2.
    dialog.SelectRows({2, 0});
    dialog.ChangeDeviceAddresses();

    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], (std::pair<std::size_t, QString>{0, "02-51-58-00-00-00"}));
    EXPECT_EQ(opened[1], (std::pair<std::size_t, QString>{2, "00-11-22-33-44-55"}));
    const char* inUse = "is already in use.";
    const char* offNetwork = "does not belong to this network.";
    EXPECT_EQ(prompts.shown(), (std::vector<Prompt>{
                                   Warning(text("02-51-58-00-00-00", "192.168.1.100", inUse)),
                                   Warning(text("02-51-58-00-00-00", "192.168.1.100", inUse)),
                                   Warning(text("02-51-58-00-00-00", "192.168.1.100", offNetwork)),
                                   Error("Unable to initialize Q58"),
                                   Warning(text("00-11-22-33-44-55", "192.168.1.102", inUse)),
                                   Warning(text("00-11-22-33-44-55", "192.168.1.102", inUse)),
                                   Warning(text("00-11-22-33-44-55", "192.168.1.102", offNetwork)),
                                   Error("Invalid MAC address"),
                               }));
    EXPECT_EQ(dialog.editor().devices(), copy.devices) << "nothing changed";
    EXPECT_FALSE(dialog.button(DeviceListButton::Remove).isEnabled());
}

TEST_F(DeviceListDialogTest, ExitWithoutSavingRejectsAndEscapeWaitsForAProcedure) {
    dialog.Load(CopyOf(1));
    dialog.SetDialogRunner([&](QDialog&) {
        // A close attempt while the manual entry runs is ignored.
        dialog.ExitWithoutSaving();
        EXPECT_EQ(dialog.result(), 0);
        return int{QDialog::Rejected};
    });
    // The result is reset to 0, so a close taken during the child dialog would show as Rejected.
    dialog.setResult(0);
    dialog.AddDeviceManually();
    // With no procedure running, the same call rejects the dialog.
    dialog.ExitWithoutSaving();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(DeviceListDialogTest, ClaimsTheTopWhenPaintedAndGivesItUpWhileAProcedureRuns) {
    dialog.Load(CopyOf(1));
    dialog.show();
    // processEvents lets the show take effect before the repaint, which is when the dialog claims
    // the top.
    QCoreApplication::processEvents();
    dialog.repaint();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(StaysOnTop(dialog));
    bool onTopDuringChild = true;
    dialog.SetDialogRunner([&](QDialog&) {
        dialog.repaint();
        onTopDuringChild = StaysOnTop(dialog);
        return int{QDialog::Rejected};
    });
    // Inside the child the dialog gives up the top even when repainted, and claims it again on the
    // next repaint after the child closes.
    dialog.AddDeviceManually();
    EXPECT_FALSE(onTopDuringChild) << "the child dialog and its boxes must be seen";
    dialog.repaint();
    EXPECT_TRUE(StaysOnTop(dialog));
    dialog.hide();
}

}  // namespace
}  // namespace q58
