/*
 * Reads the host's IPv4 addresses through getifaddrs, and adds or removes neighbour entries
 * through libnl-route. Each neighbour call opens its own rtnetlink socket, builds a neighbour
 * object holding the interface index and IPv4 address, sends one request and frees everything
 * through the unique_ptr deleters on return. Nothing is shared between calls.
 */
#include "platform/host_network.h"

#include <ifaddrs.h>
#include <linux/neighbour.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netlink/addr.h>
#include <netlink/netlink.h>
#include <netlink/route/neighbour.h>
#include <netlink/socket.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

namespace q58 {
namespace {

struct IfAddrsFree {
    void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};
struct NlSocketFree {
    void operator()(nl_sock* socket) const { ::nl_socket_free(socket); }
};
struct NeighbourPut {
    void operator()(rtnl_neigh* neighbour) const { ::rtnl_neigh_put(neighbour); }
};
struct NlAddrPut {
    void operator()(nl_addr* address) const { ::nl_addr_put(address); }
};

using NlSocket = std::unique_ptr<nl_sock, NlSocketFree>;
using Neighbour = std::unique_ptr<rtnl_neigh, NeighbourPut>;
using NlAddress = std::unique_ptr<nl_addr, NlAddrPut>;

Ipv4Address OctetsOf(const sockaddr* address) {
    Ipv4Address octets{};
    if (address != nullptr && address->sa_family == AF_INET) {
        sockaddr_in inet{};
        std::memcpy(&inet, address, sizeof inet);
        std::memcpy(octets.data(), &inet.sin_addr, octets.size());
    }
    return octets;
}

NlSocket ConnectRoute() {
    NlSocket socket(::nl_socket_alloc());
    // An allocated socket whose connect fails is freed by the unique_ptr on return.
    if (!socket || ::nl_connect(socket.get(), NETLINK_ROUTE) != 0) {
        return nullptr;
    }
    return socket;
}

// The neighbour with only its interface and IPv4 address filled in, as a delete needs it.
Neighbour NeighbourFor(std::uint32_t interfaceIndex, const Ipv4Address& address) {
    Neighbour neighbour(::rtnl_neigh_alloc());
    // nl_addr_build copies the four octets into an object of its own, so the caller's array need
    // not outlive it.
    NlAddress destination(::nl_addr_build(AF_INET, address.data(), address.size()));
    if (!neighbour || !destination) {
        return nullptr;
    }
    ::rtnl_neigh_set_ifindex(neighbour.get(), static_cast<int>(interfaceIndex));
    ::rtnl_neigh_set_family(neighbour.get(), AF_INET);
    // The neighbour takes its own reference to the address.
    if (::rtnl_neigh_set_dst(neighbour.get(), destination.get()) != 0) {
        return nullptr;
    }
    return neighbour;
}

}  // namespace

std::optional<std::vector<AddressTableRow>> ReadAddressTable() {
    ifaddrs* first = nullptr;
    if (::getifaddrs(&first) != 0) {
        return std::nullopt;
    }
    // The list is owned only once getifaddrs has succeeded; from here every return frees it.
    const std::unique_ptr<ifaddrs, IfAddrsFree> list(first);
    std::vector<AddressTableRow> rows;
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        // Entries without an address and every non-IPv4 family are skipped before the limit check,
        // so only IPv4 rows count toward it.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        // The console's table has a fixed size; a host that overflows it fails the request.
        if (rows.size() == kMaxAddressTableRows) {
            // With kMaxAddressTableRows rows already kept, one more IPv4 entry fails the whole
            // read; exactly that many rows succeeds.
            return std::nullopt;
        }
        AddressTableRow row;
        row.address = OctetsOf(entry->ifa_addr);
        row.mask = OctetsOf(entry->ifa_netmask);
        // if_nametoindex gives 0 for a name it no longer knows, and an entry without a name also
        // gets 0.
        row.interfaceIndex = entry->ifa_name != nullptr ? ::if_nametoindex(entry->ifa_name) : 0;
        rows.push_back(row);
    }
    return rows;
}

bool AddNeighbourEntry(std::uint32_t interfaceIndex, const Ipv4Address& address,
                       const MacAddress& mac) {
    const NlSocket socket = ConnectRoute();
    const Neighbour neighbour = NeighbourFor(interfaceIndex, address);
    const NlAddress linkAddress(::nl_addr_build(AF_LLC, mac.data(), mac.size()));
    // All three objects are built before this one check, so any failure, including a refused
    // connect, returns false with no reason kept.
    if (!socket || !neighbour || !linkAddress) {
        return false;
    }
    ::rtnl_neigh_set_lladdr(neighbour.get(), linkAddress.get());
    ::rtnl_neigh_set_state(neighbour.get(), NUD_PERMANENT);
    // NLM_F_REPLACE overwrites an existing entry for the address on that interface instead of
    // failing; NLM_F_CREATE adds one when none exists.
    return ::rtnl_neigh_add(socket.get(), neighbour.get(), NLM_F_CREATE | NLM_F_REPLACE) == 0;
}

bool RemoveNeighbourEntry(std::uint32_t interfaceIndex, const Ipv4Address& address) {
    const NlSocket socket = ConnectRoute();
    const Neighbour neighbour = NeighbourFor(interfaceIndex, address);
    if (!socket || !neighbour) {
        return false;
    }
    // Any kernel refusal, such as an absent entry or a missing CAP_NET_ADMIN, comes back as false.
    return ::rtnl_neigh_delete(socket.get(), neighbour.get(), 0) == 0;
}

}  // namespace q58
