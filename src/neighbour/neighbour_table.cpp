/*
 * Asks the kernel's routing netlink, through libnl, for what the helper needs. It reads the named
 * interface and every local IPv4 address, dumps the IPv4 neighbour table into NeighbourRow values,
 * and adds or deletes one entry. A RouteSocket owns a libnl socket connected in its constructor
 * and is passed by reference to each call that talks to the kernel. Those calls give up at once
 * when it never connected. Negative libnl codes become a TableAnswer through AnswerFor, which
 * singles out the permission, exists and not-found cases and leaves the rest as Failed.
 */
#include "neighbour/neighbour_table.h"

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netlink/addr.h>
#include <netlink/attr.h>
#include <netlink/cache.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/neighbour.h>
#include <netlink/socket.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace q58::neighbour {
namespace {

// Each deleter hands its object back to libnl's own release call, so a unique_ptr frees it on
// every early return.
struct NeighbourPut {
    void operator()(rtnl_neigh* neighbour) const { ::rtnl_neigh_put(neighbour); }
};
struct LinkPut {
    void operator()(rtnl_link* link) const { ::rtnl_link_put(link); }
};
struct NlAddrPut {
    void operator()(nl_addr* address) const { ::nl_addr_put(address); }
};
struct CacheFree {
    void operator()(nl_cache* cache) const { ::nl_cache_free(cache); }
};
struct MsgFree {
    void operator()(nl_msg* message) const { ::nlmsg_free(message); }
};
struct CallbackPut {
    void operator()(nl_cb* callbacks) const { ::nl_cb_put(callbacks); }
};

using Neighbour = std::unique_ptr<rtnl_neigh, NeighbourPut>;
using NlAddress = std::unique_ptr<nl_addr, NlAddrPut>;

// Carries libnl's text for the code; zero or above yields a default answer. An add without replace
// that finds an entry already there gets NLE_EXIST and so Exists.
TableAnswer AnswerFor(int error) {
    if (error >= 0) {
        return {};
    }
    TableAnswer answer{TableResult::Failed, ::nl_geterror(error)};
    switch (-error) {
        case NLE_PERM:
            answer.result = TableResult::NoPermission;
            break;
        case NLE_EXIST:
            answer.result = TableResult::Exists;
            break;
        case NLE_OBJ_NOTFOUND:
            answer.result = TableResult::NotFound;
            break;
        default:
            break;
    }
    return answer;
}

// The neighbour with its interface and IPv4 address, as both an add and a delete need it.
Neighbour NeighbourFor(std::uint32_t interfaceIndex, const Ipv4Address& address) {
    // Either allocation failing yields nullptr, which callers report as Failed. The local
    // destination is released at return whether or not it was attached.
    Neighbour neighbour(::rtnl_neigh_alloc());
    const NlAddress destination(::nl_addr_build(AF_INET, address.data(), address.size()));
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

// Called by nl_recvmsgs once per valid message of the dump. It keeps IPv4 rows with a 4-byte
// destination and skips the rest with NL_SKIP; NL_OK lets the receive go on to the next message.
int CollectNeighbour(nl_msg* message, void* argument) {
    auto& rows = *static_cast<std::vector<NeighbourRow>*>(argument);
    nlmsghdr* header = ::nlmsg_hdr(message);
    if (header->nlmsg_type != RTM_NEWNEIGH || !::nlmsg_valid_hdr(header, sizeof(ndmsg))) {
        return NL_SKIP;
    }
    ndmsg entry{};
    // Copied into a local ndmsg only after nlmsg_valid_hdr has confirmed the payload is long
    // enough to hold one.
    std::memcpy(&entry, ::nlmsg_data(header), sizeof entry);
    nlattr* attributes[NDA_MAX + 1] = {};
    if (entry.ndm_family != AF_INET ||
        ::nlmsg_parse(header, sizeof(ndmsg), attributes, NDA_MAX, nullptr) < 0 ||
        attributes[NDA_DST] == nullptr || ::nla_len(attributes[NDA_DST]) != 4) {
        return NL_SKIP;
    }
    NeighbourRow row;
    row.interfaceIndex = static_cast<std::uint32_t>(entry.ndm_ifindex);
    row.state = entry.ndm_state;
    std::memcpy(row.address.data(), ::nla_data(attributes[NDA_DST]), row.address.size());
    // The MAC is kept only at exactly six bytes; otherwise mac stays empty, as it does for a row
    // with no NDA_LLADDR.
    if (attributes[NDA_LLADDR] != nullptr && ::nla_len(attributes[NDA_LLADDR]) == 6) {
        MacAddress mac{};
        std::memcpy(mac.data(), ::nla_data(attributes[NDA_LLADDR]), mac.size());
        row.mac = mac;
    }
    // Without NDA_PROTOCOL the row keeps protocol 0, so IsTagged never counts it.
    if (attributes[NDA_PROTOCOL] != nullptr && ::nla_len(attributes[NDA_PROTOCOL]) >= 1) {
        row.protocol = ::nla_get_u8(attributes[NDA_PROTOCOL]);
    }
    rows.push_back(row);
    return NL_OK;
}

}  // namespace

// If connecting fails, the socket is freed at once and socket_ left null, so the destructor frees
// nothing twice.
RouteSocket::RouteSocket() : socket_(::nl_socket_alloc()) {
    if (socket_ != nullptr && ::nl_connect(socket_, NETLINK_ROUTE) != 0) {
        ::nl_socket_free(socket_);
        socket_ = nullptr;
    }
}

RouteSocket::~RouteSocket() {
    if (socket_ != nullptr) {
        ::nl_socket_free(socket_);
    }
}

std::optional<HostState> ReadHostState(RouteSocket& socket, const std::string& interface) {
    if (!socket.connected()) {
        return std::nullopt;
    }
    HostState host;
    rtnl_link* found = nullptr;
    // Looked up by name, with index 0. Not-found and no-device leave host.interface empty, which
    // CheckRequest reports as NoSuchInterface; any other error fails the whole read.
    const int linkError = ::rtnl_link_get_kernel(socket.get(), 0, interface.c_str(), &found);
    const std::unique_ptr<rtnl_link, LinkPut> link(found);
    if (linkError == 0 && link) {
        InterfaceState state;
        state.index = static_cast<std::uint32_t>(::rtnl_link_get_ifindex(link.get()));
        state.up = (::rtnl_link_get_flags(link.get()) & IFF_UP) != 0;
        host.interface = state;
    } else if (linkError != -NLE_OBJ_NOTFOUND && linkError != -NLE_NODEV) {
        return std::nullopt;
    }

    nl_cache* raw = nullptr;
    // The cache holds the addresses of every family on every interface; only IPv4 entries with a
    // 4-byte local address are used below.
    if (::rtnl_addr_alloc_cache(socket.get(), &raw) != 0) {
        return std::nullopt;
    }
    const std::unique_ptr<nl_cache, CacheFree> addresses(raw);
    for (nl_object* object = ::nl_cache_get_first(addresses.get()); object != nullptr;
         object = ::nl_cache_get_next(object)) {
        auto* entry = reinterpret_cast<rtnl_addr*>(object);
        nl_addr* local = ::rtnl_addr_get_local(entry);
        if (::rtnl_addr_get_family(entry) != AF_INET || local == nullptr ||
            ::nl_addr_get_len(local) != 4) {
            continue;
        }
        InterfaceAddress own;
        std::memcpy(own.address.data(), ::nl_addr_get_binary_addr(local), own.address.size());
        own.prefixLength = ::rtnl_addr_get_prefixlen(entry);
        // Every local IPv4 address goes into ownAddresses. Only those whose index is the looked-up
        // interface's become its networks, with their prefix length.
        host.ownAddresses.push_back(own.address);
        if (host.interface &&
            static_cast<std::uint32_t>(::rtnl_addr_get_ifindex(entry)) == host.interface->index) {
            host.interface->addresses.push_back(own);
        }
    }
    return host;
}

std::optional<std::vector<NeighbourRow>> ReadNeighbours(RouteSocket& socket) {
    if (!socket.connected()) {
        return std::nullopt;
    }
    ndmsg request{};
    request.ndm_family = AF_INET;
    // One dump request for the IPv4 family. The replies are read below on the same socket, with a
    // callback set that sends each valid message to CollectNeighbour.
    if (::nl_send_simple(socket.get(), RTM_GETNEIGH, NLM_F_DUMP, &request, sizeof request) < 0) {
        return std::nullopt;
    }
    const std::unique_ptr<nl_cb, CallbackPut> callbacks(::nl_cb_alloc(NL_CB_DEFAULT));
    if (!callbacks) {
        return std::nullopt;
    }
    std::vector<NeighbourRow> rows;
    ::nl_cb_set(callbacks.get(), NL_CB_VALID, NL_CB_CUSTOM, CollectNeighbour, &rows);
    // Reads until the dump ends; a negative result discards any rows already gathered.
    if (::nl_recvmsgs(socket.get(), callbacks.get()) < 0) {
        return std::nullopt;
    }
    return rows;
}

// A copy of the first row on that interface with that address, or nothing.
std::optional<NeighbourRow> FindNeighbour(std::span<const NeighbourRow> rows,
                                          std::uint32_t interfaceIndex,
                                          const Ipv4Address& address) {
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const NeighbourRow& row) {
        return row.interfaceIndex == interfaceIndex && row.address == address;
    });
    if (found == rows.end()) {
        return std::nullopt;
    }
    return *found;
}

