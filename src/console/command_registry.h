#pragma once

// The console's commands and their sources: each command's handler, and the buttons and menu
// items that send it, enabled exactly while the command has a handler.

#include <array>
#include <functional>
#include <vector>

#include "session/console_commands.h"

class QAction;

namespace q58 {

class ImageButton;

class CommandRegistry {
public:
    void AddButton(ConsoleCommand command, ImageButton* button);
    void AddAction(ConsoleCommand command, QAction* action);

    // Gives a command its action and enables its sources.
    void SetHandler(ConsoleCommand command, std::function<void()> handler);
    bool HasHandler(ConsoleCommand command) const;
    // False when the command was refused while detecting or has no handler; refusals give no
    // message.
    bool Run(ConsoleCommand command, bool detecting) const;

    ImageButton* button(ConsoleCommand command) const;
    const std::vector<QAction*>& actions(ConsoleCommand command) const;

private:
    void UpdateSources(ConsoleCommand command);

    std::array<std::function<void()>, kConsoleCommandCount> handlers_;
    std::array<std::vector<QAction*>, kConsoleCommandCount> actions_;
    std::array<ImageButton*, kConsoleCommandCount> buttons_{};
};

}  // namespace q58
