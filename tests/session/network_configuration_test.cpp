/*
 * Tests the network settings procedure against a simulated receiver on loopback. It covers which
 * source fills the form when it opens, how the fields become the command bytes, and the order in
 * which bad fields are refused before anything is sent. The fixture tests run NetworkConfiguration
 * on a HeadlessConsole whose state lists two receivers and listens on port A. Meanwhile prompts
 * records each box, progress records each step, and the simulator counts commands. A confirmed
 * change moves the device entry, the status port and the procedure's host; an echoed but
 * unconfirmed one moves them too but leaves networkApplied false.
 */
#include "session/network_configuration.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/command_channel.h"
#include "formats/address_text.h"
#include "q58sim/receiver_state.h"
#include "q58sim/receiver_thread.h"
#include "session/console_operations.h"
#include "session/console_state.h"
#include "support/event_pump.h"
#include "support/recording_progress.h"
#include "support/scripted_prompts.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;
using sim::ReceiverThread;
using test::RecordingProgress;
using test::ScriptedPrompts;

// The console lists both ports in this order, so statusPortIndex 0 is A and 1 is B; the receiver
// starts reporting to A.
constexpr std::uint16_t kPortA = 47301;
constexpr std::uint16_t kPortB = 47302;
constexpr Ipv4Address kLoopbackHost = {127, 0, 0, 1};
constexpr Ipv4Address kLoopbackMask = {255, 0, 0, 0};
constexpr Ipv4Address kReceiverAddress = {127, 0, 0, 51};
// The second listed receiver has no simulator behind it, so its address is one already in use.
constexpr Ipv4Address kOtherReceiver = {127, 0, 0, 60};
constexpr Ipv4Address kNewAddress = {127, 0, 0, 52};
constexpr MacAddress kReceiverMac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x01};
constexpr MacAddress kOtherMac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x02};

// In the cases below, a bad port or address shows a warning, while a port clash, a gateway off the
// subnet and a failed apply show an error.
Prompt Warning(const std::string& text) {
    return {text, "Warning", PromptIcon::Warning, PromptButtons::Ok};
}
Prompt Error(const std::string& text) {
    return {text, "Error", PromptIcon::Stop, PromptButtons::Ok};
}
Prompt Success() {
    return {kConfigurationAppliedText, "Success", PromptIcon::Information, PromptButtons::Ok};
}

// Options of 0x01 set bit zero, which the command keeps whatever the IGMP field says.
sim::ReceiverState ReceiverReportingTo(std::uint16_t port) {
    sim::ReceiverState state;
    state.mac = kReceiverMac;
    state.address() = kReceiverAddress;
    state.network.statusDestIp = kLoopbackHost;
    state.network.statusDestPort = port;
    state.network.subnetMask = kLoopbackMask;
    state.network.defaultGateway = {127, 0, 0, 1};
    state.network.destUdpPort = 5000;
    state.network.options = 0x01;
    return state;
}

// Loopback is outside every network the host reports, so these consoles count 127.0.0.1/8 as
// one of the host's networks; the address rule then treats loopback receivers like any other.
void ListReceivers(ConsoleState& state) {
    state.AddDevice(kReceiverAddress, kReceiverMac, kPortA);
    state.AddDevice(kOtherReceiver, kOtherMac, kPortA);
    // Entry 0, the simulated receiver, is the selected one.
    state.SetSelectedIndex(0);
    HostAddressList hosts;
    hosts.addresses[0] = kLoopbackHost;
    hosts.masks[0] = kLoopbackMask;
    hosts.count = 1;
    state.SetHostAddresses(hosts);
    state.SetStatusPorts({kPortA, kPortB});
}

// The fields a user sends to move the receiver to kNewAddress, reporting to port B.
NetworkFields MoveToNewAddress() {
    // statusPortIndex 1 picks port B; the destination port of 5000 matches the receiver's current
    // one.
    NetworkFields fields;
    fields.receiverIp = kNewAddress;
    fields.subnetMask = kLoopbackMask;
    fields.defaultGateway = {127, 0, 0, 1};
    fields.statusDestIp = kLoopbackHost;
    fields.destUdpPort = 5000;
    fields.statusPortIndex = 1;
    fields.igmpFilter = true;
    return fields;
}

