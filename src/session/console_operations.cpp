/*
 * Every receiver selection goes through SelectReceiver: it sets the index, then either closes the
 * status socket when no entry is there, or points the status record at the entry and binds its
 * status port. FollowSelectedReceiver moves the selected entry and reselects it, and
 * LinkToSelected hands that step to procedures.
 */
#include "session/console_operations.h"

namespace q58 {

void ConsoleOperations::SelectReceiver(std::uint32_t index) {
    ConsoleState& console = state();
    console.SetSelectedIndex(index);
    const DeviceEntry* entry = console.selectedEntry();
    if (entry == nullptr) {
        console.receiverStatus().CloseStatusSocket();
        return;
    }
    const std::uint16_t statusPort = entry->statusPort;
    ApplySelection();
    BindStatusPort(statusPort);
}

bool FollowSelectedReceiver(ConsoleOperations& console, const Ipv4Address& address,
                            std::uint16_t statusPort) {
    ConsoleState& state = console.state();
    if (!state.MoveSelectedReceiver(address, statusPort)) {
        return false;
    }
    // Reselecting the same index re-points the status record and rebinds on the new port.
    console.SelectReceiver(state.selectedIndex());
    return true;
}

ReceiverLink LinkToSelected(ConsoleOperations& console) {
    ReceiverLink link = console.state().SelectedLink();
    // The lambda holds console by reference, so the link must not outlive it.
    link.follow = [&console](const Ipv4Address& address, std::uint16_t statusPort) {
        return FollowSelectedReceiver(console, address, statusPort);
    };
    return link;
}

void HeadlessConsole::ApplySelection() {
    if (const DeviceEntry* entry = state_.selectedEntry()) {
        selectedMac_ = entry->macAddress;
    }
    state_.PointStatusAtSelection();
}

void HeadlessConsole::RebuildDeviceSelector() {
    SelectReceiver(SelectedIndexForMac(state_.devices(), selectedMac_));
}

}  // namespace q58
