#pragma once

// The console's lists as the device list dialog receives them, and taken back when the user
// saves there.

#include "devices/device_list_editor.h"
#include "session/console_state.h"

namespace q58 {

DeviceListCopy CopyForDeviceListDialog(const ConsoleState& state);
// The table, the selection, the host snapshot and the usable ports; nothing else changes.
void TakeBackDeviceList(ConsoleState& state, const DeviceListCopy& copy);

}  // namespace q58
