#pragma once

// Decimal numbers as the dialogs' number fields show and take them, the same in every locale.

#include <optional>
#include <string>

namespace q58 {

// Up to six significant digits, a point as the separator: 27.5, 950, 1234.5.
std::string FormatNumberField(float value);
// Surrounding blanks allowed, a point as the separator, an exponent allowed, nothing else. No
// value for text that is not a finite number.
std::optional<double> ParseNumberField(const std::string& text);

}  // namespace q58
