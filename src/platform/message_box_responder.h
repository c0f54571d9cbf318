#pragma once

// The console's default way of asking the user: Qt's message boxes and file dialogs.

#include "platform/prompts.h"

namespace q58 {

// Shows each prompt as a modal QMessageBox with its title, icon and buttons, and each file
// request as Qt's own file dialog.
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
