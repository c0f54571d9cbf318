#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "config/command_channel.h"
#include "testbed/detection_flow.h"

namespace q58::test {
namespace {

constexpr std::uint16_t kPort6516 = 6516;
constexpr std::uint16_t kPort8309 = 8309;
constexpr Ipv4Address kForeignAddress{10, 59, 0, 5};
constexpr Ipv4Address kSharedAddress{10, 58, 1, 20};
constexpr Ipv4Address kNewAddress{10, 58, 1, 77};

// A receiver on the console host's bridge but with an address of another network, which the
// console hears but cannot reach without a new address.
BedHost ForeignHost(std::size_t index) {
    BedHost host = TestBed::DefaultHost(index);
    host.address = kForeignAddress;
    host.prefixLength = 16;
    return host;
}

using AddressChangeTest = DetectionFlowTest;

// A receiver outside the host's network and a second receiver on another one's address: each is
// warned about and moved, by MAC, to the address typed into its dialog once the dialog accepts
// one. The receivers keep everything else they had.
TEST_F(AddressChangeTest, ForeignAndSharedAddressesAreWarnedAboutAndChangedByMac) {
    BedHost first = TestBed::DefaultHost(1);
    BedHost second = TestBed::DefaultHost(2);
    first.address = second.address = kSharedAddress;
    ASSERT_TRUE(bed.Up({ForeignHost(0), first, second})) << bed.error();
    constexpr std::size_t foreign = 0, owner = 1, sharer = 2;
    sim::ReceiverState foreignState = StateFor(foreign, kPort8309);
    foreignState.network.destUdpPort = 5000;
    foreignState.network.options = kOptionIgmpFilter | 0x01;
    sim::ReceiverState sharerState = StateFor(sharer, kPort8309);
    sharerState.network.destUdpPort = 6000;
    sharerState.network.options = 0x01;
    ASSERT_TRUE(StartSilent(foreign, foreignState));
    ASSERT_TRUE(StartSilent(owner, StateFor(owner, kPort6516)));
    ASSERT_TRUE(StartSilent(sharer, sharerState));
    const MacAddress& foreignMac = bed.host(foreign).mac;
    const MacAddress& sharerMac = bed.host(sharer).mac;
    const Ipv4Address sharerNewAddress{10, 58, 1, 78};
    dialogs.newAddresses = {
        // Its own old address, another receiver's, one off the network, then a usable one.
        {kForeignAddress, kSharedAddress, {10, 60, 0, 9}, kNewAddress},
        // The address the first change has just given away is taken now.
        {kNewAddress, sharerNewAddress},
    };

    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    ASSERT_TRUE(detector.Start());
    ASSERT_TRUE(Announce(foreign));
    ASSERT_TRUE(Announce(owner));
    ASSERT_TRUE(Announce(sharer));
    ASSERT_TRUE(detector.Finish(false));

    EXPECT_EQ(prompts.shown(), (std::vector<Prompt>{
                                   OffNetworkBox(foreignMac, kForeignAddress),
                                   InUseBox(foreignMac, kForeignAddress),
                                   InUseBox(foreignMac, kSharedAddress),
                                   OffNetworkBox(foreignMac, {10, 60, 0, 9}),
                                   InUseBox(sharerMac, kSharedAddress),
                                   InUseBox(sharerMac, kNewAddress),
                               }));
    ASSERT_EQ(dialogs.opened.size(), 2u);
    const QStringList hostInfo = {"Adaptor #0", " IP Address: 10.58.1.1",
                                  " Subnet Mask: 255.255.255.0", " "};
    EXPECT_EQ(dialogs.opened[0].title, "Change Device IP Address");
    EXPECT_EQ(dialogs.opened[0].macText.toStdString(), FormatMac(foreignMac));
    EXPECT_EQ(dialogs.opened[0].oldAddressText, "10.59.0.5");
    EXPECT_EQ(dialogs.opened[0].preset, (Ipv4Address{10, 58, 1, 0}));
    EXPECT_EQ(dialogs.opened[0].networkInfo, hostInfo);
    EXPECT_EQ(dialogs.opened[1].macText.toStdString(), FormatMac(sharerMac));
    EXPECT_EQ(dialogs.opened[1].oldAddressText, "10.58.1.20");

    EXPECT_EQ(Listed(), (std::vector<std::string>{Entry(foreign, kNewAddress, kPort8309),
                                                  Entry(owner, kPort6516),
                                                  Entry(sharer, sharerNewAddress, kPort8309)}));
    EXPECT_EQ(bed.AddressesOf(foreign), std::vector<Ipv4Address>{kNewAddress});
    EXPECT_EQ(bed.AddressesOf(owner), std::vector<Ipv4Address>{kSharedAddress});
    EXPECT_EQ(bed.AddressesOf(sharer), std::vector<Ipv4Address>{sharerNewAddress});
    // Only the address and the gateway under the receiver's own mask are new.
    EXPECT_EQ(SettingsText(receivers.StateOf(foreign).network),
              SettingsText({.statusDestIp = TestBed::kConsoleAddress,
                            .subnetMask = {255, 255, 0, 0},
                            .defaultGateway = {10, 58, 0, 1},
                            .destUdpPort = 5000,
                            .receiverIp = kNewAddress,
                            .statusDestPort = kPort8309,
                            .code = kNetworkCommandCode,
                            .options = kOptionIgmpFilter}));
    EXPECT_EQ(SettingsText(receivers.StateOf(sharer).network),
              SettingsText({.statusDestIp = TestBed::kConsoleAddress,
                            .subnetMask = {255, 255, 255, 0},
                            .defaultGateway = {10, 58, 1, 1},
                            .destUdpPort = 6000,
                            .receiverIp = sharerNewAddress,
                            .statusDestPort = kPort8309,
                            .code = kNetworkCommandCode,
                            .options = 0}));
    EXPECT_TRUE(bed.PermanentNeighbours().empty());
}

struct ChangeCase {
    const char* name;
    // What goes wrong at the receiver; nothing for the change that works.
    std::function<void(sim::SimulatedReceiver&)> fault;
    bool confirmed;
    // The receiver ends up on the new address.
    bool moved;
    std::uint64_t commands;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

const ChangeCase kChangeCases[] = {
    {"Confirmed", nullptr, true, true, 1},
    {"NoEcho", [](sim::SimulatedReceiver& r) { r.faults().swallowReplies = kExchangeAttempts; },
     false, false, kExchangeAttempts},
    {"EchoLostAfterTheReceiverMoved",
     [](sim::SimulatedReceiver& r) {
         r.faults().swallowReplies = kExchangeAttempts;
         r.faults().applySwallowed = true;
     },
     false, true, kExchangeAttempts},
    {"NetCodeStaysOne", [](sim::SimulatedReceiver& r) { r.faults().reportedNetCode = 1; }, false,
     true, 1},
    {"IgmpReportedFlipped", [](sim::SimulatedReceiver& r) { r.faults().flipIgmpReport = true; },
     false, true, 1},
    {"NoStatusAtTheNewAddress",
     [](sim::SimulatedReceiver& r) {
         r.SetLogSink([&r](const std::string& line) {
             if (line.starts_with("applied network settings")) {
                 r.StopStatus();
             }
         });
     },
     false, true, 1},
};

class AddressChangeOutcome : public DetectionFlowTest,
                             public ::testing::WithParamInterface<ChangeCase> {};

// Whatever happens after the dialog, the list holds the new address, a failure ends in the one
// error box, and the temporary neighbour entry is gone.
TEST_P(AddressChangeOutcome, EndsWithTheNewAddressListedAndNoNeighbourEntryLeft) {
    const ChangeCase& c = GetParam();
    ASSERT_TRUE(bed.Up({ForeignHost(0)})) << bed.error();
    sim::ReceiverState state = StateFor(0, kPort6516);
    state.network.options = kOptionIgmpFilter | 0x01;
    ASSERT_TRUE(StartSilent(0, state, c.fault));
    const MacAddress& mac = bed.host(0).mac;
    dialogs.newAddresses = {{kNewAddress}};

    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    ASSERT_TRUE(detector.Start());
    ASSERT_TRUE(Announce(0));
    ASSERT_TRUE(detector.Finish(false));

    std::vector<Prompt> expected = {OffNetworkBox(mac, kForeignAddress)};
    if (!c.confirmed) {
        expected.push_back(UnableToCommunicateBox(mac, kNewAddress));
    }
    EXPECT_EQ(prompts.shown(), expected);
    EXPECT_EQ(Listed(), std::vector<std::string>{Entry(0, kNewAddress, kPort6516)});
    EXPECT_EQ(bed.AddressesOf(0),
              std::vector<Ipv4Address>{c.moved ? kNewAddress : kForeignAddress});
    std::uint64_t commands = 0;
    receivers.With(0, [&](sim::SimulatedReceiver& r) { commands = r.commandsReceived(); });
    EXPECT_EQ(commands, c.commands);
    EXPECT_TRUE(bed.PermanentNeighbours().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, AddressChangeOutcome, ::testing::ValuesIn(kChangeCases),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace q58::test
