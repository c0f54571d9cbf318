/*
 * Tests TopClaim, which keeps a dialog's stay-on-top flag in step with Claims(). Claims() is false
 * while a window of the dialog's own is shown or the busy callback returns true. Settle applies
 * Claims() to the flag, and showing the dialog or a child window's end does so too. It also checks
 * that WindowProgress centres over the console until its dialog is shown.
 */
#include "controls/stay_on_top.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>
#include <memory>

#include "controls/window_progress.h"

namespace q58 {
namespace {

TEST(TopClaim, ClaimsWhenShownAndYieldsWhileAWindowOfItsOwnOrItsProcedureShows) {
    QDialog dialog;
    bool busy = false;
    // The callback is consulted when Claims runs, so flipping busy changes nothing until Settle.
    auto* claim = new TopClaim(dialog, [&] { return busy; });  // owned by the dialog
    dialog.show();
    EXPECT_TRUE(StaysOnTop(dialog)) << "showing claims the top";

    auto box = std::make_unique<QDialog>(&dialog);
    box->show();
    EXPECT_FALSE(claim->Claims()) << "a box of its own must stand above it";
    claim->Settle();
    EXPECT_FALSE(StaysOnTop(dialog));
    box.reset();
    EXPECT_TRUE(StaysOnTop(dialog)) << "the box gone, it claims the top again";

    busy = true;
    EXPECT_FALSE(claim->Claims());
    claim->Settle();
    EXPECT_FALSE(StaysOnTop(dialog));
    busy = false;
    claim->Settle();
    EXPECT_TRUE(StaysOnTop(dialog));

    auto child = std::make_unique<QWidget>(&dialog);
    child->show();
    EXPECT_TRUE(claim->Claims()) << "a widget inside it is no window of its own";
}

TEST(TopClaim, PaintingLeavesTheWindowsFlagsAlone) {
    QDialog dialog;
    new TopClaim(dialog);  // owned by the dialog
    dialog.show();
    QApplication::processEvents();
    ASSERT_TRUE(StaysOnTop(dialog));
    // The flag is cleared by hand and the dialog is painted several ways; none of them resettles
    // it.
    SetStaysOnTop(dialog, false);
    dialog.repaint();
    dialog.update();
    QApplication::sendPostedEvents(&dialog, QEvent::UpdateRequest);
    EXPECT_FALSE(StaysOnTop(dialog)) << "only showing, activation and a child's end settle it";
}

TEST(WindowProgress, StandsOverTheConsoleWhileItsDialogIsNotShownYet) {
    QWidget console;
    console.setGeometry(400, 300, 500, 400);
    console.show();
    QDialog dialog(&console);
    WindowProgress progress(dialog);
    progress.Open();
    ASSERT_TRUE(progress.window().isOpen());
    EXPECT_LE(
        (progress.window().window()->frameGeometry().center() - console.frameGeometry().center())
            .manhattanLength(),
        2);
    progress.Close();

    dialog.setGeometry(0, 0, 200, 100);
    dialog.show();
    progress.Open();
    EXPECT_EQ(progress.window().window()->frameGeometry().center(), dialog.frameGeometry().center())
        << "once shown, over its own dialog";
}

}  // namespace
}  // namespace q58
