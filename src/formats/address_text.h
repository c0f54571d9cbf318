#pragma once

// IPv4 and MAC addresses as the console stores and shows them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace q58 {

// Four octets in dotted order, first number first.
using Ipv4Address = std::array<std::uint8_t, 4>;
// Six octets in transmission order.
using MacAddress = std::array<std::uint8_t, 6>;

// Every receiver's MAC address starts with this prefix. It is a locally administered unicast
// prefix, so the test bed may give it to virtual interfaces without clashing with real NICs.
inline constexpr std::array<std::uint8_t, 3> kVendorPrefix = {0x02, 0x51, 0x58};

bool HasVendorPrefix(const MacAddress& mac);

// "%d.%d.%d.%d"
std::string FormatIpv4(const Ipv4Address& address);
// Strict dotted decimal: four numbers 0..255 of one to three digits, nothing else.
std::optional<Ipv4Address> ParseIpv4Text(std::string_view text);

// "%02X-%02X-%02X-%02X-%02X-%02X"
std::string FormatMac(const MacAddress& mac);
// Vendor prefix text as it leads a MAC text, e.g. "02-51-58".
std::string VendorPrefixText();
// Seventeen characters, dashes at 2, 5, 8, 11 and 14, hex digits elsewhere, and the vendor
// prefix (compared as text) in characters 0..7.
bool IsValidMacText(std::string_view text);
// Only for text that IsValidMacText accepted.
MacAddress ParseMacText(std::string_view validText);
// 0..15 for a hexadecimal digit of either case, -1 for any other character.
int HexDigitValue(char c);

}  // namespace q58
