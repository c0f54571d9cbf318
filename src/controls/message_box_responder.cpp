#include "controls/message_box_responder.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <memory>

namespace q58 {
namespace {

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

QMessageBox::StandardButton EscapeButton(PromptButtons buttons) {
    switch (EscapeAnswer(buttons)) {
        case PromptAnswer::No:
            return QMessageBox::No;
        case PromptAnswer::Ignore:
            return QMessageBox::Ignore;
        default:
            break;
    }
    return QMessageBox::Ok;
}

PromptAnswer AnswerOf(int clicked, PromptButtons buttons) {
    switch (clicked) {
        case QMessageBox::Ok:
            return PromptAnswer::Ok;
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
    // No button: closed by the window manager, or its event loop ended with the application.
    return EscapeAnswer(buttons);
}

// A procedure that names no window speaks for the one the user works in: the dialog it runs
// under, else the application's main window, the one shown window that belongs to no other.
// None while the console is hidden to the tray.
QWidget* WorkingWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    QWidget* main = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->parentWidget() == nullptr &&
            (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog)) {
            if (main != nullptr) {
                return nullptr;
            }
            main = window;
        }
    }
    return main;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const Prompt& prompt) {
    const auto* owner = qobject_cast<QWidget*>(prompt.owner);
    QWidget* window = owner != nullptr && owner->window()->isVisible() ? owner->window() : nullptr;
    const ButtonSet buttons = BoxButtons(prompt.buttons);
    // A parent makes the box transient for its dialog, so the window manager keeps it there.
    auto box =
        std::make_unique<QMessageBox>(BoxIcon(prompt.icon), QString::fromStdString(prompt.title),
                                      QString::fromStdString(prompt.text), buttons.buttons, window);
    box->setDefaultButton(buttons.first);
    box->setEscapeButton(EscapeButton(prompt.buttons));
    if (window != nullptr) {
        box->setWindowModality(Qt::WindowModal);
        // A dialog that keeps itself above the others must not cover its own question.
        if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        }
    } else {
        // Qt centres a box without a parent on the screen.
        box->setWindowModality(Qt::ApplicationModal);
    }
    return box;
}

PromptAnswer MessageBoxResponder::Answer(const Prompt& prompt) {
    Prompt placed = prompt;
    const bool ownerless = prompt.owner == nullptr;
    if (ownerless) {
        placed.owner = WorkingWindow();
    }
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(placed);
    if (ownerless) {
        // Placed with that window, yet as modal as a box of no window: nothing else of the
        // application, the tray menu included, starts a command under it.
        box->setWindowModality(Qt::ApplicationModal);
    }
    return AnswerOf(box->exec(), prompt.buttons);
}

std::optional<std::filesystem::path> MessageBoxResponder::AskFileName(const FileRequest& request) {
    const bool save = request.mode == FileDialogMode::Save;
    QFileDialog dialog(WorkingWindow(), save ? QStringLiteral("Save As") : QStringLiteral("Open"));
    // Qt's own dialog matches the filter's patterns without regard to case, so "*.Q58" also
    // lists "*.q58" files; a platform dialog might not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromStdString(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

}  // namespace q58
