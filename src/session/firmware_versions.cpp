/*
 * Formats the About box's two firmware lines from the stored versions.
 */
#include "session/firmware_versions.h"

#include <cstdio>

namespace q58 {

std::array<std::string, 2> FirmwareLines(const FirmwareVersions& versions) {
    // Either version being 0 makes both lines unknown, so one line never shows a number while the
    // other lacks one.
    if (versions.dspFirmwareVersion == 0 || versions.ucFirmwareVersion == 0) {
        return {"Receiver DSP firmware version ????", "Receiver uC firmware version ????"};
    }
    // The longest line is 36 characters plus the terminator, well inside 48.
    char dsp[48];
    char uc[48];
    std::snprintf(dsp, sizeof dsp, "Receiver DSP firmware version 0x%04X",
                  static_cast<unsigned>(versions.dspFirmwareVersion));
    std::snprintf(uc, sizeof uc, "Receiver uC firmware version 0x%04X",
                  static_cast<unsigned>(versions.ucFirmwareVersion));
    return {dsp, uc};
}

}  // namespace q58
