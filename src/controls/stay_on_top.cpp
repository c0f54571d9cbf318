#include "controls/stay_on_top.h"

#include <QEvent>
#include <QList>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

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
    // the change in place (the window manager's "above" state) and the widget only records it.
    window.overrideWindowFlags(flags);
    native->setFlags(flags);
}

bool StaysOnTop(const QWidget& window) {
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

bool ShowsOwnWindow(const QWidget& window) {
    const QList<QWidget*> children = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return std::any_of(children.begin(), children.end(), [](const QWidget* child) {
        return child->isWindow() && child->isVisible();
    });
}

TopClaim::TopClaim(QWidget& window, std::function<bool()> busy)
    : QObject(&window), window_(window), busy_(std::move(busy)) {
    window.installEventFilter(this);
}

bool TopClaim::Claims() const {
    return !(busy_ && busy_()) && !ShowsOwnWindow(window_);
}

void TopClaim::Settle() {
    if (window_.isVisible()) {
        SetStaysOnTop(window_, Claims());
    }
}

bool TopClaim::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            // Once shown, not at Show: a window whose flags change while Qt is about to map it
            // is never taken on by an X11 window manager.
            case QEvent::ShowToParent:
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
            case QEvent::ChildRemoved:
                Settle();
                break;
            default:
                break;
        }
    }
    return false;
}

}  // namespace q58
