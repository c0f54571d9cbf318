/*
 * Turns the RECEIVER argument into an index of the device list's valid entries. It tries, in turn,
 * none or "selected", an index, a MAC and an IPv4 address, and returns an error text instead of an
 * index when none fits.
 */
#include "ctl/receiver_choice.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace q58::ctl {
namespace {

// Six two-digit pairs and five separators: 6 × 2 + 5 = 17.
constexpr std::size_t kMacTextLength = 17;

std::optional<std::size_t> ParseIndex(std::string_view text) {
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    // Every character must be a digit: "", "3a", " 3" and "+3" all fail, as does a value too large
    // for size_t.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return index;
}

}  // namespace

std::optional<MacAddress> ParseMacArgument(std::string_view text) {
    if (text.size() != kMacTextLength) {
        return std::nullopt;
    }
    const char separator = text[2];
    if (separator != '-' && separator != ':') {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Positions 2, 5, 8, 11 and 14 must repeat the separator found at position 2, so
        // "00-1a:2b-3c-4d-5e" is refused; every other position must be a hex digit.
        const bool separatorPlace = i % 3 == 2;
        const auto c = static_cast<unsigned char>(text[i]);
        if (separatorPlace ? text[i] != separator : std::isxdigit(c) == 0) {
            return std::nullopt;
        }
    }
    return ParseMacText(text);
}

ReceiverChoice ChooseReceiver(const DeviceListFile& list, const std::optional<std::string>& text) {
    const auto entries = list.devices.valid();
    if (entries.empty()) {
        return {std::nullopt, "The device list holds no receiver; 'q58ctl detect --save' fills it"};
    }
    if (!text || *text == "selected") {
        // A saved index that is not below the count falls back to the first entry: with three
        // entries, a saved index of 5 selects 0.
        return {list.selectedIndex < entries.size() ? list.selectedIndex : 0, {}};
    }
    // The index form is tried first; a dotted address or a MAC fails it, because the parse must
    // cover the whole text.
    if (const auto index = ParseIndex(*text)) {
        if (*index < entries.size()) {
            return {*index, {}};
        }
        return {std::nullopt, "No receiver at index " + *text + ": the device list holds " +
                                  std::to_string(entries.size())};
    }
    if (const auto mac = ParseMacArgument(*text)) {
        if (const auto index = list.devices.FindByMac(*mac)) {
            return {*index, {}};
        }
        return {std::nullopt, "No receiver " + FormatMac(*mac) + " in the device list"};
    }
    if (const auto address = ParseIpv4Text(*text)) {
        std::vector<std::size_t> matches;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].ipAddress == *address) {
                matches.push_back(i);
            }
        }
        // An address shared by two or more entries is refused rather than guessed.
        if (matches.size() == 1) {
            return {matches.front(), {}};
        }
        if (matches.empty()) {
            return {std::nullopt, "No receiver at " + *text + " in the device list"};
        }
        return {std::nullopt, *text +
                                  " is listed for more than one receiver: name it by its MAC "
                                  "or index"};
    }
    return {std::nullopt,
            "RECEIVER must be a MAC address, an IPv4 address, an index of the "
            "device list or 'selected', not '" +
                *text + "'"};
}

}  // namespace q58::ctl
