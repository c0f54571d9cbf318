#include "console/configuration_commands.h"

#include "console/console_dialog.h"
#include "console/content_config_dialog.h"

namespace q58 {

void RegisterConfigurationCommands(ConsoleDialog& console) {
    // Each command's dialog is registered here as it is built; until then the command stays
    // disabled.
    console.SetCommandHandler(ConsoleCommand::ContentConfiguration, [&console] {
        ContentConfigDialog dialog(console, &console);
        if (dialog.Open()) {
            dialog.exec();
        }
    });
}

}  // namespace q58
