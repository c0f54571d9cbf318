/*
 * Answers host network questions by reading the platform's address table again on every call, and
 * adds or removes neighbour entries on the interface that the table says reaches the address.
 */
#include "devices/host_network_utils.h"

#include "platform/host_network.h"

namespace q58 {

bool ReadHostAddresses(HostAddressList& hosts) {
    const auto table = ReadAddressTable();
    if (!table) {
        return false;
    }
    hosts = HostAddressListFromTable(*table);
    return true;
}

std::optional<std::uint32_t> FindInterfaceIndex(const Ipv4Address& address) {
    const auto table = ReadAddressTable();
    if (!table) {
        return std::nullopt;
    }
    return FindInterfaceIndexInTable(*table, address);
}

bool AddStaticArpEntry(const Ipv4Address& address, const MacAddress& mac) {
    const auto interfaceIndex = FindInterfaceIndex(address);
    // With no interface found the platform is never asked, and false is returned.
    return interfaceIndex && AddNeighbourEntry(*interfaceIndex, address, mac);
}

bool RemoveStaticArpEntry(const Ipv4Address& address) {
    const auto interfaceIndex = FindInterfaceIndex(address);
    return interfaceIndex && RemoveNeighbourEntry(*interfaceIndex, address);
}

}  // namespace q58
