#pragma once

// The host's IPv4 networks as the console sees them, and the address rules built on them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/address_table.h"
#include "formats/address_text.h"
#include "formats/device_list.h"

namespace q58 {

inline constexpr std::size_t kMaxHostAddresses = 5;
struct HostAddressList {
    std::array<Ipv4Address, kMaxHostAddresses> addresses{};
    std::array<Ipv4Address, kMaxHostAddresses> masks{};
    std::uint32_t count = 0;

    friend bool operator==(const HostAddressList&, const HostAddressList&) = default;
};

// The subnet rule: the address's network under the mask, byte by byte, and whether two addresses
// share it.
Ipv4Address NetworkOf(const Ipv4Address& address, const Ipv4Address& mask);
bool SameNetwork(const Ipv4Address& a, const Ipv4Address& b, const Ipv4Address& mask);

// Skips 0.0.0.0 and loopback (127/8) rows and keeps the first five others.
HostAddressList HostAddressListFromTable(std::span<const AddressTableRow> rows);
// The first row (loopback included, zero masks skipped) whose network holds the address.
std::optional<std::uint32_t> FindInterfaceIndexInTable(std::span<const AddressTableRow> rows,
                                                       const Ipv4Address& address);

bool IsOnHostNetwork(const Ipv4Address& address, const HostAddressList& hosts);
// Listed as a receiver (valid entries only, `ownEntry` left out) or one of the host's own
// addresses.
bool IsAddressInUse(const Ipv4Address& address, const DeviceList& devices,
                    const HostAddressList& hosts,
                    std::optional<std::size_t> ownEntry = std::nullopt);
// Pair 0's network address, preset into the address dialogs; all zero without pairs.
Ipv4Address PresetNetworkAddress(const HostAddressList& hosts);
// Four lines per pair: "Adaptor #%d", " IP Address: ...", " Subnet Mask: ...", " ".
std::vector<std::string> NetworkInfoLines(const HostAddressList& hosts);

}  // namespace q58
