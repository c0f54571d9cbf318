/*
 * Answers prompts and file requests from queues filled through the header, in order. Each request
 * is recorded before it is answered, so tests can check what was asked.
 */
#include "support/scripted_prompts.h"

namespace q58::test {

PromptAnswer ScriptedPrompts::Answer(const Prompt& prompt) {
    shown_.push_back(prompt);
    if (!answers_.empty()) {
        const PromptAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    // Once the script runs out, the answer comes from the prompt's own buttons.
    return FirstButtonAnswer(prompt.buttons);
}

std::optional<std::filesystem::path> ScriptedPrompts::AskFileName(const FileRequest& request) {
    fileRequests_.push_back(request);
    if (fileNames_.empty()) {
        return std::nullopt;
    }
    auto name = std::move(fileNames_.front());
    fileNames_.pop_front();
    return name;
}

}  // namespace q58::test
