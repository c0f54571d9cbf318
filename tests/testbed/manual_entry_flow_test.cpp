/*
 * Checks the manual-entry path of device detection on a four-host bed. One receiver reports to a
 * free port and three report to a port that another socket holds. Scripted prompt answers and
 * queued dialog attempts drive the fixture's detector through four manual-entry dialogs. The test
 * then checks the prompts in order, what every dialog offered, the final device list, the settings
 * each receiver stored and the neighbour table.
 */
#include <gtest/gtest.h>

#include "platform/udp_socket.h"
#include "testbed/detection_flow.h"

namespace q58::test {
namespace {

constexpr std::uint16_t kPort6516 = 6516;  // 0x1974
constexpr std::uint16_t kPort8309 = 8309;  // 0x2075
constexpr std::uint16_t kPort8565 = 8565;  // 0x2175
// Used as the status destination in every expected manual setting, so the entered receivers report
// to every host on their network rather than to one console address.
constexpr Ipv4Address kLimitedBroadcast{255, 255, 255, 255};
// A second network of the console host, whose .1 nobody holds.
constexpr Ipv4Address kSecondConsoleAddress{10, 58, 2, 2};

// Asked once after each dialog, including the one that is cancelled, so it appears four times in
// the expected prompts.
const Prompt kAnotherDevice = QuestionBox("Do you wish to enter another device?");

// The settings a receiver entered by hand must have taken.
NetworkSettings ManualSettings(const Ipv4Address& address, const Ipv4Address& gateway,
                               std::uint16_t port) {
    // Only the address, gateway and port vary between receivers; the mask, the command port 9001,
    // the code and the options are the same for each manual entry.
    return {.statusDestIp = kLimitedBroadcast,
            .subnetMask = {255, 255, 255, 0},
            .defaultGateway = gateway,
            .destUdpPort = 9001,
            .receiverIp = address,
            .statusDestPort = port,
            .code = kNetworkCommandCode,
            .options = 0};
}

using ManualEntryTest = DetectionFlowTest;

// Three receivers report to 8309, which another socket holds, so detection cannot hear them; a
// fourth is heard on 6516. Answering Yes to the busy-port question enters the three by hand, one
// dialog after another: the first after the dialog's own refusals, the second keeps reporting
// netCode 1, the third gets an address ending in 1. A last dialog is cancelled.
TEST_F(ManualEntryTest, ReceiversNobodyHeardAreAddedByHandOnlyWhenTheyConfirm) {
    BedHost onSecondNetwork = TestBed::DefaultHost(2);
    onSecondNetwork.address = {10, 58, 2, 30};
    ASSERT_TRUE(bed.Up({TestBed::DefaultHost(0), TestBed::DefaultHost(1), onSecondNetwork,
                        TestBed::DefaultHost(3)}))
        << bed.error();
    // Without this second console address, no host network would contain 10.58.2.x and the
    // gateway-rule entry would be refused as off-network.
    ASSERT_TRUE(bed.AddConsoleAddress(kSecondConsoleAddress, 24)) << bed.error();
    constexpr std::size_t confirming = 0, stuckOnNetCode1 = 1, gatewayRule = 2, heard = 3;
    ASSERT_TRUE(receivers.Start(confirming, StateFor(confirming, kPort8309)));
    ASSERT_TRUE(receivers.Start(stuckOnNetCode1, StateFor(stuckOnNetCode1, kPort8309),
                                [](sim::SimulatedReceiver& r) { r.faults().reportedNetCode = 1; }));
    ASSERT_TRUE(receivers.Start(gatewayRule, StateFor(gatewayRule, kPort8309)));
    ASSERT_TRUE(receivers.Start(heard, StateFor(heard, kPort6516)));
    const MacAddress& confirmingMac = bed.host(confirming).mac;
    const MacAddress& stuckMac = bed.host(stuckOnNetCode1).mac;
    const Ipv4Address confirmingAddress{10, 58, 1, 60};
    const Ipv4Address stuckAddress{10, 58, 1, 61};
    const Ipv4Address gatewayRuleAddress{10, 58, 2, 1};
    dialogs.manualEntries = {
        {{"02-AA-58-10-00-01", confirmingAddress, kPort6516},
         {FormatMac(confirmingMac), bed.host(heard).address, kPort6516},
         {FormatMac(confirmingMac), {10, 58, 3, 5}, kPort6516},
         {FormatMac(confirmingMac), confirmingAddress, kPort6516}},
        {{FormatMac(stuckMac), stuckAddress, kPort8565}},
        {{FormatMac(bed.host(gatewayRule).mac), gatewayRuleAddress, kPort6516}},
        {},
    };
    // Answers are consumed strictly in the order prompts appear, so this list must match the
    // expected prompt sequence below one for one.
    prompts.Script({PromptAnswer::Yes,                                         // busy port
                    PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::Ok,      // refusals
                    PromptAnswer::Yes,                                         // another
                    PromptAnswer::Ok,                                          // no confirmation
                    PromptAnswer::Yes, PromptAnswer::Yes, PromptAnswer::No});  // another

    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    UdpSocket otherApplication;
    // Holding 8309 here is what makes detection report it as busy and offer manual entry.
    ASSERT_TRUE(otherApplication.OpenBound(kPort8309));
    ASSERT_TRUE(detector.Start());
    ASSERT_TRUE(ListenUntilListed(1));
    ASSERT_TRUE(detector.Finish(false));

    EXPECT_EQ(prompts.shown(),
              (std::vector<Prompt>{
                  QuestionBox("The following status ports are being used by another "
                              "application:\n\n0x2075\n\nThere may be devices present using "
                              "these ports.\n\nDo you wish to add a device manually?"),
                  ErrorBox("The MAC address you wish to use (02-AA-58-10-00-01) is "
                           "invalid.\n\nPlease enter a new MAC address"),
                  InUseBox(confirmingMac, bed.host(heard).address),
                  OffNetworkBox(confirmingMac, {10, 58, 3, 5}),
                  kAnotherDevice,
                  UnableToCommunicateBox(stuckMac, stuckAddress),
                  kAnotherDevice,
                  kAnotherDevice,
                  kAnotherDevice,
              }));
    // Three dialogs come from the queued entries and a fourth from the final Yes; that last one
    // opens even though nothing is typed into it.
    ASSERT_EQ(dialogs.opened.size(), 4u);
    // 0x2075 (8309) is missing because the busy port is filtered out of the choices.
    const QStringList choices = {"0x1974", "0x2175", "0x2275", "0x2375", "0x2475",
                                 "0x3475", "0x4475", "0x4575", "0x4675"};
    for (const TypingDialogs::Opened& opened : dialogs.opened) {
        EXPECT_EQ(opened.title, "Enter Device Manually");
        EXPECT_EQ(opened.macText, "02-51-58-00-00-00");
        EXPECT_EQ(opened.preset, (Ipv4Address{10, 58, 1, 0}));
        EXPECT_EQ(opened.portChoices, choices) << "the busy port is no choice";
        // Adaptor #1 is the address added at the start, so the list reflects the console's
        // networks at the time the dialog opens.
        EXPECT_EQ(opened.networkInfo,
                  (QStringList{"Adaptor #0", " IP Address: 10.58.1.1",
                               " Subnet Mask: 255.255.255.0", " ", "Adaptor #1",
                               " IP Address: 10.58.2.2", " Subnet Mask: 255.255.255.0", " "}));
    }

    // Appended after what detection heard, with the chosen port; the unconfirmed one is not.
    EXPECT_EQ(Listed(), (std::vector<std::string>{
                            Entry(heard, kPort6516),
                            Entry(confirming, confirmingAddress, kPort6516),
                            Entry(gatewayRule, gatewayRuleAddress, kPort6516),
                        }));
    EXPECT_EQ(SettingsText(receivers.StateOf(confirming).network),
              SettingsText(ManualSettings(confirmingAddress, {10, 58, 1, 1}, kPort6516)));
    EXPECT_EQ(SettingsText(receivers.StateOf(gatewayRule).network),
              SettingsText(ManualSettings(gatewayRuleAddress, {10, 58, 2, 255}, kPort6516)));
    // It took the address and settings; only its report says otherwise.
    EXPECT_EQ(SettingsText(receivers.StateOf(stuckOnNetCode1).network),
              SettingsText(ManualSettings(stuckAddress, {10, 58, 1, 1}, kPort8565)));
    // The unconfirmed receiver really moved, even though it is left off the list.
    EXPECT_EQ(bed.AddressesOf(stuckOnNetCode1), std::vector<Ipv4Address>{stuckAddress});
    // Any static neighbour entries used to reach the new addresses must be gone once manual entry
    // finishes.
    EXPECT_TRUE(bed.PermanentNeighbours().empty());
}

}  // namespace
}  // namespace q58::test
