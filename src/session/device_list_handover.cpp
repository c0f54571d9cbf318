#include "session/device_list_handover.h"

#include <algorithm>

namespace q58 {

DeviceListCopy CopyForDeviceListDialog(const ConsoleState& state) {
    const std::size_t portCount =
        std::min<std::size_t>(state.statusPortCount, state.statusPorts.size());
    return {state.devices, state.selectedIndex, state.hostAddresses,
            std::vector<std::uint16_t>(
                state.statusPorts.begin(),
                state.statusPorts.begin() + static_cast<std::ptrdiff_t>(portCount))};
}

void TakeBackDeviceList(ConsoleState& state, const DeviceListCopy& copy) {
    state.devices = copy.devices;
    state.selectedIndex = copy.selectedIndex;
    state.hostAddresses = copy.hosts;
    state.statusPorts.fill(0);
    state.statusPortCount =
        static_cast<std::uint32_t>(std::min(copy.statusPorts.size(), state.statusPorts.size()));
    std::copy_n(copy.statusPorts.begin(), state.statusPortCount, state.statusPorts.begin());
}

}  // namespace q58
