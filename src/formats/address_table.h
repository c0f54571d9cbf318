#pragma once

// The host's IPv4 address table as the platform reads it.

#include <cstddef>
#include <cstdint>

#include "formats/address_text.h"

namespace q58 {

// The console never looks at more rows of the host's address table than this; a host with
// more makes the table request fail, as a fixed-size table buffer would.
inline constexpr std::size_t kMaxAddressTableRows = 33;

// One row of the host's address table, in the order the host lists its addresses.
struct AddressTableRow {
    Ipv4Address address{};
    Ipv4Address mask{};
    std::uint32_t interfaceIndex = 0;
};

}  // namespace q58
