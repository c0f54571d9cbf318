#include <QApplication>

#include "platform/message_box_responder.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Q58 Management Console");
    q58::MessageBoxPrompts prompts;

    // The console window arrives with the console itself; until then say so rather than
    // pretend to run.
    q58::ShowPrompt({"The Q58 Management Console window is not built yet.\n"
                     "The receiver simulator (q58-sim) and the test suite are available.",
                     "Q58 Management Console", q58::PromptIcon::Information,
                     q58::PromptButtons::Ok});
    return 0;
}
