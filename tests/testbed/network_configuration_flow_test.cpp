// The Network Configuration dialog on the multi-host test bed: the host's own networks decide
// which addresses a receiver may take, and a confirmed change moves the receiver, and the
// console with it, to a new address and status port.

#include <gtest/gtest.h>

#include <vector>

#include "console/network_config_dialog.h"
#include "controls/ipv4_address_edit.h"
#include "devices/host_network_utils.h"
#include "q58bed/bed_receivers.h"
#include "q58sim/receiver_state.h"
#include "session/console_operations.h"
#include "session/console_state.h"
#include "session/network_configuration.h"
#include "support/event_pump.h"
#include "support/scripted_prompts.h"
#include "testbed/bed_test.h"

#include <QComboBox>

namespace q58::test {
namespace {

constexpr std::uint16_t kPortA = 6516;
constexpr std::uint16_t kPortB = 8309;
constexpr Ipv4Address kNewAddress{10, 58, 1, 77};
constexpr std::chrono::seconds kDatagramLimit{10};

class NetworkConfigurationFlow : public BedTest {
protected:
    sim::ReceiverState StateFor(std::size_t index) const {
        sim::ReceiverState state = bed.StateFor(index);
        state.network.statusDestPort = kPortA;
        state.network.defaultGateway = {10, 58, 1, 254};
        return state;
    }

    BedReceivers receivers{bed};
};

TEST_F(NetworkConfigurationFlow, ReceiverMovesToAFreeAddressAndNewPortAndTheConsoleFollows) {
    ASSERT_TRUE(bed.Up(2)) << bed.error();
    ASSERT_TRUE(receivers.Start(0, StateFor(0)));
    ASSERT_TRUE(receivers.Start(1, StateFor(1)));
    const ScopedNetns inConsole = bed.EnterConsole();
    ASSERT_TRUE(inConsole.entered());

    ScriptedPrompts prompts;
    ConsoleState state;
    HeadlessConsole console(state);
    const Ipv4Address oldAddress = bed.host(0).address;
    const MacAddress& mac = bed.host(0).mac;
    state.AddDevice(oldAddress, mac, kPortA);
    state.AddDevice(bed.host(1).address, bed.host(1).mac, kPortA);
    HostAddressList hosts;
    ASSERT_TRUE(ReadHostAddresses(hosts));
    state.SetHostAddresses(hosts);
    state.SetStatusPorts({kPortA, kPortB});
    console.ApplySelection();
    console.BindStatusPort(kPortA);
    ASSERT_TRUE(
        PumpEventsUntil([&] { return state.receiverStatus().IsCurrent(); }, kDatagramLimit));
    // A neighbour entry an earlier address change may have left for the old address.
    ASSERT_TRUE(AddStaticArpEntry(oldAddress, mac));
    ASSERT_FALSE(bed.PermanentNeighbours().empty());

    NetworkConfigDialog dialog(console);
    EXPECT_EQ(dialog.receiverIpField().address(), oldAddress) << "opened from the fresh status";
    EXPECT_EQ(dialog.gatewayField().address(), (Ipv4Address{10, 58, 1, 254}));
    EXPECT_EQ(dialog.statusDestIpField().address(), TestBed::kConsoleAddress);

    // The other receiver's address, the host's own and one of no host network are refused.
    const Prompt unavailable{AddressUnavailableText(mac, oldAddress), "Warning",
                             PromptIcon::Warning, PromptButtons::Ok};
    for (const Ipv4Address& refused :
         {bed.host(1).address, TestBed::kConsoleAddress, Ipv4Address{10, 58, 2, 77}}) {
        prompts.Clear();
        dialog.receiverIpField().SetAddress(refused);
        EXPECT_FALSE(dialog.Send()) << FormatIpv4(refused);
        EXPECT_EQ(prompts.shown(), std::vector<Prompt>{unavailable}) << FormatIpv4(refused);
    }

    prompts.Clear();
    dialog.receiverIpField().SetAddress(kNewAddress);
    dialog.statusPortChoice().setCurrentIndex(1);
    EXPECT_TRUE(dialog.Send());
    EXPECT_EQ(prompts.shown(), (std::vector<Prompt>{{kConfigurationAppliedText, "Success",
                                                     PromptIcon::Information, PromptButtons::Ok}}));
    EXPECT_EQ(bed.AddressesOf(0), std::vector<Ipv4Address>{kNewAddress});
    EXPECT_EQ(receivers.StateOf(0).network.statusDestPort, kPortB);
    EXPECT_EQ(state.devices().entries[0].ipAddress, kNewAddress);
    EXPECT_EQ(state.devices().entries[0].statusPort, kPortB);
    EXPECT_EQ(dialog.procedure().host(), "10.58.1.77");
    EXPECT_TRUE(bed.PermanentNeighbours().empty());

    // Live status from the new address on the new port.
    state.receiverStatus().ClearNewStatus();
    EXPECT_TRUE(
        PumpEventsUntil([&] { return state.receiverStatus().newStatus(); }, kDatagramLimit));
    EXPECT_EQ(state.receiverStatus().statusPort(), kPortB);
    EXPECT_EQ(state.receiverStatus().receiverIpText(), "10.58.1.77");
    EXPECT_EQ(state.receiverStatus().packet().receiverMac(), mac);
}

}  // namespace
}  // namespace q58::test
