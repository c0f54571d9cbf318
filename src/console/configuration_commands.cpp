#include "console/configuration_commands.h"

#include "console/console_dialog.h"

namespace q58 {

void RegisterConfigurationCommands(ConsoleDialog& console) {
    // Each command's dialog is registered here as it is built; until then the command stays
    // disabled.
    static_cast<void>(console);
}

}  // namespace q58
