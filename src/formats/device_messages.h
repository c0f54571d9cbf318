#pragma once

// The texts of the device procedures' message boxes that more than one place shows.

#include <string>

#include "formats/address_text.h"

namespace q58 {

std::string AddressInUseText(const MacAddress& mac, const Ipv4Address& address);
std::string AddressOffNetworkText(const MacAddress& mac, const Ipv4Address& address);
std::string UnableToCommunicateText(const MacAddress& mac, const Ipv4Address& address);
inline constexpr const char* kDeviceListFullText =
    "Unable to add device to device list -- Device list full";
// Followed by the helper's path: what a move by MAC says, before it sends anything, where it
// cannot have its temporary neighbour entry.
inline constexpr const char* kNeighbourHelperText =
    "Moving a receiver to a new address needs the program q58-neighbour, installed with the "
    "console, with the right to add neighbour entries. An administrator gives it that right "
    "once with:\n\nsudo setcap cap_net_admin+ep ";

}  // namespace q58
