#pragma once

// The console's default way of asking the user: Qt's message boxes and file dialogs.

#include <memory>

#include "platform/prompts.h"

class QMessageBox;

namespace q58 {

// The box for a prompt: its title, text, icon and buttons, the escape answer for Escape and
// the window's close, and its place: over its visible owner's window and modal to it alone,
// else modal to the whole application and centred on the screen.
std::unique_ptr<QMessageBox> MakeMessageBox(const Prompt& prompt);

// Shows each prompt as a modal QMessageBox prepared as above, and each file request as Qt's
// own file dialog. A prompt without an owner belongs to the window the user works in (the
// running modal dialog, else the application's main window), so that every box stands over the
// window it speaks for where the window system alone places windows.
class MessageBoxResponder : public PromptResponder {
public:
    PromptAnswer Answer(const Prompt& prompt) override;
    std::optional<std::filesystem::path> AskFileName(const FileRequest& request) override;
};

// Installs a MessageBoxResponder for as long as it lives; main() keeps one for the life of the
// application.
class MessageBoxPrompts {
public:
    MessageBoxPrompts() : scope_(responder_) {}
    MessageBoxPrompts(const MessageBoxPrompts&) = delete;
    MessageBoxPrompts& operator=(const MessageBoxPrompts&) = delete;

private:
    MessageBoxResponder responder_;
    ScopedPromptResponder scope_;
};

}  // namespace q58