// Sources in order: fresh status, then the record if it came from Default.Q58 or a confirmed
// change, then fixed defaults.
TEST(NetworkFieldsOnOpening, TakeTheFirstSourceThatApplies) {
    sim::ReceiverState reported = ReceiverReportingTo(kPortB);
    reported.network.statusDestIp = {127, 0, 0, 9};
    reported.network.subnetMask = {255, 255, 0, 0};
    reported.network.defaultGateway = {127, 0, 0, 254};
    reported.network.destUdpPort = 7000;
    // The IGMP bit is set here, so fromStatus has igmpFilter true.
    reported.network.options = kOptionIgmpFilter | 0x01;
    NetworkSettings recorded{.statusDestIp = {10, 0, 0, 9},
                             .subnetMask = {255, 255, 255, 0},
                             .defaultGateway = {10, 0, 0, 1},
                             .destUdpPort = 6000,
                             .receiverIp = {10, 0, 0, 50},
                             .statusDestPort = kPortB,
                             .code = kNetworkCommandCode,
                             .options = 0};
    const NetworkFields fromStatus{.receiverIp = kReceiverAddress,
                                   .subnetMask = {255, 255, 0, 0},
                                   .defaultGateway = {127, 0, 0, 254},
                                   .statusDestIp = {127, 0, 0, 9},
                                   .destUdpPort = 7000,
                                   .statusPortIndex = 0,  // the entry's own port
                                   .igmpFilter = true};
    // The record's port B is index 1 in the console's list, hence statusPortIndex 1; its options
    // of 0 give igmpFilter false.
    const NetworkFields fromRecord{.receiverIp = Ipv4Address{10, 0, 0, 50},
                                   .subnetMask = {255, 255, 255, 0},
                                   .defaultGateway = {10, 0, 0, 1},
                                   .statusDestIp = {10, 0, 0, 9},
                                   .destUdpPort = 6000,
                                   .statusPortIndex = 1,
                                   .igmpFilter = false};
    // With nothing known there is no receiver address, and the other fields take fixed values.
    const NetworkFields defaults{.receiverIp = std::nullopt,
                                 .subnetMask = {255, 255, 255, 0},
                                 .defaultGateway = {10, 10, 10, 1},
                                 .statusDestIp = kLoopbackHost,
                                 .destUdpPort = 9001,
                                 .statusPortIndex = 0,
                                 .igmpFilter = true};
    struct Case {
        const char* what;
        bool freshStatus;
        bool defaultLoaded;
        bool networkApplied;
        std::uint16_t recordedPort;
        NetworkFields expected;
    };
    // Port 1234 is not listed, so the same record opens on index 0.
    NetworkFields recordOnUnlistedPort = fromRecord;
    recordOnUnlistedPort.statusPortIndex = 0;
    const Case cases[] = {
        {"a fresh status ignores the record", true, true, true, kPortB, fromStatus},
        {"the record of Default.Q58", false, true, false, kPortB, fromRecord},
        {"the record of a confirmed change", false, false, true, kPortB, fromRecord},
        {"a recorded port not in the list opens on the first", false, true, false, 1234,
         recordOnUnlistedPort},
        {"nothing known", false, false, false, kPortB, defaults},
    };
    for (const Case& c : cases) {
        ConsoleState state;
        ListReceivers(state);
        // Only the first case has status; the rest depend on the record flags alone.
        if (c.freshStatus) {
            ASSERT_TRUE(state.receiverStatus().StoreStatus(sim::BuildStatusDatagram(reported)));
        }
        // recorded is shared across cases, so its port is set anew each time.
        recorded.statusDestPort = c.recordedPort;
        state.appliedSettings().record.network = recorded;
        state.appliedSettings().defaultLoaded = c.defaultLoaded;
        state.appliedSettings().networkApplied = c.networkApplied;
        EXPECT_EQ(NetworkFieldsOnOpening(state), c.expected) << c.what;
    }
}

