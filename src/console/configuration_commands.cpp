#include "console/configuration_commands.h"

#include "console/console_dialog.h"
#include "console/content_config_dialog.h"
#include "console/history_window.h"
#include "console/manage_device_list_command.h"
#include "console/network_config_dialog.h"
#include "console/satellite_config_dialog.h"
#include "controls/modal_dialog.h"
#include "controls/window_progress.h"
#include "devices/widgets/device_list_dialog.h"
#include "session/receiver_reset.h"
#include "session/settings_files.h"

namespace q58 {
namespace {

// Save, restore and reset have no dialog of their own: their progress shows over the console.
void RegisterSettingsCommands(ConsoleDialog& console) {
    console.SetCommandHandler(ConsoleCommand::Save, [&console] { SaveSettings(console.state()); });
    console.SetCommandHandler(ConsoleCommand::Load, [&console] {
        WindowProgress progress(console);
        RestoreSettings(console, progress);
    });
    console.SetCommandHandler(ConsoleCommand::Reset, [&console] {
        WindowProgress progress(console);
        ResetSelectedReceiver(console.state(), progress);
    });
}

}  // namespace

void RegisterConfigurationCommands(ConsoleDialog& console) {
    // Each command's dialog is registered here as it is built; until then the command stays
    // disabled.
    console.SetCommandHandler(ConsoleCommand::NetworkConfiguration, [&console] {
        {
            NetworkConfigDialog dialog(console, &console);
            RunModal(dialog);
        }
        // The receiver may have moved, whether or not the change was confirmed: the selector
        // shows where it is now.
        console.RebuildDeviceSelector();
    });
    console.SetCommandHandler(ConsoleCommand::SatelliteConfiguration, [&console] {
        SatelliteConfigDialog dialog(console.state(), &console);
        RunModal(dialog);
    });

    // A child of the console, living as long as it; each run starts afresh from its copies.
    auto* deviceList =
        new DeviceListDialog(console.state().FilePath(kPortHistoryFileName), &console);
    console.SetCommandHandler(ConsoleCommand::ManageDeviceList, [&console, deviceList] {
        RunManageDeviceList(console, *deviceList, [](QDialog& dialog) { return RunModal(dialog); });
    });
    console.SetCommandHandler(ConsoleCommand::ContentConfiguration, [&console] {
        ContentConfigDialog dialog(console, &console);
        if (dialog.Open()) {
            RunModal(dialog);
        }
    });
    RegisterSettingsCommands(console);
    console.SetCommandHandler(ConsoleCommand::History, [&console] { OpenHistoryWindow(console); });
}

}  // namespace q58
