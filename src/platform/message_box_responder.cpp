/*
 * Maps the console's prompt enums onto Qt message box icons and standard buttons, runs a modal
 * QMessageBox, and maps the returned button back to a PromptAnswer. File requests run Qt's own
 * file dialog. BoxButtons yields both the button set and the button made default, and that same
 * button is the answer when the box returns no button.
 */
#include "platform/message_box_responder.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

namespace q58 {
namespace {

// PromptIcon::None, and any value not listed, falls through to NoIcon.
QMessageBox::Icon BoxIcon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Stop:
            return QMessageBox::Critical;
        case PromptIcon::Warning:
            return QMessageBox::Warning;
        case PromptIcon::Question:
            return QMessageBox::Question;
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// The buttons in their order; the first one is the default.
struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton first;
};

// YesNo makes Yes the default, and AbortRetryIgnore makes Abort the default. Ok, and any value not
// listed, gives a lone OK that is also the default.
ButtonSet BoxButtons(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::YesNo:
            return {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes};
        case PromptButtons::AbortRetryIgnore:
            return {QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
                    QMessageBox::Abort};
        case PromptButtons::Ok:
            break;
    }
    return {QMessageBox::Ok, QMessageBox::Ok};
}

// clicked is what QMessageBox::exec returned. NoButton is replaced by fallback before matching,
// and any button not listed here, OK included, becomes PromptAnswer::Ok.
PromptAnswer AnswerOf(int clicked, QMessageBox::StandardButton fallback) {
    switch (clicked == QMessageBox::NoButton ? fallback : clicked) {
        case QMessageBox::Yes:
            return PromptAnswer::Yes;
        case QMessageBox::No:
            return PromptAnswer::No;
        case QMessageBox::Abort:
            return PromptAnswer::Abort;
        case QMessageBox::Retry:
            return PromptAnswer::Retry;
        case QMessageBox::Ignore:
            return PromptAnswer::Ignore;
        default:
            break;
    }
    return PromptAnswer::Ok;
}

}  // namespace

PromptAnswer MessageBoxResponder::Answer(const Prompt& prompt) {
    const ButtonSet buttons = BoxButtons(prompt.buttons);
    QMessageBox box(BoxIcon(prompt.icon), QString::fromStdString(prompt.title),
                    QString::fromStdString(prompt.text), buttons.buttons);
    box.setDefaultButton(buttons.first);
    return AnswerOf(box.exec(), buttons.first);
}

std::optional<std::filesystem::path> MessageBoxResponder::AskFileName(const FileRequest& request) {
    const bool save = request.mode == FileDialogMode::Save;
    QFileDialog dialog(nullptr, save ? QStringLiteral("Save As") : QStringLiteral("Open"));
    // Qt's own dialog matches the filter's patterns without regard to case, so "*.Q58" also
    // lists "*.q58" files; a platform dialog might not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving admits a name that does not exist yet; opening admits only an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromStdString(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    // A cancelled dialog, or one accepted with nothing selected, yields no path. Otherwise the
    // first selected file is taken.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

}  // namespace q58