TEST(NetworkSettingsFromFields, KeepsBitZeroOfTheOptionsInBothIgmpStates) {
    NetworkFields fields = MoveToNewAddress();
    EXPECT_EQ(BuildNetworkSettingsCommand(NetworkSettingsFromFields(fields, 0x1974)),
              (NetworkSettingsCommand{127, 0,    0,    1,   255, 0, 0,  0,    127,  0, 0,
                                      1,   0x13, 0x88, 127, 0,   0, 52, 0x19, 0x74, 5, 5}));
    fields.igmpFilter = false;
    // With IGMP off only bit zero is left, giving 1.
    EXPECT_EQ(NetworkSettingsFromFields(fields, kPortA).options, 1);
}

class NetworkConfigurationTest : public ::testing::Test {
protected:
    // The console selects entry 0 and binds port A before any test body runs.
    NetworkConfigurationTest() : console(state) {
        ListReceivers(state);
        console.ApplySelection();
        console.BindStatusPort(kPortA);
    }

    void SetUp() override {
        ASSERT_TRUE(receiver.started());
        receiver.With([](sim::SimulatedReceiver& r) { r.SetStatusPeriod(50); });
    }

    // Lets the status socket take what the receiver sends, as the console's event loop does.
    bool HearFrom(const Ipv4Address& address) {
        // True once the status record is current and its address text matches, showing that status
        // comes from that address.
        return test::PumpEventsUntil([&] {
            return state.receiverStatus().IsCurrent() &&
                   state.receiverStatus().receiverIpText() == FormatIpv4(address);
        });
    }

    ScriptedPrompts prompts;
    ConsoleState state;
    HeadlessConsole console;
    ReceiverThread receiver{ReceiverReportingTo(kPortA)};
    RecordingProgress progress;
};

// Each refusal comes before anything is sent, in the order the fields are checked: where
// several fields are wrong, only the first one's box shows.
TEST_F(NetworkConfigurationTest, RefusesFieldsInOrderBeforeSending) {
    const std::string destPortRange = "Please enter an integer between 1 and 65535.";
    // The refusal text names the device by its MAC and current address.
    const std::string unavailable = AddressUnavailableText(kReceiverMac, kReceiverAddress);
    EXPECT_EQ(unavailable,
              "The IP address you wish to use for device 02-51-58-00-00-01 (127.0.0.51)\nis not "
              "on this network or is already in use.\n\nPlease select a new IP address");
    struct Case {
        const char* what;
        std::function<void(NetworkFields&)> change;
        Prompt box;
    };
    // The cases show the order of checks: destination port range, then a usable receiver address,
    // then the status port clash, then the gateway's subnet; 65536 is one past the 16-bit range
    // and is refused like 0.
    const Case cases[] = {
        {"destination port 0", [](NetworkFields& f) { f.destUdpPort = 0; }, Warning(destPortRange)},
        {"destination port 65536, more than 16 bits",
         [](NetworkFields& f) { f.destUdpPort = 65536; }, Warning(destPortRange)},
        {"destination port out of range before an unusable address",
         [](NetworkFields& f) {
             // Both port and address are wrong, and only the port box shows.
             f.destUdpPort = 0;
             f.receiverIp = kOtherReceiver;
         },
         Warning(destPortRange)},
        {"another listed receiver's address",
         [](NetworkFields& f) { f.receiverIp = kOtherReceiver; }, Warning(unavailable)},
        {"the host's own address", [](NetworkFields& f) { f.receiverIp = kLoopbackHost; },
         Warning(unavailable)},
        {"outside the host's networks",
         [](NetworkFields& f) {
             f.receiverIp = {10, 1, 2, 3};
         },
         Warning(unavailable)},
        {"a blank address", [](NetworkFields& f) { f.receiverIp.reset(); }, Warning(unavailable)},
        {"an unusable address before a port clash",
         [](NetworkFields& f) {
             // An address in use outranks the port clash that follows.
             f.receiverIp = kOtherReceiver;
             f.destUdpPort = kPortB;
         },
         Warning(unavailable)},
        {"status port equal to the destination port",
         [](NetworkFields& f) { f.destUdpPort = kPortB; }, Error(kStatusPortClashText)},
        {"a port clash before a gateway off the subnet",
         [](NetworkFields& f) {
             // Port B is the status port chosen by index 1, so a destination port of B clashes,
             // and that box shows before the gateway's.
             f.destUdpPort = kPortB;
             f.defaultGateway = {128, 0, 0, 1};
         },
         Error(kStatusPortClashText)},
        {"gateway off the receiver's subnet",
         [](NetworkFields& f) {
             f.defaultGateway = {128, 0, 0, 1};
         },
         Error(kGatewaySubnetText)},
    };
    // A fresh procedure and cleared prompts for each case, so each case shows exactly one box.
    for (const Case& c : cases) {
        NetworkFields fields = MoveToNewAddress();
        c.change(fields);
        prompts.Clear();
        NetworkConfiguration procedure(console);
        EXPECT_FALSE(procedure.Send(fields, progress)) << c.what;
        EXPECT_EQ(prompts.shown(), std::vector<Prompt>{c.box}) << c.what;
    }
    // Across all cases nothing was sent: no progress step, no command at the simulator, and no
    // applied flag.
    EXPECT_TRUE(progress.steps.empty());
    EXPECT_EQ(receiver.commandsReceived(), 0u);
    EXPECT_FALSE(state.appliedSettings().networkApplied);
}

