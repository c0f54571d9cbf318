#include "controls/still_group_box.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace q58 {
namespace {

// The same group twice: one drawn by the style at every paint, one still.
template <typename Group>
struct GroupWindow {
    explicit GroupWindow(const QString& title) {
        window.resize(220, 120);
        auto* layout = new QGridLayout(&window);
        group = new Group(title, &window);
        layout->addWidget(group);
        auto* inside = new QGridLayout(group);
        value = new QLabel(QStringLiteral("27.500"), group);
        inside->addWidget(value);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // What the window's last paints left on the screen, not a drawing made afresh.
    QImage Picture() {
        window.repaint();
        return window.screen()->grabWindow(window.winId()).toImage();
    }
    QImage ScreenAfterValueRepaint() {
        value->repaint();
        return window.screen()->grabWindow(window.winId()).toImage();
    }

    QWidget window;
    Group* group = nullptr;
    QLabel* value = nullptr;
};

TEST(StillGroupBoxTest, LooksAsTheStyleDrawsItAndIsDrawnAgainOnlyWhenItsOptionsChange) {
    GroupWindow<QGroupBox> drawn(QStringLiteral("Satellite"));
    GroupWindow<StillGroupBox> still(QStringLiteral("Satellite"));
    EXPECT_EQ(still.Picture(), drawn.Picture());
    const int drawnBefore = still.group->drawnByStyle();
    EXPECT_GE(drawnBefore, 1);

    // New values inside are painted on the group's one colour.
    for (const char* text : {"1234.5", "", "3/4"}) {
        drawn.value->setText(QString::fromLatin1(text));
        still.value->setText(QString::fromLatin1(text));
        EXPECT_EQ(still.ScreenAfterValueRepaint(), drawn.ScreenAfterValueRepaint()) << text;
    }
    EXPECT_EQ(still.group->drawnByStyle(), drawnBefore);
    EXPECT_GE(still.group->filled(), 3);

    // A new title, a disabled group and a new size are drawn afresh.
    drawn.group->setTitle(QStringLiteral("LNB Configuration"));
    still.group->setTitle(QStringLiteral("LNB Configuration"));
    EXPECT_EQ(still.Picture(), drawn.Picture());
    drawn.group->setEnabled(false);
    still.group->setEnabled(false);
    EXPECT_EQ(still.Picture(), drawn.Picture());
    drawn.window.resize(260, 150);
    still.window.resize(260, 150);
    EXPECT_EQ(still.Picture(), drawn.Picture());
    EXPECT_GT(still.group->drawnByStyle(), drawnBefore);
}

}  // namespace
}  // namespace q58
