#include "controls/window_progress.h"

#include <QWidget>

#include "controls/stay_on_top.h"

namespace q58 {
namespace {

// A dialog not shown yet (during its opening download) has no place on screen: the window
// stands over the nearest shown window the dialog belongs to, the console.
const QWidget* ShownAnchor(QWidget* owner) {
    for (const QWidget* window = owner != nullptr ? owner->window() : nullptr; window != nullptr;
         window = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr) {
        if (window->isVisible()) {
            return window;
        }
    }
    return owner;
}

}  // namespace

void WindowProgress::Open() {
    if (owner_) {
        SetStaysOnTop(*owner_, false);
    }
    window_.Open(QString::fromLatin1(kProgressTitle), ShownAnchor(owner_.data()));
}

}  // namespace q58
