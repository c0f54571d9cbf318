#include "controls/wait_pump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace q58 {
namespace {

// Eats the user's input and window closes while a blocking wait lets windows repaint: the
// waiting procedure's dialog must not act on them, then or later.
class InputSwallower : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!event->spontaneous()) {
            return QObject::eventFilter(watched, event);
        }
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::Close:
                return true;
            default:
                return QObject::eventFilter(watched, event);
        }
    }
};

}  // namespace

void PumpWithoutInput() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    InputSwallower swallower;
    application->installEventFilter(&swallower);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    application->removeEventFilter(&swallower);
}

}  // namespace q58
