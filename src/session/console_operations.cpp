#include "session/console_operations.h"

#include "session/device_selector_text.h"

namespace q58 {

bool FollowSelectedReceiver(ConsoleOperations& console, const Ipv4Address& address,
                            std::uint16_t statusPort) {
    ConsoleState& state = console.state();
    if (state.selectedEntry() == nullptr) {
        return false;
    }
    DeviceEntry& entry = state.devices.entries[state.selectedIndex];
    entry.ipAddress = address;
    entry.statusPort = statusPort;
    console.ApplySelection();
    console.BindStatusPort(statusPort);
    return true;
}

ReceiverLink LinkToSelected(ConsoleOperations& console) {
    ConsoleState& state = console.state();
    return {state.selectedAddressText(), state.receiverStatus, state.appliedSettings,
            [&console](const Ipv4Address& address, std::uint16_t statusPort) {
                return FollowSelectedReceiver(console, address, statusPort);
            }};
}

void HeadlessConsole::ApplySelection() {
    if (const DeviceEntry* entry = state_.selectedEntry()) {
        selectedMac_ = entry->macAddress;
    }
    state_.PointStatusAtSelection();
}

void HeadlessConsole::RebuildDeviceSelector() {
    state_.selectedIndex = SelectedIndexForMac(state_.devices, selectedMac_);
    const DeviceEntry* entry = state_.selectedEntry();
    if (entry == nullptr) {
        state_.receiverStatus.CloseStatusSocket();
        return;
    }
    ApplySelection();
    BindStatusPort(entry->statusPort);
}

}  // namespace q58
