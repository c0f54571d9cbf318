#pragma once

// Where the simulator may bind and send. Loopback is always fine; any other address only from a
// socket that lives in a network namespace other than the initial one (the test bed's), since
// only there can a stray datagram not reach a real network.

#include <cstdint>
#include <optional>

#include "formats/address_text.h"

namespace q58::sim {

bool IsLoopback(const Ipv4Address& address);
// Not 0.0.0.0, not limited broadcast, not multicast or class E, and not the broadcast address of
// the subnet that `own` and `mask` describe.
bool IsUnicastDestination(const Ipv4Address& address, const Ipv4Address& own,
                          const Ipv4Address& mask);

// A network namespace as the kernel names it: the device and inode of its nsfs file.
struct NamespaceId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const NamespaceId&, const NamespaceId&) = default;
};

std::optional<NamespaceId> NamespaceOfThread();
std::optional<NamespaceId> NamespaceOfSocket(int descriptor);

// True only when the namespace is proven not to be the initial one: it differs from the one of
// process 1, or, where process 1 cannot be inspected, it is one of the namespaces named under
// /run/netns and not the kernel's fixed initial one. Anything unproven counts as initial.
bool IsOutsideInitialNamespace(const NamespaceId& id);

}  // namespace q58::sim
