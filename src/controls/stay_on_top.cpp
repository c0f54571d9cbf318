#include "controls/stay_on_top.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace q58 {
namespace {

class OnTopWhenPainted : public QObject {
public:
    explicit OnTopWhenPainted(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Paint) {
            SetStaysOnTop(window_, true);
        }
        return false;
    }

private:
    QWidget& window_;
};

}  // namespace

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

void StayOnTopWhenPainted(QWidget& window) {
    new OnTopWhenPainted(window);
}

}  // namespace q58
