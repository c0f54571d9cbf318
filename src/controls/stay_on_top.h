#pragma once

// Puts a window above the others, or lets it go, without re-creating its native window, so
// nothing flickers when a dialog claims the top at every repaint.

class QWidget;

namespace q58 {

void SetStaysOnTop(QWidget& window, bool onTop);
bool StaysOnTop(const QWidget& window);

// Makes the window claim the top each time it is painted, as the dialogs that must not fall
// behind other windows do; giving the top up before a progress window shows is still the
// dialog's own step. Lasts as long as the window.
void StayOnTopWhenPainted(QWidget& window);

}  // namespace q58
