#include "console/configuration_commands.h"

#include "console/console_dialog.h"
#include "console/manage_device_list_command.h"
#include "devices/device_list_dialog.h"

namespace q58 {

void RegisterConfigurationCommands(ConsoleDialog& console) {
    // Each command's dialog is registered here as it is built; until then the command stays
    // disabled.

    // A child of the console, living as long as it; each run starts afresh from its copies.
    auto* deviceList =
        new DeviceListDialog(console.state().FilePath(kPortHistoryFileName), &console);
    console.SetCommandHandler(ConsoleCommand::ManageDeviceList, [&console, deviceList] {
        RunManageDeviceList(console, *deviceList, [](QDialog& dialog) { return dialog.exec(); });
    });
}

}  // namespace q58
