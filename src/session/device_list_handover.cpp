/*
 * Copies the table, selection, host addresses and usable ports out to the device list dialog, and
 * writes those four back on save.
 */
#include "session/device_list_handover.h"

namespace q58 {

DeviceListCopy CopyForDeviceListDialog(const ConsoleState& state) {
    return {state.devices(), state.selectedIndex(), state.hostAddresses(), state.statusPorts()};
}

void TakeBackDeviceList(ConsoleState& state, const DeviceListCopy& copy) {
    state.SetDevices(copy.devices);
    state.SetSelectedIndex(copy.selectedIndex);
    state.SetHostAddresses(copy.hosts);
    state.SetStatusPorts(copy.statusPorts);
}

}  // namespace q58
