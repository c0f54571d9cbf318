/*
 * Checks the network and satellite configuration dialogs against a console state seeded with one
 * receiver, three status ports and one host address. It covers the defaults each dialog opens with
 * and the validation refusals that leave a dialog open behind a single warning box. It also covers
 * the LNB power box that enables the polarisation and band radio pairs, and a full satellite send
 * to a simulated receiver thread. Prompt responders stand in for message boxes, and the last test
 * runs both dialogs as console commands and checks that the device selector is rebuilt afterwards.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <string>
#include <vector>

#include "console/network_config_dialog.h"
#include "console/satellite_config_dialog.h"
#include "console_fixture.h"
#include "controls/ipv4_address_edit.h"
#include "controls/stay_on_top.h"
#include "q58sim/receiver_state.h"
#include "q58sim/receiver_thread.h"
#include "session/console_operations.h"
#include "support/event_pump.h"
#include "support/scripted_prompts.h"

namespace q58 {
namespace {

// The receiver is added on this port and it heads the status port list, so the network dialog
// shows it first as 0xB8CF.
constexpr std::uint16_t kPortA = 47311;
// Second in the status port list, so the dialog's port choice shows it at index 1 as 0x1964.
constexpr std::uint16_t kPortB = 0x1964;
constexpr Ipv4Address kReceiverAddress = {127, 0, 0, 51};
constexpr MacAddress kReceiverMac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x01};

// Records each box together with what the screen showed when it appeared.
class WatchingPrompts : public PromptResponder {
public:
    // `look` is called once for each box, at the moment it appears, to describe the screen behind
    // it.
    explicit WatchingPrompts(std::function<std::string()> look) : look_(std::move(look)) {}
    // Stores the box text and the screen description joined by " | ", then answers Ok, so every
    // box is accepted.
    PromptAnswer Answer(const Prompt& prompt) override {
        seen.push_back(prompt.text + " | " + look_());
        return PromptAnswer::Ok;
    }
    std::vector<std::string> seen;

private:
    std::function<std::string()> look_;
    // Members are built in declaration order, so the responder is installed only after `seen` and
    // `look_` exist and can be used by the first box.
    ScopedPromptResponder scope_{*this};
};

class ConfigurationDialogsTest : public ::testing::Test {
protected:
    ConfigurationDialogsTest() : console(state) {
        state.AddDevice(kReceiverAddress, kReceiverMac, kPortA);
        state.SetStatusPorts({kPortA, kPortB, 6516});
        HostAddressList hosts;
        hosts.addresses[0] = {192, 168, 1, 57};
        hosts.masks[0] = {255, 255, 255, 0};
        hosts.count = 1;
        state.SetHostAddresses(hosts);
        // Called after all the seeding so the selection it applies sees the device, ports and host
        // address just stored.
        console.ApplySelection();
    }

    // Declared before `console` because the console is built from it, and members are constructed
    // in declaration order.
    ConsoleState state;
    HeadlessConsole console;
};

// The port choice keeps the order given to SetStatusPorts and shows each port in hex: 47311
// becomes 0xB8CF and 6516 becomes 0x1974. The status destination and mask come from host address
// slot 0. The procedure host is the selected receiver's address.
TEST_F(ConfigurationDialogsTest, NetworkDialogOpensWithTheDefaultsAndThePortsInListOrder) {
    NetworkConfigDialog dialog(console);
    EXPECT_EQ(dialog.windowTitle(), "Network Configuration");
    ASSERT_EQ(dialog.statusPortChoice().count(), 3);
    EXPECT_EQ(dialog.statusPortChoice().itemText(0), "0xB8CF");
    EXPECT_EQ(dialog.statusPortChoice().itemText(1), "0x1964");
    EXPECT_EQ(dialog.statusPortChoice().itemText(2), "0x1974");
    EXPECT_EQ(dialog.statusPortChoice().currentIndex(), 0);
    EXPECT_TRUE(dialog.receiverIpField().isBlank());
    EXPECT_EQ(dialog.statusDestIpField().address(), (Ipv4Address{192, 168, 1, 57}));
    EXPECT_EQ(dialog.subnetMaskField().address(), (Ipv4Address{255, 255, 255, 0}));
    EXPECT_EQ(dialog.gatewayField().address(), (Ipv4Address{10, 10, 10, 1}));
    EXPECT_TRUE(dialog.igmpBox().isChecked());
    EXPECT_EQ(dialog.igmpBox().text(), "Enable IGMP Filtering");
    EXPECT_EQ(dialog.destUdpPort(), 9001);
    EXPECT_EQ(dialog.sendButton().text(), "Send");
    EXPECT_TRUE(dialog.sendButton().isDefault());
    EXPECT_EQ(dialog.procedure().host(), "127.0.0.51");
}

TEST_F(ConfigurationDialogsTest, NetworkDialogRefusesAndStaysOpenWithItsFields) {
    test::ScriptedPrompts prompts;
    NetworkConfigDialog dialog(console);
    dialog.show();
    dialog.receiverIpField().SetAddress({192, 168, 1, 20});
    dialog.gatewayField().SetAddress({192, 168, 2, 1});
    EXPECT_FALSE(dialog.Send());
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text, "Receiver and Default Gateway must be on same subnet");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.gatewayField().address(), (Ipv4Address{192, 168, 2, 1}));
    EXPECT_FALSE(dialog.progress().window().isOpen());
}

// While LNB power is off, all four radios are disabled. Checking it enables them, and clicking
// vertical and low unchecks their partners horizontal and high. Unchecking power disables them
// again, but fieldTexts still reports the vertical and low choices made while they were enabled.
TEST_F(ConfigurationDialogsTest, SatelliteDialogLnbPowerEnablesTheRadioPairsWhichKeepTheirStates) {
    SatelliteConfigDialog dialog(state);
    EXPECT_EQ(dialog.windowTitle(), "Satellite Configuration");
    EXPECT_EQ(dialog.symbolRateField().text(), "1");
    EXPECT_EQ(dialog.frequencyField().text(), "950");
    EXPECT_FALSE(dialog.lnbPowerBox().isChecked());
    EXPECT_TRUE(dialog.horizontalButton().isChecked());
    EXPECT_TRUE(dialog.highButton().isChecked());
    QRadioButton* radios[] = {&dialog.horizontalButton(), &dialog.verticalButton(),
                              &dialog.highButton(), &dialog.lowButton()};
    for (const QRadioButton* radio : radios) {
        EXPECT_FALSE(radio->isEnabled()) << radio->text().toStdString();
    }

    dialog.show();
    dialog.lnbPowerBox().click();
    for (const QRadioButton* radio : radios) {
        EXPECT_TRUE(radio->isEnabled()) << radio->text().toStdString();
    }
    dialog.verticalButton().click();
    dialog.lowButton().click();
    EXPECT_FALSE(dialog.horizontalButton().isChecked()) << "partners uncheck";
    EXPECT_FALSE(dialog.highButton().isChecked());

    dialog.lnbPowerBox().click();
    for (const QRadioButton* radio : radios) {
        EXPECT_FALSE(radio->isEnabled()) << radio->text().toStdString();
    }
    const SatelliteFieldTexts texts = dialog.fieldTexts();
    EXPECT_FALSE(texts.lnbPower);
    EXPECT_FALSE(texts.horizontal) << "a disabled button keeps and sends its state";
    EXPECT_FALSE(texts.highBand);
}

// The recorded rf of 27500 and 8000 shows as "27.5" and "800". Only the power and horizontal flags
// are set, so the band shows low and is enabled. 800 lies below 950, so Send refuses with the
// range warning and opens no progress window.
TEST_F(ConfigurationDialogsTest, SatelliteDialogOpensARecordedOutOfBandFrequencyThenRefusesIt) {
    state.appliedSettings().record.rf = {27500, 8000, kLnbPowerOn | kLnbHorizontal};
    state.appliedSettings().defaultLoaded = true;
    test::ScriptedPrompts prompts;
    SatelliteConfigDialog dialog(state);
    EXPECT_EQ(dialog.symbolRateField().text(), "27.5");
    EXPECT_EQ(dialog.frequencyField().text(), "800");
    EXPECT_TRUE(dialog.lnbPowerBox().isChecked());
    EXPECT_TRUE(dialog.horizontalButton().isChecked());
    EXPECT_TRUE(dialog.lowButton().isChecked());
    EXPECT_TRUE(dialog.lowButton().isEnabled());
    EXPECT_FALSE(dialog.Send());
    EXPECT_EQ(prompts.shown(),
              (std::vector<Prompt>{{"Please enter a number between 950 and 2150.", "Warning",
                                    PromptIcon::Warning, PromptButtons::Ok}}));
    EXPECT_FALSE(dialog.progress().window().isOpen());
}

// The dialog holds the top while the user works in it and gives it up for the progress window,
// which stays above it while the outcome shows, also when the box repaints the dialog;
// afterwards the dialog is still open and claims the top again.
TEST_F(ConfigurationDialogsTest, SatelliteDialogGivesUpTheTopForTheProgressAndStaysOpen) {
    sim::ReceiverState receiverState;
    receiverState.address() = kReceiverAddress;
    receiverState.mac = kReceiverMac;
    receiverState.network.statusDestIp = {127, 0, 0, 1};
    receiverState.network.statusDestPort = kPortA;
    sim::ReceiverThread receiver(receiverState,
                                 [](sim::SimulatedReceiver& r) { r.SetStatusPeriod(50); });
    ASSERT_TRUE(receiver.started());
    console.BindStatusPort(kPortA);

    SatelliteConfigDialog dialog(state);
    // Repaints the dialog first so that a paint cannot take the top back while the box is up, then
    // reports the top state and whether the progress window is visible.
    WatchingPrompts prompts([&] {
        // A real box runs an event loop that repaints the dialog under it.
        dialog.repaint();
        return std::string(StaysOnTop(dialog) ? "on top" : "not on top") +
               (dialog.progress().window().isVisible() ? ", progress shown" : "");
    });
    dialog.show();
    // The dialog claims the top only when it first paints, so events are pumped until that happens
    // before typing.
    EXPECT_TRUE(test::PumpEventsUntil([&] { return StaysOnTop(dialog); }))
        << "the first paint claims the top";
    // 27.5 and 1234.5 both lie inside the accepted ranges, so the click goes through to the
    // receiver and ends in the success box.
    dialog.symbolRateField().setText("27.5");
    dialog.frequencyField().setText("1234.5");
    dialog.sendButton().click();

    EXPECT_EQ(prompts.seen,
              std::vector<std::string>{"New configuration successfully applied | not on top, "
                                       "progress shown"});
    EXPECT_FALSE(dialog.progress().window().isOpen());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(state.appliedSettings().rfApplied);
    // update only schedules a paint, so events are pumped until the repaint has reclaimed the top.
    dialog.update();
    EXPECT_TRUE(test::PumpEventsUntil([&] { return StaysOnTop(dialog); }));
}

// Uses the shared fixture, whose console runs on a temporary directory with quiet prompts.
class ConsoleCommandsTest : public ::testing::Test, public test::ConsoleFixture {};

TEST_F(ConsoleCommandsTest, NetworkAndSatelliteCommandsOpenTheirDialogsModally) {
    console.state().AddDevice(kReceiverAddress, kReceiverMac, kPortA);
    console.RebuildDeviceSelector();
    std::vector<std::string> titles;
    test::ModalCloser closer([&](QWidget* modal) {
        titles.push_back(modal->windowTitle().toStdString());
        // As a network change that the receiver echoed leaves the entry.
        console.state().MoveSelectedReceiver({127, 0, 0, 52}, kPortA);
    });
    EXPECT_TRUE(console.RunCommand(ConsoleCommand::NetworkConfiguration));
    EXPECT_EQ(console.deviceSelector()->currentText(), "02-51-58-00-00-01  (127.0.0.52)")
        << "the selector is rebuilt after the dialog, whatever its outcome";
    EXPECT_EQ(console.state().receiverStatus().receiverIpText(), "127.0.0.52");
    EXPECT_TRUE(console.RunCommand(ConsoleCommand::SatelliteConfiguration));
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Network Configuration", "Satellite Configuration"}));
}

}  // namespace
}  // namespace q58
