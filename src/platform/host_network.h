#pragma once

// The host's own network services: its IPv4 address table and static neighbour (ARP) entries.

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/address_table.h"

namespace q58 {

// Every local IPv4 address with its mask and interface index, in the order the host lists them.
// Fails (nullopt) when the table cannot be read or has more than kMaxAddressTableRows rows.
std::optional<std::vector<AddressTableRow>> ReadAddressTable();

// A permanent neighbour entry for the address on the interface. Needs CAP_NET_ADMIN; without it
// the call fails and changes nothing.
bool AddNeighbourEntry(std::uint32_t interfaceIndex, const Ipv4Address& address,
                       const MacAddress& mac);
bool RemoveNeighbourEntry(std::uint32_t interfaceIndex, const Ipv4Address& address);

}  // namespace q58
