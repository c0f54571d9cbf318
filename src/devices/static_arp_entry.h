#pragma once

#include <optional>

#include "formats/address_text.h"
#include "platform/neighbour_entry.h"

namespace q58 {

// A temporary static neighbour entry that maps an address to a receiver's MAC while the
// receiver does not own the address yet, on the interface that reaches the address. It is
// removed when the object goes, on every path of the flow that made it.
class StaticArpEntry {
public:
    // nullopt when the entry could not be added (no interface reaches the address, or the
    // helper refused or is missing); nothing is left behind then.
    static std::optional<StaticArpEntry> Add(const Ipv4Address& address, const MacAddress& mac);

    // Removes the entry now; later calls do nothing.
    void Remove() { entry_.Remove(); }

private:
    explicit StaticArpEntry(NeighbourEntry entry) : entry_(std::move(entry)) {}

    NeighbourEntry entry_;
};

// The check a move by MAC makes before it sends anything: false when an interface reaches the
// address but this process can have no neighbour entry (no helper, or one without its
// capability); the move is refused then with Reason::NoNeighbourHelper, whose text says what to
// run. Where nothing reaches the address the move fails later in its own words, as it always
// has.
bool NeighbourEntryPossibleFor(const Ipv4Address& address);

}  // namespace q58
