/*
 * Tests ProgressDialog, whose Open creates a separate top-level window and whose Close removes it,
 * while the object itself stays usable. Tests find that window by title among the visible
 * top-level widgets, or through window(), and read caption, text and barValue from the object.
 * They cover the percent text and bar limits, reopening, replacing an open window, and who may
 * close it. They also cover placement over an owner or the owner's parent, and what happens when
 * the owner is destroyed first.
 */
#include "controls/progress_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QWidget>
#include <climits>

namespace q58 {
namespace {

// Hidden windows are skipped even if their title matches, so a closed dialog is not found. Returns
// nullptr when no window matches.
QWidget* TopLevelTitled(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == title && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// Open with no argument uses the default caption. isModal being false means the rest of the
// application stays usable while the window shows.
TEST(ProgressDialog, OpensModelessAtZeroWithItsTitle) {
    ProgressDialog progress;
    progress.Open();
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.caption(), "Transmission Progress");
    EXPECT_EQ(progress.text(), "0%");
    EXPECT_EQ(progress.barValue(), 0);
    QWidget* window = TopLevelTitled("Transmission Progress");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isModal());
}

TEST(ProgressDialog, TakesTheCallersCaption) {
    ProgressDialog progress;
    progress.Open("Auto-Detecting Tavik Units...");
    EXPECT_EQ(progress.caption(), "Auto-Detecting Tavik Units...");
    EXPECT_NE(TopLevelTitled("Auto-Detecting Tavik Units..."), nullptr);
}

struct ProgressCase {
    int value;
    const char* text;
    int bar;
};

class ProgressValues : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressValues, TextShowsTheValueAndTheBarStopsAtItsEnds) {
    ProgressDialog progress;
    progress.Open();
    progress.SetProgress(GetParam().value);
    EXPECT_EQ(progress.text(), GetParam().text);
    EXPECT_EQ(progress.barValue(), GetParam().bar);
}

// The text shows the raw value unclamped, while the expected bar is the value plus one, held
// within 0 to 100. For example, 40 gives 41, 99 gives 100, and -1 gives 0. Open alone leaves the
// bar at 0, but SetProgress(0) gives 1.
INSTANTIATE_TEST_SUITE_P(Steps, ProgressValues,
                         ::testing::Values(ProgressCase{0, "0%", 1}, ProgressCase{40, "40%", 41},
                                           ProgressCase{99, "99%", 100},
                                           ProgressCase{100, "100%", 100},
                                           ProgressCase{139, "139%", 100},
                                           ProgressCase{-1, "-1%", 0},
                                           ProgressCase{INT_MAX, "2147483647%", 100}));

// SetProgress after Close has no window to update and must not fail. The next Open starts again at
// 0% with the bar at 0, and a repeated Close is accepted.
TEST(ProgressDialog, OpensAgainAfterClosingAndStartsAfresh) {
    ProgressDialog progress;
    progress.Open();
    progress.SetProgress(60);
    progress.Close();
    EXPECT_FALSE(progress.isOpen());
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(TopLevelTitled("Transmission Progress"), nullptr);
    progress.SetProgress(80);  // nothing to show it on

    progress.Open();
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.text(), "0%");
    EXPECT_EQ(progress.barValue(), 0);
    progress.SetProgress(20);
    EXPECT_EQ(progress.text(), "20%");
    progress.Close();
    progress.Close();
}

// Opening while already open replaces the window: the top-level count rises by one only, and the
// text resets to 0% under the new caption.
TEST(ProgressDialog, OpeningAnOpenWindowReplacesIt) {
    const auto before = QApplication::topLevelWidgets().size();
    ProgressDialog progress;
    progress.Open();
    progress.SetProgress(50);
    progress.Open("Auto-Detecting Tavik Units...");
    EXPECT_EQ(progress.text(), "0%");
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before + 1);
}

// Closing the window directly, the way a title-bar close would, leaves it visible; only the
// object's own Close hides it.
TEST(ProgressDialog, OnlyItsOwnerClosesIt) {
    ProgressDialog progress;
    progress.Open();
    QWidget* window = TopLevelTitled("Transmission Progress");
    ASSERT_NE(window, nullptr);
    window->close();
    EXPECT_TRUE(progress.isVisible());
}

// Destroying the object while its window is open takes the window with it, restoring the top-level
// count.
TEST(ProgressDialog, GoesAwayWithItsOwner) {
    const auto before = QApplication::topLevelWidgets().size();
    {
        ProgressDialog progress;
        progress.Open();
    }
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

}  // namespace
}  // namespace q58

namespace q58 {
namespace {

// Given an owner, the window is parented to it yet still a window of its own. It is centred within
// 2 pixels of the owner and wider than the caption in bold. It is fixed in size, with minimum
// equal to maximum and no maximise button. FollowOwner recentres it after the owner moves.
TEST(ProgressDialog, StandsOverTheWindowItReportsOnAndShowsItsWholeCaption) {
    QWidget owner;
    owner.setWindowTitle("Owner");
    owner.setGeometry(100, 100, 600, 200);
    owner.show();
    ProgressDialog progress(&owner);
    const QString caption = "Auto-Detecting Tavik Units...";
    progress.Open(caption);
    QWidget* window = progress.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &owner) << "transient for its owner";
    EXPECT_TRUE(window->isWindow());
    EXPECT_FALSE(window->isModal());
    EXPECT_LE((window->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(),
              2);
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_GT(window->width(), QFontMetrics(bold).horizontalAdvance(caption));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    owner.move(300, 250);
    progress.FollowOwner();
    EXPECT_LE((window->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(),
              2);
    progress.Close();
    EXPECT_EQ(progress.window(), nullptr);
}

// While the dialog owner is not yet shown, the window is parented to and centred over the dialog's
// parent. An Open after the dialog shows puts it over the dialog itself.
TEST(ProgressDialog, ADialogNotYetShownReportsOverTheWindowItBelongsTo) {
    QWidget console;
    console.setGeometry(100, 100, 600, 200);
    console.show();
    QDialog dialog(&console);
    ProgressDialog progress(&dialog);
    progress.Open();
    ASSERT_NE(progress.window(), nullptr);
    EXPECT_EQ(progress.window()->parentWidget(), &console);
    EXPECT_LE((progress.window()->frameGeometry().center() - console.frameGeometry().center())
                  .manhattanLength(),
              2);
    progress.Close();
    dialog.show();
    progress.Open();
    EXPECT_EQ(progress.window()->parentWidget(), &dialog) << "once shown, over the dialog";
}

// An owner passed to Open is destroyed while the window is open. The object then reports not open,
// SetProgress leaves the text empty, and Close and a later Open still work.
TEST(ProgressDialog, SurvivesTheWindowItReportsOn) {
    ProgressDialog progress;
    {
        QWidget owner;
        owner.show();
        progress.Open("Transmission Progress", &owner);
        ASSERT_TRUE(progress.isOpen());
    }
    EXPECT_FALSE(progress.isOpen()) << "went with its owner";
    progress.SetProgress(10);
    EXPECT_EQ(progress.text(), QString());
    progress.Close();
    progress.Open();
    EXPECT_TRUE(progress.isVisible());
}

}  // namespace
}  // namespace q58
