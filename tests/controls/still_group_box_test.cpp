#include "controls/still_group_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QWidget>

namespace q58 {
namespace {

// The largest difference of a colour channel between two pictures of one size. A style scales
// its frame's image; drawn at another origin, an edge may round one level apart.
int LargestDifference(const QImage& one, const QImage& other) {
    EXPECT_EQ(one.size(), other.size());
    const QImage a = one.convertToFormat(QImage::Format_ARGB32);
    const QImage b = other.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest =
                std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

// The same group twice, one drawn by the style at every paint and one from its copy.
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
    }
    QImage Picture() { return window.grab().toImage(); }

    QWidget window;
    Group* group = nullptr;
    QLabel* value = nullptr;
};

TEST(StillGroupBoxTest, LooksAsTheStyleDrawsItAndIsDrawnAgainOnlyWhenItsOptionsChange) {
    GroupWindow<QGroupBox> drawn(QStringLiteral("Satellite"));
    GroupWindow<StillGroupBox> still(QStringLiteral("Satellite"));
    EXPECT_LE(LargestDifference(still.Picture(), drawn.Picture()), 1);
    const int first = still.group->framesDrawn();
    EXPECT_GE(first, 1);

    // New values inside repaint over the copy.
    for (const char* text : {"1234.5", "", "3/4"}) {
        drawn.value->setText(QString::fromLatin1(text));
        still.value->setText(QString::fromLatin1(text));
        still.value->repaint();
        EXPECT_LE(LargestDifference(still.Picture(), drawn.Picture()), 1) << text;
    }
    EXPECT_EQ(still.group->framesDrawn(), first);

    // A new title, a disabled group and a new size are drawn afresh.
    drawn.group->setTitle(QStringLiteral("LNB Configuration"));
    still.group->setTitle(QStringLiteral("LNB Configuration"));
    EXPECT_LE(LargestDifference(still.Picture(), drawn.Picture()), 1);
    drawn.group->setEnabled(false);
    still.group->setEnabled(false);
    EXPECT_LE(LargestDifference(still.Picture(), drawn.Picture()), 1);
    drawn.window.resize(260, 150);
    still.window.resize(260, 150);
    EXPECT_LE(LargestDifference(still.Picture(), drawn.Picture()), 1);
    EXPECT_GT(still.group->framesDrawn(), first);
}

}  // namespace
}  // namespace q58
