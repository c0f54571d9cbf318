#pragma once

#include <deque>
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

    const std::vector<Prompt>& shown() const { return shown_; }
    void Clear() { shown_.clear(); }

private:
    std::deque<PromptAnswer> answers_;
    std::vector<Prompt> shown_;
    ScopedPromptResponder scope_;
};

}  // namespace q58::test
