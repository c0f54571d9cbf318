#pragma once

// The "Selected Device" list's item texts. The rule that keeps a receiver selected by its MAC
// address when the list is rebuilt is SelectedIndexForMac (formats/device_list.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/device_list.h"

namespace q58 {

// "%02X-%02X-%02X-%02X-%02X-%02X  (%d.%d.%d.%d)"
std::string DeviceSelectorText(const DeviceEntry& entry);
// Characters 0-1, 3-4, ... 15-16 as six hexadecimal pairs; a pair that is missing or not
// hexadecimal reads as 0.
MacAddress MacOfSelectorText(std::string_view text);

}  // namespace q58
