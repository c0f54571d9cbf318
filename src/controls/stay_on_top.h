#pragma once

// Puts a window above the others, or lets it go, without re-creating its native window, so
// nothing flickers when a dialog claims the top again.

#include <QObject>

#include <functional>

class QWidget;

namespace q58 {

void SetStaysOnTop(QWidget& window, bool onTop);
bool StaysOnTop(const QWidget& window);

// Whether a window of the given one's own (its progress window, a box, a dialog it opened)
// is showing: such a window must stand above it.
bool ShowsOwnWindow(const QWidget& window);

// Keeps a dialog that must not fall behind the console's other windows on top, except while
// it is busy or a window of its own shows. The claim is settled when the dialog shows, is
// activated or deactivated (a window of its own takes the focus) or loses a child window,
// never while it paints: a window's flags changed during its own paint leave the screen
// showing what it drew before. Owned by the window.
class TopClaim : public QObject {
public:
    // `busy`: whether the dialog's procedure holds the screen now; none means never.
    explicit TopClaim(QWidget& window, std::function<bool()> busy = {});

    // The one rule: on top unless busy or a window of its own is showing.
    bool Claims() const;
    // Applies the rule now; the dialog calls it when it stops being busy.
    void Settle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    std::function<bool()> busy_;
};

}  // namespace q58
