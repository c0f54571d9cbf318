#pragma once

// Puts a window above the others, or lets it go, without re-creating its native window, so
// nothing flickers when a dialog claims the top at every repaint.

class QWidget;

namespace q58 {

void SetStaysOnTop(QWidget& window, bool onTop);
bool StaysOnTop(const QWidget& window);

}  // namespace q58
