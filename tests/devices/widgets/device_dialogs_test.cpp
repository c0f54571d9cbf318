#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <functional>

#include "controls/ipv4_address_edit.h"
#include "devices/device_detector.h"
#include "devices/widgets/change_address_dialog.h"
#include "devices/widgets/manual_entry_dialog.h"
#include "devices/widgets/network_info_box.h"
#include "support/event_pump.h"
#include "support/host_fixtures.h"
#include "support/scripted_prompts.h"

namespace q58 {
namespace {

using test::HostOn192168;
using test::ScriptedPrompts;

// The MAC of the device already listed and of the device the change-address dialog edits.
const MacAddress kMac = {0x02, 0x51, 0x58, 0x12, 0xAB, 0xCD};

class DeviceDialogsTest : public ::testing::Test {
protected:
    // The dialogs read both the host addresses and the device list from this detector.
    DeviceDialogsTest() {
        detector.SetHostAddresses(HostOn192168());
        detector.devices().Append({192, 168, 1, 100}, kMac, 8309);
    }

    // Records every prompt raised while the fixture lives; Clear empties it between cases.
    ScriptedPrompts prompts;
    DeviceDetector detector;
};

// The expected form of an address refusal: title Warning, a warning icon and only an OK button.
Prompt Warning(std::string text) {
    return {std::move(text), "Warning", PromptIcon::Warning, PromptButtons::Ok};
}

TEST_F(DeviceDialogsTest, ChangeAddressDialogShowsTheReceiverAndPresetsTheHostNetwork) {
    ChangeAddressDialog dialog(detector, kMac, {192, 168, 1, 100});
    EXPECT_EQ(dialog.windowTitle(), "Change Device IP Address");
    EXPECT_EQ(dialog.macText(), "02-51-58-12-AB-CD");
    EXPECT_EQ(dialog.oldAddressText(), "192.168.1.100");
    EXPECT_EQ(dialog.newAddressField().address(), (Ipv4Address{192, 168, 1, 0}));
    EXPECT_EQ(dialog.networkInfo().lines(), (QStringList{"Adaptor #0", " IP Address: 192.168.1.57",
                                                         " Subnet Mask: 255.255.255.0", " "}));
}

TEST_F(DeviceDialogsTest, ChangeAddressDialogRefusesUsedAndForeignAddresses) {
    ChangeAddressDialog dialog(detector, kMac, {192, 168, 1, 100});
    struct Case {
        Ipv4Address address;
        const char* text;  // nullptr: accepted
    };
    // Each refusal shows exactly one warning naming the MAC and the attempted address. The in-use
    // check covers the host's own address and listed devices, and the network check uses the
    // host's mask.
    const Case cases[] = {
        // Its own old address counts as in use.
        {{192, 168, 1, 100},
         "The IP address you wish to use for device \n02-51-58-12-AB-CD (192.168.1.100) is "
         "already in use on the network.\n\nPlease select a new IP address"},
        {{192, 168, 1, 57},
         "The IP address you wish to use for device \n02-51-58-12-AB-CD (192.168.1.57) is "
         "already in use on the network.\n\nPlease select a new IP address"},
        {{10, 0, 0, 9},
         "The IP address you wish to use for device \n02-51-58-12-AB-CD (10.0.0.9) does not "
         "belong to your network.\n\nPlease select a new IP address"},
        {{192, 168, 1, 101}, nullptr},
    };
    for (const Case& c : cases) {
        prompts.Clear();
        dialog.newAddressField().SetAddress(c.address);
        EXPECT_EQ(dialog.Confirm(), c.text == nullptr) << FormatIpv4(c.address);
        if (c.text != nullptr) {
            ASSERT_EQ(prompts.shown().size(), 1u);
            EXPECT_EQ(prompts.shown()[0], Warning(c.text));
        } else {
            EXPECT_TRUE(prompts.shown().empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            // Acceptance stores the new address in the detector as pending.
            EXPECT_EQ(detector.pendingAddress(), c.address);
        }
    }
}

TEST_F(DeviceDialogsTest, ManualEntryDialogStartsWithThePrefixTheNetworkAndTheFirstPort) {
    ManualEntryDialog dialog;
    DetectorManualEntryTarget target(detector);
    // The first offered port, 8565, appears as 0x2175 and starts selected; the one host pair gives
    // the four information lines.
    dialog.Initialise(target, {8565, 9077}, HostOn192168());
    EXPECT_EQ(dialog.windowTitle(), "Enter Device Manually");
    // The MAC field starts with the fixed first three bytes and zeros in the last three.
    EXPECT_EQ(dialog.macField().text(), "02-51-58-00-00-00");
    EXPECT_EQ(dialog.addressField().address(), (Ipv4Address{192, 168, 1, 0}));
    ASSERT_EQ(dialog.portChoice().count(), 2);
    EXPECT_EQ(dialog.portChoice().itemText(0), "0x2175");
    EXPECT_EQ(dialog.portChoice().currentIndex(), 0);
    EXPECT_EQ(dialog.networkInfo().lines().size(), 4);
}

TEST_F(DeviceDialogsTest, ManualEntryDialogValidatesBeforeItRecordsTheDevice) {
    ManualEntryDialog dialog;
    DetectorManualEntryTarget target(detector);
    dialog.Initialise(target, {8565, 9077}, HostOn192168());
    struct Case {
        const char* mac;
        Ipv4Address address;
        Prompt expected;  // empty text: accepted
    };
    // MAC refusals use the Stop icon and an Error title. The first MAC differs in its first byte,
    // and the second lacks a digit. Address refusals reuse the change-address warnings.
    const Case cases[] = {
        {"00-51-58-00-00-01",
         {192, 168, 1, 30},
         {"The MAC address you wish to use (00-51-58-00-00-01) is invalid.\n\nPlease enter a "
          "new MAC address",
          "Error", PromptIcon::Stop, PromptButtons::Ok}},
        {"02-51-58-00-00-0",
         {192, 168, 1, 30},
         {"The MAC address you wish to use (02-51-58-00-00-0) is invalid.\n\nPlease enter a new "
          "MAC address",
          "Error", PromptIcon::Stop, PromptButtons::Ok}},
        {"02-51-58-00-00-01",
         {192, 168, 1, 57},
         Warning("The IP address you wish to use for device \n02-51-58-00-00-01 (192.168.1.57) "
                 "is already in use on the network.\n\nPlease select a new IP address")},
        {"02-51-58-00-00-01",
         {10, 0, 0, 9},
         Warning("The IP address you wish to use for device \n02-51-58-00-00-01 (10.0.0.9) does "
                 "not belong to your network.\n\nPlease select a new IP address")},
        {"02-51-58-00-00-01", {192, 168, 1, 30}, {}},
    };
    for (const Case& c : cases) {
        prompts.Clear();
        dialog.macField().setText(c.mac);
        dialog.addressField().SetAddress(c.address);
        // Index 1 selects the second offered port, 9077.
        dialog.portChoice().setCurrentIndex(1);
        const bool accepted = c.expected.text.empty();
        EXPECT_EQ(dialog.Confirm(), accepted) << c.mac << " " << FormatIpv4(c.address);
        if (!accepted) {
            ASSERT_EQ(prompts.shown().size(), 1u);
            EXPECT_EQ(prompts.shown()[0], c.expected);
        }
    }
    // The pending values are those of the final, accepted case.
    EXPECT_EQ(detector.pendingAddress(), (Ipv4Address{192, 168, 1, 30}));
    EXPECT_EQ(detector.pendingMac(), (MacAddress{0x02, 0x51, 0x58, 0, 0, 1}));
    EXPECT_EQ(detector.pendingPort(), 9077);
}

}  // namespace
}  // namespace q58

namespace q58 {
namespace {

// The boxes of the two dialogs' own checks belong to the dialog that asked.
TEST_F(DeviceDialogsTest, RefusalsAreShownOverTheDialog) {
    ChangeAddressDialog change(detector, kMac, {192, 168, 1, 100});
    change.newAddressField().SetAddress({192, 168, 1, 57});
    ManualEntryDialog manual;
    // The target is also given the manual dialog, and the expected owner of manual-entry refusals
    // is that dialog.
    DetectorManualEntryTarget target(detector, &manual);
    manual.Initialise(target, {8309}, HostOn192168());
    struct Case {
        const char* name;
        std::function<void()> confirm;
        QObject* owner;
    };
    const Case cases[] = {
        {"address in use", [&] { change.Confirm(); }, &change},
        {"invalid MAC",
         [&] {
             manual.macField().setText("00-11-22-33-44-55");
             manual.Confirm();
         },
         &manual},
        {"address off the network",
         [&] {
             // A valid MAC leaves the off-network address as the only fault.
             manual.macField().setText("02-51-58-00-00-09");
             manual.addressField().SetAddress({10, 0, 0, 9});
             manual.Confirm();
         },
         &manual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.Clear();
        c.confirm();
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].owner, c.owner);
    }
}

TEST_F(DeviceDialogsTest, TheNetworkInformationGroupIsReadByItsOwnName) {
    ManualEntryDialog manual;
    // The group is found among the dialog's children by its type.
    auto* group = manual.findChild<NetworkInfoBox*>();
    ASSERT_NE(group, nullptr);
    QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(group);
    ASSERT_NE(readable, nullptr);
    // Accessibility clients must read the group's name as Network Information.
    EXPECT_EQ(readable->text(QAccessible::Name), QStringLiteral("Network Information"));
}

TEST_F(DeviceDialogsTest, DialogsOfFixedSizeOfferNoMaximiseAndManualEntryKeepsOnTop) {
    ChangeAddressDialog change(detector, kMac, {192, 168, 1, 100});
    ManualEntryDialog manual;
    for (QDialog* dialog : {static_cast<QDialog*>(&change), static_cast<QDialog*>(&manual)}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        dialog->show();
        // After showing, minimum and maximum sizes are equal, so the user cannot resize the
        // dialog.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    }
    EXPECT_FALSE(change.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The stays-on-top flag appears only after events are processed, so events are pumped until it
    // is set or PumpEventsUntil gives up and returns false.
    EXPECT_TRUE(test::PumpEventsUntil([&] {
        return manual.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    })) << "painting claims the top";
    // Both dialogs are hidden before they go out of scope.
    change.hide();
    manual.hide();
}

}  // namespace
}  // namespace q58
