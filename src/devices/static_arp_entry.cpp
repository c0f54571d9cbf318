#include "devices/static_arp_entry.h"

#include "devices/host_network_utils.h"

namespace q58 {

std::optional<StaticArpEntry> StaticArpEntry::Add(const Ipv4Address& address,
                                                  const MacAddress& mac) {
    if (!AddStaticArpEntry(address, mac)) {
        return std::nullopt;
    }
    return StaticArpEntry(address);
}

StaticArpEntry::StaticArpEntry(StaticArpEntry&& other) noexcept
    : address_(other.address_), active_(other.active_) {
    other.active_ = false;
}

void StaticArpEntry::Remove() {
    if (active_) {
        active_ = false;
        RemoveStaticArpEntry(address_);
    }
}

}  // namespace q58
