#pragma once

// The console's menu bar and tray pop-up menu, each entry sending its command.

#include <functional>

#include "session/console_commands.h"

class QMenu;
class QMenuBar;

namespace q58 {

class CommandRegistry;

// Adds the File, Actions and Help menus to the bar and the entries of the tray menu, registers
// every entry with the registry and has it call run when triggered.
void BuildConsoleMenus(QMenuBar& menuBar, QMenu& trayMenu, CommandRegistry& registry,
                       const std::function<void(ConsoleCommand)>& run);

}  // namespace q58
