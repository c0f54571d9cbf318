/*
 * Builds the scoped neighbour entry on the interface that reaches an address, and tells beforehand
 * whether such an entry can be made.
 */
#include "devices/static_arp_entry.h"

#include "devices/host_network_utils.h"

namespace q58 {

std::optional<StaticArpEntry> StaticArpEntry::Add(const Ipv4Address& address,
                                                  const MacAddress& mac) {
    const auto interfaceIndex = FindInterfaceIndex(address);
    if (!interfaceIndex) {
        return std::nullopt;
    }
    std::optional<NeighbourEntry> entry = NeighbourEntry::Add(*interfaceIndex, address, mac);
    if (!entry) {
        return std::nullopt;
    }
    return StaticArpEntry(std::move(*entry));
}

bool NeighbourEntryPossibleFor(const Ipv4Address& address) {
    // True when no interface reaches the address, so the move fails later on its own; otherwise up
    // to the platform's availability.
    return !FindInterfaceIndex(address) || NeighbourEntriesAvailable();
}

}  // namespace q58
