// Number fields typed by the user: symbol rate and frequency of the satellite dialog.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<double> value = q58::ParseNumberField(text);
    if (!value) {
        return 0;
    }
    if (!std::isfinite(*value)) {
        std::abort();
    }
    // What a field shows of a value it holds reads back as a number close to it.
    const auto held = static_cast<float>(*value);
    if (std::isfinite(held)) {
        const std::optional<double> shown = q58::ParseNumberField(q58::FormatNumberField(held));
        if (!shown || std::fabs(*shown - held) > 1e-5 * std::fabs(held) + 1e-37) {
            std::abort();
        }
    }
    return 0;
}
