/*
 * Converts IPv4 and MAC addresses between their octet arrays and the dotted and dashed text the
 * console shows, and checks MAC text against the vendor prefix. ParseMacText indexes characters
 * without checking them, so IsValidMacText must accept a text before it is parsed.
 */
#include "formats/address_text.h"

#include <algorithm>
#include <cstdio>

namespace q58 {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool HasVendorPrefix(const MacAddress& mac) {
    return std::equal(kVendorPrefix.begin(), kVendorPrefix.end(), mac.begin());
}

std::string FormatIpv4(const Ipv4Address& address) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    return text;
}

std::optional<Ipv4Address> ParseIpv4Text(std::string_view text) {
    Ipv4Address address{};
    std::size_t pos = 0;
    for (std::size_t octet = 0; octet < address.size(); ++octet) {
        if (octet > 0) {
            if (pos >= text.size() || text[pos] != '.') {
                return std::nullopt;
            }
            ++pos;
        }
        int value = 0;
        std::size_t digits = 0;
        // At most three digits are read per number, so "1234.0.0.0" stops after "123" and then
        // fails on the missing dot; leading zeros pass, and "010" reads as 10.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 3) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || value > 255) {
            return std::nullopt;
        }
        address[octet] = static_cast<std::uint8_t>(value);
    }
    // Any text after the fourth number, such as a trailing dot or space, rejects the whole
    // address.
    if (pos != text.size()) {
        return std::nullopt;
    }
    return address;
}

std::string FormatMac(const MacAddress& mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

std::string VendorPrefixText() {
    char text[9];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X", kVendorPrefix[0], kVendorPrefix[1],
                  kVendorPrefix[2]);
    return text;
}

bool IsValidMacText(std::string_view text) {
    if (text.size() != 17) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every third character from index 2 is a separator: 2, 5, 8, 11 and 14.
        const bool dashPosition = i % 3 == 2;
        if (dashPosition ? text[i] != '-' : HexDigitValue(text[i]) < 0) {
            return false;
        }
    }
    return text.substr(0, 8) == VendorPrefixText();
}

MacAddress ParseMacText(std::string_view validText) {
    MacAddress mac{};
    for (std::size_t k = 0; k < mac.size(); ++k) {
        // Octet k sits at characters 3k and 3k+1; for "0A" there, 0*16+10 gives 10.
        mac[k] = static_cast<std::uint8_t>(HexDigitValue(validText[3 * k]) * 16 +
                                           HexDigitValue(validText[3 * k + 1]));
    }
    return mac;
}

}  // namespace q58
