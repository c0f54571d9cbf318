// The console as its program runs it, for process tests that must know which window is open:
// every window that shows is named on standard output ("shown <title>"), and with
// Q58_PROBE_ANSWER_FIRST set the first box is answered with its first button unshown, so a test
// can reach the dialog that box leads to. Argument: the data directory.

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "console/console_app.h"
#include "controls/message_box_responder.h"

namespace {

class ShownWindowLog : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow()) {
            std::printf("shown %s\n", widget->windowTitle().toUtf8().constData());
            std::fflush(stdout);
        }
        return false;
    }
};

class AnswerFirstBox : public q58::PromptResponder {
public:
    explicit AnswerFirstBox(q58::PromptResponder& next) : next_(next), scope_(*this) {}
    q58::PromptAnswer Answer(const q58::Prompt& prompt) override {
        if (!answered_) {
            answered_ = true;
            std::printf("answered %s\n", prompt.title.c_str());
            std::fflush(stdout);
            return q58::FirstButtonAnswer(prompt.buttons);
        }
        return next_.Answer(prompt);
    }

private:
    q58::PromptResponder& next_;
    bool answered_ = false;
    q58::ScopedPromptResponder scope_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: modal_exit_probe DATA_DIRECTORY\n");
        return 2;
    }
    ShownWindowLog log;
    app.installEventFilter(&log);
    q58::MessageBoxResponder boxes;
    const q58::ScopedPromptResponder shown(boxes);
    std::optional<AnswerFirstBox> answerFirst;
    if (!qEnvironmentVariableIsEmpty("Q58_PROBE_ANSWER_FIRST")) {
        answerFirst.emplace(boxes);
    }
    return q58::ConsoleApp::Run(std::filesystem::path(argv[1]));
}
