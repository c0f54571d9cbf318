#include "controls/modal_dialog.h"

#include <QDialog>
#include <QLayout>

#include "platform/prompts.h"

namespace q58 {

void FixDialogSize(QDialog& dialog) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    if (QLayout* layout = dialog.layout()) {
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
}

int RunModal(QDialog& dialog) {
    if (ApplicationExiting()) {
        return QDialog::Rejected;
    }
    const int result = dialog.exec();
    // Ended from inside (a signal's exit sequence) without a button: nothing was chosen.
    return ApplicationExiting() ? QDialog::Rejected : result;
}

}  // namespace q58