TEST_F(NetworkConfigurationTest, ConfirmedChangeFollowsTheReceiverToItsNewAddressAndPort) {
    // The test waits for status from the receiver first; the procedure's host is the selected
    // entry's address.
    ASSERT_TRUE(HearFrom(kReceiverAddress));
    const SettingsRecord before = state.appliedSettings().record;
    NetworkConfiguration procedure(console);
    EXPECT_EQ(procedure.host(), "127.0.0.51");

    EXPECT_TRUE(procedure.Send(MoveToNewAddress(), progress));

    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{Success()});
    EXPECT_EQ(progress.steps, (std::vector<std::string>{"open", "20", "40", "close"}));
    // The simulator must now hold exactly the block built from the fields, with port B as the
    // status port.
    const NetworkSettings sent = NetworkSettingsFromFields(MoveToNewAddress(), kPortB);
    EXPECT_EQ(receiver.state().network, sent);
    const DeviceEntry& entry = state.devices().entries[0];
    EXPECT_EQ(entry.ipAddress, kNewAddress);
    EXPECT_EQ(entry.statusPort, kPortB);
    EXPECT_EQ(state.receiverStatus().statusPort(), kPortB);
    EXPECT_EQ(procedure.host(), "127.0.0.52");
    // The record keeps the sent block with the options cut to the IGMP bit, and nothing else.
    EXPECT_TRUE(state.appliedSettings().networkApplied);
    // The record keeps options of kOptionIgmpFilter alone, so bit zero, sent as part of 5, is
    // dropped.
    NetworkSettings kept = sent;
    kept.options = kOptionIgmpFilter;
    EXPECT_EQ(state.appliedSettings().record.network, kept);
    EXPECT_EQ(state.appliedSettings().record.rf, before.rf);
    EXPECT_EQ(state.appliedSettings().record.pidTable, before.pidTable);

    // Live status goes on, from the new address on the new port.
    state.receiverStatus().ClearNewStatus();
    // Pumping until a new datagram arrives shows that the status socket, now on port B, hears the
    // moved receiver.
    EXPECT_TRUE(test::PumpEventsUntil([&] { return state.receiverStatus().newStatus(); }));
    EXPECT_EQ(state.receiverStatus().receiverIpText(), "127.0.0.52");
    EXPECT_NE(state.receiverStatus().packet().netFlags() & kNetIgmpFilter, 0);
}

