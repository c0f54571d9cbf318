#include "console/configuration_commands.h"

#include "console/console_dialog.h"
#include "controls/window_progress.h"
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
        ResetReceiver(console.state(), progress);
    });
}

}  // namespace

void RegisterConfigurationCommands(ConsoleDialog& console) {
    // Each command's dialog is registered here as it is built; until then the command stays
    // disabled.
    RegisterSettingsCommands(console);
}

}  // namespace q58
