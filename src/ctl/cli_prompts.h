#pragma once

// The procedures' boxes and questions on a command line. Boxes become lines on standard error
// (a success in text mode on standard output); questions take their answer from the options,
// since nobody may be at a terminal: Yes only with --yes, Retry while --retries lasts, then
// Ignore with --yes or Abort. Every box is kept for the JSON output.

#include <QJsonArray>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/prompts.h"

namespace q58::ctl {

struct CliAnswers {
    bool yes = false;
    unsigned retries = 0;
};

class CliPrompts final : public PromptResponder {
public:
    // With json set, nothing goes to standard output: the texts go into messages().
    CliPrompts(const CliAnswers& answers, bool json, std::FILE* out = stdout,
               std::FILE* err = stderr);

    PromptAnswer Answer(const Prompt& prompt) override;
    // The file named on the command line.
    std::optional<std::filesystem::path> AskFileName(const FileRequest& request) override;
    void SetFile(std::filesystem::path file) { file_ = std::move(file); }

    // q58ctl's own texts, shown as the console's boxes would be.
    void Error(const std::string& text) { Answer({text, "Error", PromptIcon::Stop}); }

    const std::vector<Prompt>& shown() const { return shown_; }
    // [{title, text, answer?}]
    QJsonArray messages() const;

private:
    void Print(const Prompt& prompt, const char* answer);

    CliAnswers answers_;
    bool json_;
    std::FILE* out_;
    std::FILE* err_;
    std::optional<std::filesystem::path> file_;
    std::vector<Prompt> shown_;
    std::vector<std::string> answerTexts_;
};

}  // namespace q58::ctl
