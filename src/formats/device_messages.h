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

}  // namespace q58
