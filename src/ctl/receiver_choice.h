#pragma once

// Which listed receiver a command works on: RECEIVER as typed (a MAC, an address, an index of
// the device list or "selected"), or the list's selected receiver without one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "formats/address_text.h"
#include "formats/device_list.h"

namespace q58::ctl {

struct ReceiverChoice {
    std::optional<std::size_t> index;
    // Why none was chosen.
    std::string error;
};

// The selected receiver is the saved index, or the first entry when that is not below the count,
// as the console selects at start-up.
ReceiverChoice ChooseReceiver(const DeviceListFile& list, const std::optional<std::string>& text);

// Six hexadecimal pairs joined by "-" or by ":", of either case.
std::optional<MacAddress> ParseMacArgument(std::string_view text);

}  // namespace q58::ctl
