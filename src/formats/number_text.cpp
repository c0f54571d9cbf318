/*
 * Converts dialog number fields to and from text with std::to_chars and std::from_chars, which
 * ignore the locale, so a point is always the separator.
 */
#include "formats/number_text.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace q58 {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string FormatNumberField(float value) {
    char text[32];
    const auto result =
        std::to_chars(std::begin(text), std::end(text), value, std::chars_format::general, 6);
    // result.ptr marks the end of the written characters; 32 bytes hold any six-digit general
    // form, such as 1.23457e+38.
    return std::string(text, result.ptr);
}

std::optional<double> ParseNumberField(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && IsBlank(*first)) {
        ++first;
    }
    while (last != first && IsBlank(*(last - 1))) {
        --last;
    }
    // from_chars takes a minus but no plus.
    if (first != last && *first == '+') {
        ++first;
    }
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    // Trailing characters, overflow, and inf or nan text are all rejected.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace q58
