#include "console/history_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "console/console_dialog.h"
#include "status/widgets/history_page.h"
#include "status/widgets/status_panel.h"

namespace q58 {
namespace {

// Beside the panel (and past its statistics page when that is open), level with its top, or
// beside the console without a panel: on the side with more room, narrowed to fit there when it
// can be, else pulled back onto the screen.
void PlaceBesideStatus(ConsoleDialog& console, HistoryPage& page) {
    const QWidget* anchor = console.statusPanel();
    if (anchor == nullptr || !anchor->isVisible()) {
        anchor = &console;
    }
    QRect beside = anchor->frameGeometry();
    if (const StatusPanel* panel = console.statusPanel(); panel != nullptr &&
                                                          panel->statisticsPage() != nullptr &&
                                                          panel->statisticsPage()->isVisible()) {
        beside = beside.united(panel->statisticsPage()->frameGeometry());
    }
    const QScreen* screen = console.screen();
    if (screen == nullptr) {
        page.move(beside.right() + 1, beside.top());
        return;
    }
    const QRect area = screen->availableGeometry();
    // The window frame around the page, as far as the window manager has told us.
    const QSize frame = page.frameGeometry().size() - page.size();
    const int rightRoom = area.right() - beside.right() - frame.width();
    const int leftRoom = beside.left() - area.left() - frame.width();
    const bool onRight = rightRoom >= leftRoom;
    const int room = std::max(rightRoom, leftRoom);
    const int narrowest = page.minimumSizeHint().width();
    if (room >= narrowest && room < page.width()) {
        page.resize(room, page.height());
    }
    const int outerWidth = page.width() + frame.width();
    QPoint where(onRight ? beside.right() + 1 : beside.left() - outerWidth, beside.top());
    const int outerHeight = page.height() + frame.height();
    where.setX(
        std::clamp(where.x(), area.left(), std::max(area.left(), area.right() + 1 - outerWidth)));
    where.setY(
        std::clamp(where.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outerHeight)));
    page.move(where);
}

// The page goes to the tray and comes back with the console, as the panel does.
class FollowConsole : public QObject {
public:
    FollowConsole(QWidget& console, HistoryPage& page) : QObject(&page), page_(page) {
        console.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide && page_.isVisible()) {
            hiddenWithConsole_ = true;
            page_.hide();
        } else if (event->type() == QEvent::Show && hiddenWithConsole_) {
            hiddenWithConsole_ = false;
            page_.show();
        }
        return false;
    }

private:
    HistoryPage& page_;
    bool hiddenWithConsole_ = false;
};

}  // namespace

HistoryPage* FindHistoryWindow(const ConsoleDialog& console) {
    return console.findChild<HistoryPage*>(QString(), Qt::FindDirectChildrenOnly);
}

HistoryPage& OpenHistoryWindow(ConsoleDialog& console) {
    HistoryPage* page = FindHistoryWindow(console);
    if (page == nullptr) {
        // Owned by the console; closing the window ends it.
        page = new HistoryPage(console.state().signalHistory(), &console);
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->FollowTicks(console.state().statusTicker());
        new FollowConsole(console, *page);
        PlaceBesideStatus(console, *page);
    }
    page->show();
    page->raise();
    page->activateWindow();
    return *page;
}

}  // namespace q58
