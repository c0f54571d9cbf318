#include "controls/stay_on_top.h"

#include <QWidget>
#include <QWindow>

namespace q58 {

void SetStaysOnTop(QWidget& window, bool onTop) {
    if (StaysOnTop(window) == onTop) {
        return;
    }
    const Qt::WindowFlags flags = onTop ? window.windowFlags() | Qt::WindowStaysOnTopHint
                                        : window.windowFlags() & ~Qt::WindowStaysOnTopHint;
    QWindow* native = window.windowHandle();
    if (native == nullptr) {
        // Not shown yet: the flag goes with the window when it is created.
        window.setWindowFlags(flags);
        return;
    }
    // QWidget::setWindowFlags would hide and re-create a shown window; the native window takes
    // the change in place and the widget only records it.
    window.overrideWindowFlags(flags);
    native->setFlags(flags);
}

bool StaysOnTop(const QWidget& window) {
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace q58
