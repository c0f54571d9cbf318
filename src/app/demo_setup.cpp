/*
 * Gives a per-user directory under the platform's generic data location, and writes the device
 * list for a set of simulated receivers only when the file there is missing, unreadable or lists
 * other devices.
 */
#include "app/demo_setup.h"

#include <QStandardPaths>

#include "app/demo_receivers.h"
#include "devices/device_list.h"

namespace q58 {

std::filesystem::path UserDataDirectory() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(base.toStdString()) / "q58-console";
}

bool PrepareDemoDeviceList(const std::filesystem::path& directory,
                           const std::vector<sim::ReceiverState>& receivers) {
    const std::filesystem::path path = directory / kDeviceListFileName;
    const DeviceListFile wanted = DemoReceivers::DeviceListFor(receivers);
    // Only the device entries are compared, so a file whose devices already match is left exactly
    // as it is and the call reports success.
    if (const auto existing = ReadDeviceListFile(path);
        existing && existing->devices == wanted.devices) {
        return true;
    }
    return WriteDeviceListFile(wanted, path);
}

}  // namespace q58