// The receiver echoes the command, so the console follows it whatever the confirmation says.
TEST_F(NetworkConfigurationTest, EchoedButNotReportedAsSentFails) {
    struct Case {
        const char* what;
        std::function<void(sim::SimulatedReceiver&)> fault;
    };
    const Case cases[] = {
        {"IGMP reported the other way",
         [](sim::SimulatedReceiver& r) { r.faults().flipIgmpReport = true; }},
        {"network code not 5", [](sim::SimulatedReceiver& r) { r.faults().reportedNetCode = 1; }},
        {"no status after the change", [](sim::SimulatedReceiver& r) { r.StopStatus(); }},
    };
    for (const Case& c : cases) {
        // Each case starts the simulator from its first state with faults cleared and status
        // flowing, then adds its own fault.
        receiver.With([&](sim::SimulatedReceiver& r) {
            r.SetState(ReceiverReportingTo(kPortA));
            r.faults() = {};
            r.ResumeStatus();
            c.fault(r);
        });
        // The previous case left the console at the new address and port B; this points it back at
        // the receiver's first place.
        FollowSelectedReceiver(console, kReceiverAddress, kPortA);
        prompts.Clear();
        progress.steps.clear();
        NetworkConfiguration procedure(console);
        EXPECT_FALSE(procedure.Send(MoveToNewAddress(), progress)) << c.what;
        EXPECT_EQ(prompts.shown(), std::vector<Prompt>{Error(kNetworkApplyFailedText)}) << c.what;
        EXPECT_EQ(progress.steps.front(), "open") << c.what;
        EXPECT_EQ(progress.steps.back(), "close") << c.what;
        // The command was echoed, so the entry and status port follow the receiver, but
        // networkApplied stays false.
        EXPECT_EQ(state.devices().entries[0].ipAddress, kNewAddress) << c.what;
        EXPECT_EQ(state.receiverStatus().statusPort(), kPortB) << c.what;
        EXPECT_FALSE(state.appliedSettings().networkApplied) << c.what;
    }
}

// A receiver on another network than its gateway under a /24 mask, but not under /16: the wider
// mask passes every check and the command goes out, to a receiver that never answers.
TEST_F(NetworkConfigurationTest, GatewayRuleFollowsTheMaskAndAnUnansweredSendFailsAfterFourTries) {
    HostAddressList hosts = state.hostAddresses();
    hosts.addresses[1] = {192, 168, 1, 57};
    hosts.masks[1] = {255, 255, 255, 0};
    hosts.count = 2;
    state.SetHostAddresses(hosts);
    NetworkFields fields = MoveToNewAddress();
    fields.receiverIp = Ipv4Address{192, 168, 1, 20};
    fields.defaultGateway = {192, 168, 2, 1};
    fields.subnetMask = {255, 255, 255, 0};
    NetworkConfiguration procedure(console);
    EXPECT_FALSE(procedure.Send(fields, progress));
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{Error(kGatewaySubnetText)});
    EXPECT_EQ(receiver.commandsReceived(), 0u);

    // Every attempt's reply is swallowed, so the exchange runs all kExchangeAttempts tries.
    receiver.SetFaults([](sim::ReceiverFaults& f) { f.swallowReplies = kExchangeAttempts; });
    prompts.Clear();
    fields.subnetMask = {255, 255, 0, 0};
    EXPECT_FALSE(procedure.Send(fields, progress));
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{Error(kNetworkApplyFailedText)});
    // One step of 20 per attempt: four attempts give 20, 40, 60 and 80 between open and close.
    EXPECT_EQ(progress.steps, (std::vector<std::string>{"open", "20", "40", "60", "80", "close"}));
    EXPECT_EQ(receiver.commandsReceived(), static_cast<std::uint64_t>(kExchangeAttempts));
    // Nothing was echoed, so the console stays with the receiver where it was.
    EXPECT_EQ(state.devices().entries[0].ipAddress, kReceiverAddress);
    EXPECT_EQ(state.receiverStatus().statusPort(), kPortA);
    EXPECT_EQ(receiver.state().address(), kReceiverAddress);
}

}  // namespace
}  // namespace q58
