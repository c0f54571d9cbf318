#include "devices/address_rule.h"

#include <gtest/gtest.h>

#include "support/host_fixtures.h"
#include "support/scripted_prompts.h"

namespace q58 {
namespace {

using test::HostOn192168;

const MacAddress kMac = {0x02, 0x51, 0x58, 0x12, 0xAB, 0xCD};

TEST(AddressRule, InUseBeforeOffNetworkAndTheOwnEntryLeftOut) {
    DeviceList devices;
    ASSERT_TRUE(devices.Append({192, 168, 1, 20}, kMac, 8309));
    ASSERT_TRUE(devices.Append({10, 0, 0, 9}, kMac, 8309));
    struct Case {
        const char* what;
        Ipv4Address address;
        std::optional<std::size_t> ownEntry;
        AddressProblem problem;
    };
    const Case cases[] = {
        {"the host itself", {192, 168, 1, 57}, std::nullopt, AddressProblem::kInUse},
        {"the host itself, own entry given", {192, 168, 1, 57}, 0, AddressProblem::kInUse},
        {"a listed receiver", {192, 168, 1, 20}, std::nullopt, AddressProblem::kInUse},
        {"the receiver's own address", {192, 168, 1, 20}, 0, AddressProblem::kNone},
        {"another receiver's address", {192, 168, 1, 20}, 1, AddressProblem::kInUse},
        {"listed and off the network", {10, 0, 0, 9}, std::nullopt, AddressProblem::kInUse},
        {"off the network", {10, 0, 0, 10}, std::nullopt, AddressProblem::kOffNetwork},
        {"free on the network", {192, 168, 1, 30}, std::nullopt, AddressProblem::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindAddressProblem(c.address, devices, HostOn192168(), c.ownEntry), c.problem)
            << c.what;
    }
    // With no host addresses, no network holds any address, so even a free one is off the network.
    EXPECT_EQ(FindAddressProblem({192, 168, 1, 30}, devices, HostAddressList{}),
              AddressProblem::kOffNetwork);
}

// ScriptedPrompts records every prompt. A usable address shows none, and each refusal shows one OK
// warning with the receiver's MAC and the address it was meant to take.
TEST(AddressRule, ConfirmShowsOneWarningNamingTheReceiver) {
    DeviceList devices;
    ASSERT_TRUE(devices.Append({192, 168, 1, 20}, kMac, 8309));
    test::ScriptedPrompts prompts;
    EXPECT_TRUE(ConfirmAddressUsable({192, 168, 1, 30}, kMac, devices, HostOn192168()));
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_FALSE(ConfirmAddressUsable({192, 168, 1, 20}, kMac, devices, HostOn192168()));
    EXPECT_FALSE(ConfirmAddressUsable({10, 0, 0, 1}, kMac, devices, HostOn192168()));
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[0],
              (Prompt{"The IP address you wish to use for device \n02-51-58-12-AB-CD "
                      "(192.168.1.20) is already in use on the network.\n\nPlease select a new "
                      "IP address",
                      "Warning", PromptIcon::Warning, PromptButtons::Ok}));
    EXPECT_EQ(prompts.shown()[1],
              (Prompt{"The IP address you wish to use for device \n02-51-58-12-AB-CD (10.0.0.1) "
                      "does not belong to your network.\n\nPlease select a new IP address",
                      "Warning", PromptIcon::Warning, PromptButtons::Ok}));
}

}  // namespace
}  // namespace q58
