/*
 * Holds one handler, one optional button and any number of menu actions for each console command,
 * indexed by the command's enum value. Every registration call re-applies the enabled state, so
 * sources added before or after a handler end up enabled exactly while the handler exists.
 */
#include "console/command_registry.h"

#include <QAction>

#include "controls/image_button.h"

namespace q58 {
namespace {

std::size_t IndexOf(ConsoleCommand command) {
    // The enum value is used directly as the array index, so each command must lie below
    // kConsoleCommandCount.
    return static_cast<std::size_t>(command);
}

}  // namespace

void CommandRegistry::AddButton(ConsoleCommand command, ImageButton* button) {
    buttons_[IndexOf(command)] = button;
    UpdateSources(command);
}

void CommandRegistry::AddAction(ConsoleCommand command, QAction* action) {
    actions_[IndexOf(command)].push_back(action);
    UpdateSources(command);
}

void CommandRegistry::SetHandler(ConsoleCommand command, std::function<void()> handler) {
    handlers_[IndexOf(command)] = std::move(handler);
    UpdateSources(command);
}

bool CommandRegistry::HasHandler(ConsoleCommand command) const {
    return static_cast<bool>(handlers_[IndexOf(command)]);
}

bool CommandRegistry::Run(ConsoleCommand command, bool detecting) const {
    // The refusal while detecting is checked before the handler, so a refused command returns
    // false even when it has a handler.
    if (detecting && IsRefusedWhileDetecting(command)) {
        return false;
    }
    // Copied: a handler may replace itself.
    const std::function<void()> handler = handlers_[IndexOf(command)];
    if (!handler) {
        return false;
    }
    handler();
    return true;
}

ImageButton* CommandRegistry::button(ConsoleCommand command) const {
    return buttons_[IndexOf(command)];
}

const std::vector<QAction*>& CommandRegistry::actions(ConsoleCommand command) const {
    return actions_[IndexOf(command)];
}

void CommandRegistry::UpdateSources(ConsoleCommand command) {
    const bool enabled = HasHandler(command);
    for (QAction* action : actions_[IndexOf(command)]) {
        action->setEnabled(enabled);
    }
    if (ImageButton* button = buttons_[IndexOf(command)]) {
        button->setEnabled(enabled);
    }
}

}  // namespace q58
