#pragma once

#include <optional>

#include "formats/address_text.h"

namespace q58 {

// A temporary static neighbour entry that maps an address to a receiver's MAC while the
// receiver does not own the address yet. It is removed when the object goes, on every path
// of the flow that made it.
class StaticArpEntry {
public:
    // nullopt when the entry could not be added (no interface reaches the address, or no
    // CAP_NET_ADMIN); nothing is left behind then.
    static std::optional<StaticArpEntry> Add(const Ipv4Address& address, const MacAddress& mac);

    StaticArpEntry(StaticArpEntry&& other) noexcept;
    StaticArpEntry& operator=(StaticArpEntry&&) = delete;
    StaticArpEntry(const StaticArpEntry&) = delete;
    StaticArpEntry& operator=(const StaticArpEntry&) = delete;
    ~StaticArpEntry() { Remove(); }

    // Removes the entry now; the result is only a hint, callers go on whatever it says.
    void Remove();

private:
    explicit StaticArpEntry(const Ipv4Address& address) : address_(address) {}

    Ipv4Address address_;
    bool active_ = true;
};

}  // namespace q58
