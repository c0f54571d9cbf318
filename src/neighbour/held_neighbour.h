#pragma once

// One neighbour entry held from its checks to its removal: what the helper does for its caller,
// and what a process that may change the table itself does in-process.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "neighbour/neighbour_rules.h"

namespace q58::neighbour {

class RouteSocket;

// The one live holder of an address on an interface: an abstract UNIX socket named after both.
// Abstract names belong to the network namespace, as the neighbour table does, and the kernel
// frees the name however its holder ends; so an entry that carries the tag while nobody holds
// its name is provably a leftover of a holder that is gone.
class EntryClaim {
public:
    // Busy when another holder has the name; Failed when no socket could be made.
    static std::variant<EntryClaim, Status> Take(std::uint32_t interfaceIndex,
                                                 const Ipv4Address& address);
    EntryClaim(EntryClaim&& other) noexcept;
    EntryClaim& operator=(EntryClaim&&) = delete;
    EntryClaim(const EntryClaim&) = delete;
    EntryClaim& operator=(const EntryClaim&) = delete;
    ~EntryClaim();

private:
    explicit EntryClaim(int fd) : fd_(fd) {}
    int fd_ = -1;
};

class HeldNeighbour {
public:
    // Checks the request against the host, claims the address, checks what the table holds
    // for it and adds the tagged permanent entry. The refusal says why not.
    static std::variant<HeldNeighbour, Verdict> Hold(const HoldRequest& request);

    HeldNeighbour(HeldNeighbour&& other) noexcept;
    HeldNeighbour& operator=(HeldNeighbour&&) = delete;
    HeldNeighbour(const HeldNeighbour&) = delete;
    HeldNeighbour& operator=(const HeldNeighbour&) = delete;
    ~HeldNeighbour();

    // Removes the entry if it is still the one added, else leaves it alone and says so. Later
    // calls do nothing.
    Verdict Release();

    // "ADDRESS MAC INTERFACE"
    std::string Description() const;

private:
    HeldNeighbour(std::unique_ptr<RouteSocket> socket, EntryClaim claim, HoldRequest request,
                  std::uint32_t interfaceIndex);

    std::unique_ptr<RouteSocket> socket_;
    std::optional<EntryClaim> claim_;
    HoldRequest request_;
    std::uint32_t interfaceIndex_ = 0;
};

// This process may change the neighbour table: CAP_NET_ADMIN is in its effective set.
bool HoldsNetAdmin();

// Removes every tagged entry whose address nobody claims: what a holder that was killed left
// behind. Untagged entries, and entries a live holder keeps, stay.
std::variant<std::vector<NeighbourRow>, Verdict> RemoveLeftovers();

}  // namespace q58::neighbour
