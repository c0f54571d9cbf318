// Address texts typed by the user: MAC and IPv4 fields of the device dialogs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/address_text.h"

namespace {

char Upper(char c) {
    return (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (q58::IsValidMacText(text)) {
        const q58::MacAddress mac = q58::ParseMacText(text);
        const std::string formatted = q58::FormatMac(mac);
        if (!q58::HasVendorPrefix(mac) || !q58::IsValidMacText(formatted) ||
            q58::ParseMacText(formatted) != mac || formatted.size() != text.size()) {
            std::abort();
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (Upper(text[i]) != formatted[i]) {
                std::abort();
            }
        }
    }

    if (const auto address = q58::ParseIpv4Text(text)) {
        const std::string formatted = q58::FormatIpv4(*address);
        if (q58::ParseIpv4Text(formatted) != address || formatted.size() > text.size()) {
            std::abort();
        }
    }

    // Any six bytes print as a MAC text that is valid exactly when they carry the prefix.
    if (size >= 6) {
        q58::MacAddress mac{};
        std::copy_n(data, mac.size(), mac.begin());
        const std::string formatted = q58::FormatMac(mac);
        if (q58::IsValidMacText(formatted) != q58::HasVendorPrefix(mac) ||
            (q58::HasVendorPrefix(mac) && q58::ParseMacText(formatted) != mac)) {
            std::abort();
        }
    }
    return 0;
}