// Builds one permanent entry for the interface, address and MAC. With replace, the kernel
// overwrites any entry there; without it, NLM_F_EXCL turns an existing entry into an Exists answer
// rather than a change.
TableAnswer AddTaggedEntry(RouteSocket& socket, std::uint32_t interfaceIndex,
                           const Ipv4Address& address, const MacAddress& mac, bool replace) {
    const Neighbour neighbour = NeighbourFor(interfaceIndex, address);
    // AF_LLC marks the six bytes as a link-layer address for rtnl_neigh_set_lladdr.
    const NlAddress linkAddress(::nl_addr_build(AF_LLC, mac.data(), mac.size()));
    if (!socket.connected() || !neighbour || !linkAddress) {
        return {TableResult::Failed, "out of memory or no netlink socket"};
    }
    ::rtnl_neigh_set_lladdr(neighbour.get(), linkAddress.get());
    ::rtnl_neigh_set_state(neighbour.get(), NUD_PERMANENT);
    nl_msg* raw = nullptr;
    const int flags = NLM_F_CREATE | (replace ? NLM_F_REPLACE : NLM_F_EXCL);
    if (const int error = ::rtnl_neigh_build_add_request(neighbour.get(), flags, &raw); error < 0) {
        return AnswerFor(error);
    }
    const std::unique_ptr<nl_msg, MsgFree> message(raw);
    // libnl builds the request but knows no protocol attribute: the tag goes on after it.
    if (const int error = ::nla_put_u8(message.get(), NDA_PROTOCOL, kProtocolTag); error < 0) {
        return AnswerFor(error);
    }
    if (const int error = ::nl_send_auto(socket.get(), message.get()); error < 0) {
        return AnswerFor(error);
    }
    // The result is the kernel's acknowledgement of this request, so a refused add comes back here
    // as its error code.
    return AnswerFor(::nl_wait_for_ack(socket.get()));
}

// Deletes whatever entry has this interface and address; no MAC, state or tag is part of the
// request, so a caller that must spare someone else's entry has to compare before calling.
TableAnswer DeleteEntry(RouteSocket& socket, std::uint32_t interfaceIndex,
                        const Ipv4Address& address) {
    const Neighbour neighbour = NeighbourFor(interfaceIndex, address);
    if (!socket.connected() || !neighbour) {
        return {TableResult::Failed, "out of memory or no netlink socket"};
    }
    return AnswerFor(::rtnl_neigh_delete(socket.get(), neighbour.get(), 0));
}

}  // namespace q58::neighbour
