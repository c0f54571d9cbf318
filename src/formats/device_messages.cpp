/*
 * Builds message-box texts that name a receiver by MAC and IPv4 address, wrapping FormatMac and
 * FormatIpv4 output in fixed wording so every caller shows the same text.
 */
#include "formats/device_messages.h"

namespace q58 {

std::string AddressInUseText(const MacAddress& mac, const Ipv4Address& address) {
    return "The IP address you wish to use for device \n" + FormatMac(mac) + " (" +
           FormatIpv4(address) +
           ") is already in use on the network.\n\nPlease select a new IP address";
}

std::string AddressOffNetworkText(const MacAddress& mac, const Ipv4Address& address) {
    return "The IP address you wish to use for device \n" + FormatMac(mac) + " (" +
           FormatIpv4(address) +
           ") does not belong to your network.\n\nPlease select a new IP address";
}

// One line with no closing request, unlike the two address prompts above.
std::string UnableToCommunicateText(const MacAddress& mac, const Ipv4Address& address) {
    return "ERROR: Unable to communicate with device " + FormatMac(mac) + " (" +
           FormatIpv4(address) + ")";
}

}  // namespace q58
