/*
 * Checks the prompt functions against a test::ScriptedPrompts, which the tests treat as the active
 * responder for its lifetime: it records each Prompt shown and answers from its script. Each
 * convenience call must produce exactly one Prompt with a fixed title, icon and buttons. A nested
 * responder shadows the outer one until it is destroyed. With no responder at all, the prompt is
 * written to stderr and the first button's answer is returned.
 */
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/scripted_prompts.h"

namespace q58 {
namespace {

TEST(PromptsTest, ConventionalBoxesCarryTheirTitleIconAndButtons) {
    struct Case {
        std::function<void(const std::string&)> show;
        Prompt expected;
    };
    const Case cases[] = {
        {ShowError, {"e", "Error", PromptIcon::Stop, PromptButtons::Ok}},
        {ShowWarning, {"w", "Warning", PromptIcon::Warning, PromptButtons::Ok}},
        {[](const std::string& text) { AskQuestion(text); },
         {"q", "Question", PromptIcon::Question, PromptButtons::YesNo}},
        {ShowSuccess, {"s", "Success", PromptIcon::Information, PromptButtons::Ok}},
    };
    // Each case gets a fresh responder, so shown() holds only that case's prompt.
    for (const Case& c : cases) {
        test::ScriptedPrompts prompts;
        c.show(c.expected.text);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0], c.expected);
    }
}

TEST(PromptsTest, QuestionAnswersFromTheResponder) {
    test::ScriptedPrompts prompts;
    prompts.Script({PromptAnswer::No, PromptAnswer::Yes});
    EXPECT_FALSE(AskQuestion("first"));
    EXPECT_TRUE(AskQuestion("second"));
    // Both scripted answers are used up by now, and the test expects Abort, the first of the three
    // buttons.
    EXPECT_EQ(ShowPrompt({"t", "Retry?", PromptIcon::Stop, PromptButtons::AbortRetryIgnore}),
              PromptAnswer::Abort);
}

TEST(PromptsTest, InnerResponderWinsAndThePreviousComesBack) {
    test::ScriptedPrompts outer;
    {
        test::ScriptedPrompts inner;
        ShowError("inner");
        EXPECT_EQ(inner.shown().size(), 1u);
        // While inner exists, outer records nothing.
        EXPECT_TRUE(outer.shown().empty());
    }
    ShowError("outer");
    ASSERT_EQ(outer.shown().size(), 1u);
    EXPECT_EQ(outer.shown()[0].text, "outer");
}

TEST(PromptsTest, WithoutResponderWritesToStderrAndTakesTheFirstButton) {
    struct Case {
        PromptButtons buttons;
        PromptAnswer answer;
    };
    // The stderr capture wraps only the ShowPrompt call of each case.
    for (const Case c :
         {Case{PromptButtons::Ok, PromptAnswer::Ok}, Case{PromptButtons::YesNo, PromptAnswer::Yes},
          Case{PromptButtons::AbortRetryIgnore, PromptAnswer::Abort}}) {
        ::testing::internal::CaptureStderr();
        const PromptAnswer answer =
            ShowPrompt({"Nothing to show", "Warning", PromptIcon::Warning, c.buttons});
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        EXPECT_NE(written.find("Warning"), std::string::npos);
        EXPECT_NE(written.find("Nothing to show"), std::string::npos);
    }
}

}  // namespace
}  // namespace q58
