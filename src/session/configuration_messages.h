#pragma once

// Texts that more than one configuration procedure shows.

namespace q58 {

inline constexpr const char* kConfigurationAppliedText = "New configuration successfully applied";

}  // namespace q58
