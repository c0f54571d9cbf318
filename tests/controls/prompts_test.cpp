/*
 * Tests the prompt layer. Free functions such as ShowError, AskQuestion and ShowPrompt hand a
 * Prompt to the current responder, or write to stderr when there is none. A test::ScriptedPrompts
 * is the current responder while it lives, recording each Prompt and answering from its script; an
 * inner one takes over until it ends. Under ScopedApplicationExit, prompts and RunModal return
 * their escape answer without asking anyone. The MessageBoxResponder tests run real QMessageBox
 * instances, end them from timers, and check their parent, modality, flags, buttons and icon.
 */
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "controls/message_box_responder.h"
#include "controls/modal_dialog.h"
#include "support/scripted_prompts.h"

namespace q58 {
namespace {

// Title, icon and button set are fixed for each call, and the text passes through unchanged. A
// lambda adapts AskQuestion's bool result to the shared signature. A fresh ScriptedPrompts for
// each case keeps shown() at exactly one prompt.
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
    for (const Case& c : cases) {
        test::ScriptedPrompts prompts;
        c.show(c.expected.text);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0], c.expected);
    }
}

// The two scripted answers go to the two questions in order. The third prompt, past the end of the
// script, is answered Abort.
TEST(PromptsTest, QuestionAnswersFromTheResponder) {
    test::ScriptedPrompts prompts;
    prompts.Script({PromptAnswer::No, PromptAnswer::Yes});
    EXPECT_FALSE(AskQuestion("first"));
    EXPECT_TRUE(AskQuestion("second"));
    EXPECT_EQ(ShowPrompt({"t", "Retry?", PromptIcon::Stop, PromptButtons::AbortRetryIgnore}),
              PromptAnswer::Abort);
}

// Only the innermost responder sees a prompt. Once it ends, the outer one receives prompts again.
TEST(PromptsTest, InnerResponderWinsAndThePreviousComesBack) {
    test::ScriptedPrompts outer;
    {
        test::ScriptedPrompts inner;
        ShowError("inner");
        EXPECT_EQ(inner.shown().size(), 1u);
        EXPECT_TRUE(outer.shown().empty());
    }
    ShowError("outer");
    ASSERT_EQ(outer.shown().size(), 1u);
    EXPECT_EQ(outer.shown()[0].text, "outer");
}

