#pragma once

// The console's commands as its buttons, menus and tray menu send them, and which of them the
// console refuses, silently, while its start-up auto-detection runs.

namespace q58 {

enum class ConsoleCommand {
    NetworkConfiguration,
    ContentConfiguration,
    SatelliteConfiguration,
    Reset,
    Minimize,
    Exit,
    Save,
    Load,
    ManageDeviceList,
    Help,
    About,
    History,
    OpenConsole,  // the tray menu's restore
};

inline constexpr int kConsoleCommandCount = static_cast<int>(ConsoleCommand::OpenConsole) + 1;

// Exit and the restore run whatever the console is doing: closing must always work, and so must
// bringing the window back.
constexpr bool IsRefusedWhileDetecting(ConsoleCommand command) {
    return command != ConsoleCommand::Exit && command != ConsoleCommand::OpenConsole;
}

}  // namespace q58
