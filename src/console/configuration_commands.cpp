#include "console/configuration_commands.h"

#include "console/console_dialog.h"
#include "console/history_window.h"

namespace q58 {

void RegisterConfigurationCommands(ConsoleDialog& console) {
    // Each command's dialog is registered here as it is built; until then the command stays
    // disabled.
    console.SetCommandHandler(ConsoleCommand::History, [&console] { OpenHistoryWindow(console); });
}

}  // namespace q58
