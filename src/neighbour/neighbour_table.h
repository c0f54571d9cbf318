#pragma once

// The host's interfaces and neighbour table through rtnetlink (libnl-route). The entries added
// here carry the helper's protocol tag.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "neighbour/neighbour_rules.h"

struct nl_sock;

namespace q58::neighbour {

// A connected rtnetlink socket. It stays in the network namespace it was made in, so every call
// through it reaches the same neighbour table, wherever the calling thread is later.
class RouteSocket {
public:
    RouteSocket();
    ~RouteSocket();
    RouteSocket(const RouteSocket&) = delete;
    RouteSocket& operator=(const RouteSocket&) = delete;

    bool connected() const { return socket_ != nullptr; }
    nl_sock* get() const { return socket_; }

private:
    nl_sock* socket_ = nullptr;
};

enum class TableResult { Done, NoPermission, Exists, NotFound, Failed };

struct TableAnswer {
    TableResult result = TableResult::Done;
    std::string error;  // the kernel's words when not Done
};

// The named interface and every local IPv4 address; nullopt when the kernel could not be asked.
std::optional<HostState> ReadHostState(RouteSocket& socket, const std::string& interface);
// Every IPv4 entry of the table, with the protocol field libnl itself does not read.
std::optional<std::vector<NeighbourRow>> ReadNeighbours(RouteSocket& socket);
std::optional<NeighbourRow> FindNeighbour(std::span<const NeighbourRow> rows,
                                          std::uint32_t interfaceIndex, const Ipv4Address& address);

// A permanent entry with the protocol tag. Without replace the kernel refuses when an entry for
// the address exists; with it, that entry gives way.
TableAnswer AddTaggedEntry(RouteSocket& socket, std::uint32_t interfaceIndex,
                           const Ipv4Address& address, const MacAddress& mac, bool replace);
TableAnswer DeleteEntry(RouteSocket& socket, std::uint32_t interfaceIndex,
                        const Ipv4Address& address);

}  // namespace q58::neighbour
