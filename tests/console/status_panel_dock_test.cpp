/*
 * Tests StatusPanelDock when the status panel is docked inside a host window. Open places the
 * panel in the host's fixed-size layout below the window's own controls. The statistics page opens
 * beside the panel, and Close gives the window its bare size back. Hiding with the console and
 * following it must leave the docked panel to move and hide only with its window.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "console/status_panel_dock.h"
#include "status/receiver_status.h"
#include "status/status_ticker.h"
#include "status/widgets/statistics_page.h"
#include "status/widgets/status_panel.h"

namespace q58 {
namespace {

// Docked inside, as where the compositor places every window: a window with controls of its
// own and the panel's place at its end.
class DockedInsideTest : public ::testing::Test {
protected:
    // The dock is built from window and ticker, which are declared before it and so already exist.
    // SetFixedSize makes the window take its layout's size hint, which the size checks rely on.
    DockedInsideTest() : dock(window, ticker) {
        auto* layout = new QVBoxLayout(&window);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        controls = new QLabel(QStringLiteral("the console's controls"), &window);
        layout->addWidget(controls);
        dock.DockInside(*layout);
        window.show();
    }

    // Maps a nested widget's rectangle into window coordinates, so it can be compared with the
    // window's rect and with other widgets.
    QRect InWindow(const QWidget& widget) const {
        return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
    }

    ReceiverStatus status;
    // The ticker's address source never yields an address.
    StatusTicker ticker{status, [] { return std::optional<Ipv4Address>(); }};
    QWidget window;
    QLabel* controls = nullptr;
    StatusPanelDock dock;
};

TEST_F(DockedInsideTest, PanelAndPageOpenInTheWindowBelowItsControlsAndCloseWithoutATrace) {
    // The size before opening; after Close the window must shrink back to exactly this.
    const QSize bare = window.sizeHint();
    dock.Open();
    StatusPanel* panel = dock.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isWindow());
    EXPECT_EQ(panel->window(), &window);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), panel->sizeHint()) << "the panel's own size, as its window had";
    // activate applies the layout's geometry now instead of on a later event, so the positions
    // read next are current.
    window.layout()->activate();
    EXPECT_GT(InWindow(*panel).top(), InWindow(*controls).bottom());
    EXPECT_TRUE(window.rect().contains(InWindow(*panel)));

    panel->ToggleStatisticsPage();
    StatisticsPage* page = panel->statisticsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isWindow());
    EXPECT_EQ(page->window(), &window);
    window.layout()->activate();
    // QRect::right is inclusive, so right() + 1 is the first column after the panel: the page sits
    // flush to its right, with the bottom edges aligned.
    EXPECT_EQ(InWindow(*page).left(), InWindow(*panel).right() + 1);
    EXPECT_EQ(InWindow(*page).bottom(), InWindow(*panel).bottom());
    EXPECT_TRUE(window.rect().contains(InWindow(*page)));

    panel->ToggleStatisticsPage();
    EXPECT_EQ(panel->statisticsPage(), nullptr);
    dock.Close();
    EXPECT_FALSE(dock.isOpen());
    window.layout()->activate();
    EXPECT_EQ(window.size(), bare) << "the window gives the room back";
}

TEST_F(DockedInsideTest, GoesAndComesWithTheWindowAlone) {
    dock.Open();
    StatusPanel* panel = dock.panel();
    panel->ToggleStatisticsPage();
    const QPoint where = panel->pos();
    // In docked mode HideWithConsole must not hide the panel itself, and Follow must not move it.
    dock.HideWithConsole();
    EXPECT_FALSE(panel->isHidden()) << "hidden with its window, not on its own";
    EXPECT_FALSE(panel->statisticsPage()->isHidden());
    window.move(window.pos() + QPoint(40, 30));
    dock.Follow();
    EXPECT_EQ(panel->pos(), where) << "a part of the window does not follow it";
    dock.ShowWithConsole();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->statisticsPage()->isVisible());
}

}  // namespace
}  // namespace q58
