#pragma once

// A permanent neighbour entry that maps an address to a MAC on one interface for as long as the
// object lives. The console holds no capability: the q58-neighbour helper beside it, which alone
// has cap_net_admin, adds the entry and removes it when its standard input closes, so the entry
// goes however this process ends. A process that may change the table itself (root) holds the
// entry in-process, with the same checks and the same tag.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "formats/address_text.h"

class QProcess;

namespace q58 {

namespace neighbour {
class HeldNeighbour;
}

class NeighbourEntry {
public:
    // nullopt when the entry could not be added (no such interface, an address or MAC the
    // helper refuses, an entry of someone else for the address, no helper or no capability);
    // nothing is left behind then.
    static std::optional<NeighbourEntry> Add(std::uint32_t interfaceIndex,
                                             const Ipv4Address& address, const MacAddress& mac);

    NeighbourEntry(NeighbourEntry&& other) noexcept;
    NeighbourEntry& operator=(NeighbourEntry&&) = delete;
    NeighbourEntry(const NeighbourEntry&) = delete;
    NeighbourEntry& operator=(const NeighbourEntry&) = delete;
    ~NeighbourEntry();

    // Removes the entry now; later calls do nothing.
    void Remove();

private:
    NeighbourEntry();

    std::unique_ptr<neighbour::HeldNeighbour> inProcess_;
    std::unique_ptr<QProcess> helper_;
};

// q58-neighbour beside the running program, where it is installed and built.
std::filesystem::path NeighbourHelperPath();

// An entry can be had here: this process may change the table itself, or the helper is there
// and has its capability.
bool NeighbourEntriesAvailable();

// Removes the tagged entries that no live holder keeps: what a killed helper or process left.
// Silent; without the helper or its capability it does nothing.
void RemoveLeftoverNeighbourEntries();

}  // namespace q58
