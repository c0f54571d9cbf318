/*
 * Keeps two process-wide settings, the innermost installed responder and a count of live exit
 * scopes, and routes every prompt and file request through them. ShowPrompt checks the exit count
 * first, then the responder, and otherwise writes to standard error. The conventional boxes only
 * fill in a Prompt for it. The file-name functions ask the responder directly and treat an empty
 * path as cancelled.
 */
#include "platform/prompts.h"

#include <cstdio>

namespace q58 {
namespace {

// The responder of the innermost live ScopedPromptResponder.
PromptResponder* installedResponder = nullptr;
// How many ScopedApplicationExit objects live.
int exitScopes = 0;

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

PromptAnswer EscapeAnswer(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::YesNo:
            return PromptAnswer::No;
        case PromptButtons::AbortRetryIgnore:
            // Abort would end the operation the box asks about; leaving it is the harmless way.
            return PromptAnswer::Ignore;
        case PromptButtons::Ok:
            break;
    }
    return PromptAnswer::Ok;
}

// Scopes must end in reverse order of creation, since each destructor puts back exactly the
// pointer its constructor displaced.
ScopedPromptResponder::ScopedPromptResponder(PromptResponder& responder)
    : previous_(installedResponder) {
    installedResponder = &responder;
}

ScopedPromptResponder::~ScopedPromptResponder() {
    installedResponder = previous_;
}

// A counter rather than a flag, so overlapping exit scopes keep ApplicationExiting true until the
// last one ends.
ScopedApplicationExit::ScopedApplicationExit() {
    ++exitScopes;
}

ScopedApplicationExit::~ScopedApplicationExit() {
    --exitScopes;
}

bool ApplicationExiting() {
    return exitScopes > 0;
}

// The exit check comes first, so even an installed responder is not asked once the application has
// begun to end.
PromptAnswer ShowPrompt(const Prompt& prompt) {
    if (ApplicationExiting()) {
        return EscapeAnswer(prompt.buttons);
    }
    if (installedResponder != nullptr) {
        return installedResponder->Answer(prompt);
    }
    std::fprintf(stderr, "%s: %s\n", prompt.title.c_str(), prompt.text.c_str());
    return FirstButtonAnswer(prompt.buttons);
}

void PromptsOver::ShowError(const std::string& text) const {
    ShowPrompt({text, "Error", PromptIcon::Stop, PromptButtons::Ok, owner_});
}

void PromptsOver::ShowWarning(const std::string& text) const {
    ShowPrompt({text, "Warning", PromptIcon::Warning, PromptButtons::Ok, owner_});
}

bool PromptsOver::AskQuestion(const std::string& text) const {
    return ShowPrompt({text, "Question", PromptIcon::Question, PromptButtons::YesNo, owner_}) ==
           PromptAnswer::Yes;
}

void PromptsOver::ShowSuccess(const std::string& text) const {
    ShowPrompt({text, "Success", PromptIcon::Information, PromptButtons::Ok, owner_});
}

// The free functions build their boxes with no owner window.
void ShowError(const std::string& text) {
    PromptsOver(nullptr).ShowError(text);
}

void ShowWarning(const std::string& text) {
    PromptsOver(nullptr).ShowWarning(text);
}

bool AskQuestion(const std::string& text) {
    return PromptsOver(nullptr).AskQuestion(text);
}

void ShowSuccess(const std::string& text) {
    PromptsOver(nullptr).ShowSuccess(text);
}

// For example, "report" with "q58" becomes "report.q58", while "report.txt" is kept as it is. Only
// the last component's extension counts, so "a.b/report" still gets one.
std::filesystem::path WithDefaultExtension(std::filesystem::path name,
                                           const std::string& defaultExtension) {
    if (!name.has_extension() && !defaultExtension.empty()) {
        name += "." + defaultExtension;
    }
    return name;
}

std::optional<std::filesystem::path> AskSaveFileName(const std::string& filter,
                                                     const std::string& defaultExtension) {
    if (installedResponder == nullptr) {
        return std::nullopt;
    }
    // The responder is given the default extension too, but it is applied here again so that a
    // responder that ignores it still yields a name with one.
    auto name = installedResponder->AskFileName({FileDialogMode::Save, filter, defaultExtension});
    if (!name || name->empty()) {
        return std::nullopt;
    }
    return WithDefaultExtension(std::move(*name), defaultExtension);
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
    // An opened name is returned as chosen, without the default extension.
    return name;
}

}  // namespace q58
