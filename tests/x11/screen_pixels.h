#pragma once

// Whether the X server shows what a window holds: the screen read back against the window's
// own rendering, which offscreen tests cannot compare.

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <chrono>

#include "support/event_pump.h"

namespace q58::test {

// What the X server holds where the window's contents are, read back from the root window so
// that whatever covers the window shows too.
inline QImage OnScreen(const QWidget& window) {
    const QPoint at = window.mapToGlobal(QPoint(0, 0));
    return window.screen()
        ->grabWindow(0, at.x(), at.y(), window.width(), window.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What the window's widgets hold, drawn afresh.
inline QImage OwnRendering(QWidget& window) {
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Waits up to `limit` for the screen to show what the window holds.
inline bool ScreenShowsWidgets(QWidget& window,
                               std::chrono::milliseconds limit = std::chrono::seconds(1)) {
    return PumpEventsUntil([&] { return OnScreen(window) == OwnRendering(window); }, limit);
}

}  // namespace q58::test
