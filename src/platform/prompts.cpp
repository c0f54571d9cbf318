#include "platform/prompts.h"

#include <cstdio>

namespace q58 {
namespace {

// The responder of the innermost live ScopedPromptResponder.
PromptResponder* installedResponder = nullptr;

}  // namespace

PromptAnswer FirstButtonAnswer(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::YesNo:
            return PromptAnswer::Yes;
        case PromptButtons::AbortRetryIgnore:
            return PromptAnswer::Abort;
        case PromptButtons::Ok:
            break;
    }
    return PromptAnswer::Ok;
}

ScopedPromptResponder::ScopedPromptResponder(PromptResponder& responder)
    : previous_(installedResponder) {
    installedResponder = &responder;
}

ScopedPromptResponder::~ScopedPromptResponder() {
    installedResponder = previous_;
}

PromptAnswer ShowPrompt(const Prompt& prompt) {
    if (installedResponder != nullptr) {
        return installedResponder->Answer(prompt);
    }
    std::fprintf(stderr, "%s: %s\n", prompt.title.c_str(), prompt.text.c_str());
    return FirstButtonAnswer(prompt.buttons);
}

void ShowError(const std::string& text) {
    ShowPrompt({text, "Error", PromptIcon::Stop, PromptButtons::Ok});
}

void ShowWarning(const std::string& text) {
    ShowPrompt({text, "Warning", PromptIcon::Warning, PromptButtons::Ok});
}

bool AskQuestion(const std::string& text) {
    return ShowPrompt({text, "Question", PromptIcon::Question, PromptButtons::YesNo}) ==
           PromptAnswer::Yes;
}

void ShowSuccess(const std::string& text) {
    ShowPrompt({text, "Success", PromptIcon::Information, PromptButtons::Ok});
}

std::optional<std::filesystem::path> AskSaveFileName(const std::string& filter,
                                                     const std::string& defaultExtension) {
    if (installedResponder == nullptr) {
        return std::nullopt;
    }
    auto name = installedResponder->AskFileName({FileDialogMode::Save, filter, defaultExtension});
    if (!name || name->empty()) {
        return std::nullopt;
    }
    if (!name->has_extension() && !defaultExtension.empty()) {
        *name += "." + defaultExtension;
    }
    return name;
}

std::optional<std::filesystem::path> AskOpenFileName(const std::string& filter,
                                                     const std::string& defaultExtension) {
    if (installedResponder == nullptr) {
        return std::nullopt;
    }
    auto name = installedResponder->AskFileName({FileDialogMode::Open, filter, defaultExtension});
    if (!name || name->empty()) {
        return std::nullopt;
    }
    return name;
}

}  // namespace q58
