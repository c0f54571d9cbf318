/*
 * Checks how host adapter addresses are taken from a table of address, mask and interface index
 * rows, and how they are used to judge device addresses. HostAddressListFromTable turns the rows
 * into up to five address and mask pairs with a count. IsOnHostNetwork, IsAddressInUse,
 * PresetNetworkAddress and NetworkInfoLines then read only the first count pairs.
 * FindInterfaceIndexInTable works on the raw rows instead, so it also sees rows the host list
 * drops.
 */
#include "formats/host_addresses.h"

#include <gtest/gtest.h>

#include <vector>

namespace q58 {
namespace {

// A loopback row, an unset row and two real adapters; only the last two should become host pairs.
const std::vector<AddressTableRow> kHostTable = {
    {{127, 0, 0, 1}, {255, 0, 0, 0}, 1},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 2},
    {{192, 168, 1, 57}, {255, 255, 255, 0}, 3},
    {{10, 0, 0, 2}, {255, 0, 0, 0}, 4},
};

HostAddressList Hosts() {
    return HostAddressListFromTable(kHostTable);
}

TEST(HostAddressTable, SkipsUnsetAndLoopbackRowsInTableOrder) {
    const HostAddressList hosts = Hosts();
    ASSERT_EQ(hosts.count, 2u);
    EXPECT_EQ(hosts.addresses[0], (Ipv4Address{192, 168, 1, 57}));
    EXPECT_EQ(hosts.masks[0], (Ipv4Address{255, 255, 255, 0}));
    EXPECT_EQ(hosts.addresses[1], (Ipv4Address{10, 0, 0, 2}));
    EXPECT_EQ(hosts.masks[1], (Ipv4Address{255, 0, 0, 0}));
    // Pairs past count stay zeroed.
    EXPECT_EQ(hosts.addresses[2], Ipv4Address{});
}

TEST(HostAddressTable, KeepsTheFirstFiveAddresses) {
    std::vector<AddressTableRow> rows;
    // The loopback row is skipped without using up one of the five places; of the seven 172.16
    // rows only the first five are kept, in table order.
    rows.push_back({{127, 1, 2, 3}, {255, 0, 0, 0}, 1});
    for (std::uint8_t i = 1; i <= 7; ++i) {
        rows.push_back({{172, 16, i, 1}, {255, 255, 255, 0}, i});
    }
    const HostAddressList hosts = HostAddressListFromTable(rows);
    ASSERT_EQ(hosts.count, 5u);
    for (std::uint8_t i = 0; i < 5; ++i) {
        EXPECT_EQ(hosts.addresses[i], (Ipv4Address{172, 16, static_cast<std::uint8_t>(i + 1), 1}));
    }
}

TEST(HostAddressTable, EmptyTableGivesNoPairs) {
    EXPECT_EQ(HostAddressListFromTable({}), HostAddressList{});
}

TEST(HostAddressTable, FindInterfaceIndex) {
    std::vector<AddressTableRow> rows = kHostTable;
    // A row without a mask would hold every address; it must not answer.
    rows.insert(rows.begin(), {{192, 168, 1, 99}, {0, 0, 0, 0}, 9});
    rows.push_back({{192, 168, 1, 58}, {255, 255, 255, 0}, 5});

    struct Case {
        Ipv4Address address;
        std::optional<std::uint32_t> index;
    };
    const Case cases[] = {
        {{192, 168, 1, 200}, 3},  // the first matching row wins
        {{10, 200, 1, 1}, 4},
        {{127, 0, 0, 5}, 1},  // loopback rows take part here
        {{172, 16, 0, 5}, std::nullopt},
        {{0, 0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindInterfaceIndexInTable(rows, c.address), c.index) << FormatIpv4(c.address);
    }
    EXPECT_EQ(FindInterfaceIndexInTable({}, {192, 168, 1, 200}), std::nullopt);
}

TEST(HostAddressRules, OnHostNetwork) {
    const HostAddressList hosts = Hosts();
    EXPECT_TRUE(IsOnHostNetwork({192, 168, 1, 200}, hosts));
    EXPECT_TRUE(IsOnHostNetwork({10, 1, 2, 3}, hosts));
    EXPECT_FALSE(IsOnHostNetwork({192, 168, 2, 1}, hosts));
    EXPECT_FALSE(IsOnHostNetwork({127, 0, 0, 1}, hosts));
    EXPECT_FALSE(IsOnHostNetwork({192, 168, 1, 200}, HostAddressList{}));

    // Here a pair with a zero mask matches every address, unlike the zero-mask rows that
    // FindInterfaceIndexInTable passes over.
    HostAddressList anyMask;
    anyMask.count = 1;
    anyMask.addresses[0] = {192, 168, 1, 57};
    EXPECT_TRUE(IsOnHostNetwork({8, 8, 8, 8}, anyMask));
}

TEST(HostAddressRules, PairsBeyondCountAreIgnored) {
    HostAddressList hosts = Hosts();
    // Pair 2 is written past count 2, so every check below must ignore it.
    hosts.addresses[2] = {172, 16, 0, 1};
    hosts.masks[2] = {255, 255, 0, 0};
    EXPECT_FALSE(IsOnHostNetwork({172, 16, 9, 9}, hosts));
    EXPECT_FALSE(IsAddressInUse({172, 16, 0, 1}, DeviceList{}, hosts));
    // Two pairs at four lines each give 8.
    EXPECT_EQ(NetworkInfoLines(hosts).size(), 8u);
}

TEST(HostAddressRules, AddressInUse) {
    const HostAddressList hosts = Hosts();
    DeviceList devices;
    ASSERT_TRUE(devices.Append({192, 168, 1, 20}, {0x02, 0x51, 0x58, 1, 2, 3}, 8309));
    // Slot 1 lies beyond a device count of 1.
    devices.entries[1].ipAddress = {192, 168, 1, 21};  // stale slot beyond count

    // The host's own addresses count as in use, as do the addresses of listed devices.
    EXPECT_TRUE(IsAddressInUse({192, 168, 1, 57}, devices, hosts));
    EXPECT_TRUE(IsAddressInUse({10, 0, 0, 2}, devices, hosts));
    EXPECT_TRUE(IsAddressInUse({192, 168, 1, 20}, devices, hosts));
    EXPECT_FALSE(IsAddressInUse({192, 168, 1, 21}, devices, hosts));
    EXPECT_FALSE(IsAddressInUse({192, 168, 1, 200}, devices, hosts));
}

TEST(HostAddressRules, PresetNetworkAddressIsPairZerosNetwork) {
    EXPECT_EQ(PresetNetworkAddress(Hosts()), (Ipv4Address{192, 168, 1, 0}));
    EXPECT_EQ(PresetNetworkAddress(HostAddressList{}), Ipv4Address{});
}

TEST(HostAddressRules, NetworkInfoText) {
    // Each pair gives a numbered heading, its address and mask indented by one space, and a
    // separator line holding a single space.
    const std::vector<std::string> expected = {
        "Adaptor #0", " IP Address: 192.168.1.57", " Subnet Mask: 255.255.255.0", " ",
        "Adaptor #1", " IP Address: 10.0.0.2",     " Subnet Mask: 255.0.0.0",     " ",
    };
    EXPECT_EQ(NetworkInfoLines(Hosts()), expected);
    EXPECT_TRUE(NetworkInfoLines(HostAddressList{}).empty());
}

}  // namespace
}  // namespace q58