// With no responder alive, the title and the text both reach stderr. The answer is the first
// button of each set: Ok, Yes, Abort.
TEST(PromptsTest, WithoutResponderWritesToStderrAndTakesTheFirstButton) {
    struct Case {
        PromptButtons buttons;
        PromptAnswer answer;
    };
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

namespace q58 {
namespace {

// The escape answer is the declining one for each button set.
TEST(PromptsTest, EscapeAnswerIsWhatClosingTheBoxMeans) {
    EXPECT_EQ(EscapeAnswer(PromptButtons::Ok), PromptAnswer::Ok);
    EXPECT_EQ(EscapeAnswer(PromptButtons::YesNo), PromptAnswer::No);
    EXPECT_EQ(EscapeAnswer(PromptButtons::AbortRetryIgnore), PromptAnswer::Ignore);
}

// The script would answer Yes twice, yet inside the scope nothing reaches it, and RunModal rejects
// the dialog without showing it. After the scope, the script's first Yes answers the question.
TEST(PromptsTest, WhileTheApplicationExitsNothingIsAskedAndEveryBoxTakesItsEscapeAnswer) {
    test::ScriptedPrompts prompts;
    prompts.Script({PromptAnswer::Yes, PromptAnswer::Yes});
    {
        const ScopedApplicationExit exiting;
        EXPECT_TRUE(ApplicationExiting());
        EXPECT_FALSE(AskQuestion("Do you wish to enter another device?"));
        EXPECT_EQ(ShowPrompt({"t", "Error", PromptIcon::Stop, PromptButtons::AbortRetryIgnore}),
                  PromptAnswer::Ignore);
        QDialog dialog;
        EXPECT_EQ(RunModal(dialog), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible()) << "never shown";
    }
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_FALSE(ApplicationExiting());
    EXPECT_TRUE(AskQuestion("asked again once the scope is gone"));
}

// Ends the modal box that is about to run, the way its window's close or the end of its event
// loop would: with or without the escape button.
void EndNextModalBox(bool throughWindowClose) {
    // The zero-delay timer fires once the box's own event loop is running, so activeModalWidget is
    // the box. Both close() and done(0) end it without any button being clicked.
    QTimer::singleShot(0, [throughWindowClose] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (throughWindowClose) {
            box->close();
        } else {
            box->done(0);
        }
    });
}

TEST(MessageBoxResponderTest, ABoxClosedWithoutAButtonTakesItsEscapeAnswer) {
    MessageBoxResponder responder;
    for (const bool throughWindowClose : {true, false}) {
        for (const PromptButtons buttons :
             {PromptButtons::Ok, PromptButtons::YesNo, PromptButtons::AbortRetryIgnore}) {
            SCOPED_TRACE(throughWindowClose ? "window closed" : "loop ended");
            EndNextModalBox(throughWindowClose);
            EXPECT_EQ(responder.Answer({"Closed", "Question", PromptIcon::Question, buttons}),
                      EscapeAnswer(buttons));
        }
    }
}

// A shown owner, or the shown dialog that a control belongs to, becomes the parent and makes the
// box window-modal. With no owner or a hidden one, the box has no parent and is application-modal.
// A stay-on-top owner passes that flag to the box. For Yes/No, Yes is the default button and No
// the escape button.
TEST(MessageBoxResponderTest, ABoxStandsOverItsShownOwnerAndAloneOtherwise) {
    QDialog owner;
    owner.show();
    QDialog hiddenOwner;
    QDialog onTopOwner;
    onTopOwner.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    onTopOwner.show();
    auto* child = new QWidget(&owner);
    struct Case {
        const char* name;
        QObject* owner;
        QWidget* parent;
        Qt::WindowModality modality;
        bool onTop;
    };
    const Case cases[] = {
        {"no owner", nullptr, nullptr, Qt::ApplicationModal, false},
        {"a dialog", &owner, &owner, Qt::WindowModal, false},
        {"a control of the dialog", child, &owner, Qt::WindowModal, false},
        {"a hidden dialog", &hiddenOwner, nullptr, Qt::ApplicationModal, false},
        {"a dialog that stays on top", &onTopOwner, &onTopOwner, Qt::WindowModal, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto box =
            MakeMessageBox({"Text", "Warning", PromptIcon::Warning, PromptButtons::YesNo, c.owner});
        EXPECT_EQ(box->parentWidget(), c.parent);
        EXPECT_EQ(box->windowModality(), c.modality);
        EXPECT_EQ(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
        EXPECT_EQ(box->windowTitle(), "Warning");
        EXPECT_EQ(box->text(), "Text");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->defaultButton(), static_cast<QPushButton*>(box->button(QMessageBox::Yes)));
        EXPECT_EQ(box->escapeButton(), static_cast<QAbstractButton*>(box->button(QMessageBox::No)));
    }
}

// A prompt that names no window: over the dialog it runs under, else over the one window of the
// application, and none while that is hidden; as modal as ever.
TEST(MessageBoxResponderTest, ABoxOfNoWindowStandsOverTheWindowTheUserWorksIn) {
    // A 10 ms repeating timer closes whichever message box is modal and records its parent and
    // modality, so each Answer call returns by itself.
    MessageBoxResponder responder;
    QPointer<QWidget> parent;
    Qt::WindowModality modality = Qt::NonModal;
    int seen = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++seen;
            parent = box->parentWidget();
            modality = box->windowModality();
            box->close();
        }
    });
    closer.start(10);
    const Prompt prompt{"Text", "Error", PromptIcon::Stop, PromptButtons::Ok};

    QWidget main;
    main.show();
    responder.Answer(prompt);
    EXPECT_EQ(parent, &main);
    EXPECT_EQ(modality, Qt::ApplicationModal);

    // Answer runs inside dialog.exec(), so the running dialog becomes the parent; reject then ends
    // exec.
    QDialog dialog(&main);
    QTimer::singleShot(0, &dialog, [&] {
        responder.Answer(prompt);
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(parent, &dialog);
    EXPECT_EQ(modality, Qt::ApplicationModal);

    main.hide();
    responder.Answer(prompt);
    EXPECT_EQ(parent, nullptr) << "hidden to the tray";
    // Three means every one of the three boxes appeared and was closed by the timer.
    EXPECT_EQ(seen, 3);
}

TEST(MessageBoxResponderTest, ErrorBoxesCarryTheStopIcon) {
    // PromptIcon::Stop becomes QMessageBox::Critical.
    const auto box = MakeMessageBox({"Error 10054", "Error", PromptIcon::Stop, PromptButtons::Ok});
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
}

}  // namespace
}  // namespace q58
