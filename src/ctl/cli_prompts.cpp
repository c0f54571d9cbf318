/*
 * Answers each procedure's prompt from the command-line options instead of a person, records it
 * and prints it. Answer picks the reply from the prompt's buttons, pushes the prompt onto shown_
 * and its answer text onto answerTexts_, then prints, so the two vectors always grow in step and
 * messages() can pair them by index for the JSON output. AskFileName ignores the request and
 * returns whatever SetFile stored, or nothing if SetFile was never called.
 */
#include "ctl/cli_prompts.h"

#include <QJsonObject>
#include <QString>

namespace q58::ctl {
namespace {

// Ok gets an empty text, which Print and messages() both read as "no answer to show".
const char* AnswerText(PromptAnswer answer) {
    switch (answer) {
        case PromptAnswer::Yes:
            return "Yes";
        case PromptAnswer::No:
            return "No";
        case PromptAnswer::Abort:
            return "Abort";
        case PromptAnswer::Retry:
            return "Retry";
        case PromptAnswer::Ignore:
            return "Ignore";
        case PromptAnswer::Ok:
            break;
    }
    return "";
}

}  // namespace

CliPrompts::CliPrompts(const CliAnswers& answers, bool json, std::FILE* out, std::FILE* err)
    : answers_(answers), json_(json), out_(out), err_(err) {}

PromptAnswer CliPrompts::Answer(const Prompt& prompt) {
    PromptAnswer answer = PromptAnswer::Ok;
    switch (prompt.buttons) {
        case PromptButtons::Ok:
            break;
        case PromptButtons::YesNo:
            answer = answers_.yes ? PromptAnswer::Yes : PromptAnswer::No;
            break;
        case PromptButtons::AbortRetryIgnore:
            // Each AbortRetryIgnore box spends one retry: with retries 2, the first two such boxes
            // get Retry and the third gets Ignore with --yes or Abort without it. answers_ is this
            // object's own copy, so the count runs down per CliPrompts.
            if (answers_.retries > 0) {
                --answers_.retries;
                answer = PromptAnswer::Retry;
            } else {
                answer = answers_.yes ? PromptAnswer::Ignore : PromptAnswer::Abort;
            }
            break;
    }
    shown_.push_back(prompt);
    answerTexts_.emplace_back(AnswerText(answer));
    Print(prompt, AnswerText(answer));
    return answer;
}

std::optional<std::filesystem::path> CliPrompts::AskFileName(const FileRequest&) {
    return file_;
}

void CliPrompts::Print(const Prompt& prompt, const char* answer) {
    // Information boxes go to out_ only in text mode and never show an answer; every other icon
    // goes to err_ as "title: text" in both modes.
    if (prompt.icon == PromptIcon::Information) {
        if (!json_) {
            std::fprintf(out_, "%s\n", prompt.text.c_str());
            std::fflush(out_);
        }
        return;
    }
    std::fprintf(err_, "%s: %s\n", prompt.title.c_str(), prompt.text.c_str());
    if (answer[0] != '\0') {
        std::fprintf(err_, "  (answered %s)\n", answer);
    }
    std::fflush(err_);
}

QJsonArray CliPrompts::messages() const {
    QJsonArray messages;
    // Index i of shown_ and answerTexts_ belongs to the same prompt, since Answer pushes both
    // together.
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        QJsonObject message{{"title", QString::fromStdString(shown_[i].title)},
                            {"text", QString::fromStdString(shown_[i].text)}};
        if (!answerTexts_[i].empty()) {
            message.insert("answer", QString::fromStdString(answerTexts_[i]));
        }
        messages.append(message);
    }
    return messages;
}

}  // namespace q58::ctl
