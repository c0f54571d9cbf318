#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/prompts.h"

namespace q58::test {

// Records every prompt and answers from a script; an empty script answers with the first
// button's natural answer (OK, Yes, Abort).
class ScriptedPrompts : public PromptResponder {
public:
    ScriptedPrompts() : scope_(*this) {}

    void Script(std::initializer_list<PromptAnswer> answers) {
        answers_.insert(answers_.end(), answers.begin(), answers.end());
    }
    PromptAnswer Answer(const Prompt& prompt) override;

    // File dialogs answer with the scripted names in turn, none meaning Cancel; an empty script
    // cancels.
    void ScriptFileName(std::optional<std::filesystem::path> name) {
        fileNames_.push_back(std::move(name));
    }
    std::optional<std::filesystem::path> AskFileName(const FileRequest& request) override;

    const std::vector<Prompt>& shown() const { return shown_; }
    const std::vector<FileRequest>& fileRequests() const { return fileRequests_; }
    void Clear() { shown_.clear(); }

private:
    std::deque<PromptAnswer> answers_;
    std::deque<std::optional<std::filesystem::path>> fileNames_;
    std::vector<FileRequest> fileRequests_;
    std::vector<Prompt> shown_;
    ScopedPromptResponder scope_;
};

}  // namespace q58::test
