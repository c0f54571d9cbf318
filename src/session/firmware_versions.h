#pragma once

// The receiver firmware versions the About box shows: kept by the application for the life of
// the process, set by the console from the selected receiver's fresh status, 0 when unknown.

#include <array>
#include <cstdint>
#include <string>

namespace q58 {

struct FirmwareVersions {
    std::uint16_t dspFirmwareVersion = 0;
    std::uint16_t ucFirmwareVersion = 0;
};

// "Receiver DSP firmware version 0x%04X" and "Receiver uC firmware version 0x%04X"; both end in
// "????" when either version is 0.
std::array<std::string, 2> FirmwareLines(const FirmwareVersions& versions);

}  // namespace q58
