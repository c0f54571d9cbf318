#pragma once

// The demo's working directory and its device list.

#include <filesystem>
#include <vector>

#include "q58sim/receiver_state.h"

namespace q58 {

// Writes a DeviceList.cfg naming the receivers, unless the one there names exactly them already
// (so the demo keeps the receiver chosen last time). False when it cannot be written.
bool PrepareDemoDeviceList(const std::filesystem::path& directory,
                           const std::vector<sim::ReceiverState>& receivers);

}  // namespace q58
