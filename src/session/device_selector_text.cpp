/*
 * Shows a receiver in the selector as its MAC and bracketed IPv4 address, and reads the MAC back
 * from such text.
 */
#include "session/device_selector_text.h"

#include <optional>

namespace q58 {
namespace {

std::optional<std::uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    return std::nullopt;
}

}  // namespace

std::string DeviceSelectorText(const DeviceEntry& entry) {
    return FormatMac(entry.macAddress) + "  (" + FormatIpv4(entry.ipAddress) + ")";
}

MacAddress MacOfSelectorText(std::string_view text) {
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const std::size_t at = 3 * i;
        // Every third character starts a byte; text that ends early leaves the remaining bytes
        // zero.
        if (at + 1 >= text.size()) {
            break;
        }
        const auto high = HexDigit(text[at]);
        const auto low = HexDigit(text[at + 1]);
        // A pair with a non-hex digit leaves its byte zero without ending the parse.
        if (high && low) {
            mac[i] = static_cast<std::uint8_t>(*high << 4 | *low);
        }
    }
    return mac;
}

}  // namespace q58
