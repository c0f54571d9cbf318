#pragma once

// Gives the console's receiver commands (configuration, files, reset, device list) their
// dialogs.

namespace q58 {

class ConsoleDialog;

void RegisterConfigurationCommands(ConsoleDialog& console);

}  // namespace q58
