#include "support/scripted_prompts.h"

namespace q58::test {

PromptAnswer ScriptedPrompts::Answer(const Prompt& prompt) {
    shown_.push_back(prompt);
    if (!answers_.empty()) {
        const PromptAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    return FirstButtonAnswer(prompt.buttons);
}

}  // namespace q58::test
