/*
 * Leaves an existing device list alone when it names the same devices, so its other contents
 * survive; otherwise it writes a fresh one.
 */
#include "q58demo/demo_setup.h"

#include "formats/device_list.h"
#include "q58demo/demo_receivers.h"

namespace q58 {

bool PrepareDemoDeviceList(const std::filesystem::path& directory,
                           const std::vector<sim::ReceiverState>& receivers) {
    const std::filesystem::path path = directory / kDeviceListFileName;
    const DeviceListFile wanted = DemoReceivers::DeviceListFor(receivers);
    if (const auto existing = ReadDeviceListFile(path);
        existing && existing->devices == wanted.devices) {
        return true;
    }
    return WriteDeviceListFile(wanted, path);
}

}  // namespace q58
