// The console as its program runs it, for process tests that must know which window is open:
// every window that shows is named on standard output ("shown <title>"), and with
// Q58_PROBE_ANSWER_FIRST set the first box is answered with its first button unshown, so a test
// can reach the dialog that box leads to. Q58_PROBE_RUN names a console command ("Reset",
// "Load") to run once the console is shown, and Q58_PROBE_FILE answers its file question.
// Argument: the data directory.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "console/console_app.h"
#include "console/console_dialog.h"
#include "controls/message_box_responder.h"
#include "session/console_commands.h"

namespace {

// Long enough for the first status of the selected receiver to arrive.
constexpr int kSettleMs = 1500;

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

class ProbeAnswers : public q58::PromptResponder {
public:
    ProbeAnswers(q58::PromptResponder& next, bool answerFirst)
        : next_(next), answered_(!answerFirst), scope_(*this) {}
    q58::PromptAnswer Answer(const q58::Prompt& prompt) override {
        if (!answered_) {
            answered_ = true;
            std::printf("answered %s\n", prompt.title.c_str());
            std::fflush(stdout);
            return q58::FirstButtonAnswer(prompt.buttons);
        }
        return next_.Answer(prompt);
    }
    std::optional<std::filesystem::path> AskFileName(const q58::FileRequest& request) override {
        const QByteArray file = qgetenv("Q58_PROBE_FILE");
        if (file.isEmpty()) {
            return next_.AskFileName(request);
        }
        return std::filesystem::path(file.toStdString());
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
    ProbeAnswers answers(boxes, !qEnvironmentVariableIsEmpty("Q58_PROBE_ANSWER_FIRST"));
    q58::ConsoleRunHooks hooks;
    const QByteArray run = qgetenv("Q58_PROBE_RUN");
    if (!run.isEmpty()) {
        hooks.afterShown = [run](q58::ConsoleDialog& console) {
            const q58::ConsoleCommand command =
                run == "Load" ? q58::ConsoleCommand::Load : q58::ConsoleCommand::Reset;
            QTimer::singleShot(kSettleMs, &console, [&console, command, run] {
                std::printf("running %s\n", run.constData());
                std::fflush(stdout);
                console.RunCommand(command);
            });
        };
    }
    return q58::ConsoleApp::Run(std::filesystem::path(argv[1]), hooks);
}
