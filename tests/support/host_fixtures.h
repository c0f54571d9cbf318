#pragma once

#include "formats/host_addresses.h"

namespace q58::test {

// A host with one adaptor, 192.168.1.57/24, as the address rules' examples use.
inline HostAddressList HostOn192168() {
    HostAddressList hosts;
    hosts.addresses[0] = {192, 168, 1, 57};
    hosts.masks[0] = {255, 255, 255, 0};
    hosts.count = 1;
    return hosts;
}

}  // namespace q58::test
