#pragma once

// The host network questions the device procedures ask, answered from the live host.

#include <cstdint>
#include <optional>

#include "formats/host_addresses.h"

namespace q58 {

// Refreshes the snapshot; on failure it keeps its previous content.
bool ReadHostAddresses(HostAddressList& hosts);
std::optional<std::uint32_t> FindInterfaceIndex(const Ipv4Address& address);
// A temporary static neighbour entry so that a receiver that does not own the address yet
// answers for it. Fails without touching the table when no interface reaches the address.
bool AddStaticArpEntry(const Ipv4Address& address, const MacAddress& mac);
bool RemoveStaticArpEntry(const Ipv4Address& address);

}  // namespace q58
