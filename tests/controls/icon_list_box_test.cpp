/*
 * Tests IconListBox, a list that draws each item's image from a shared ImageList beside
 * word-wrapped text. The fixture sizes the list to 260×200 and gives it two solid 32×16 images,
 * red at index 0 and blue at 1, so a drawn pixel shows which index was used. Item geometry comes
 * from visualItemRect after a forced layout. Painting is checked on a grab of the viewport, and
 * selection and double clicks through signal spies.
 */
#include "controls/icon_list_box.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace q58 {
namespace {

const QColor kImageRed(220, 20, 20);
const QColor kImageBlue(20, 20, 220);

// Solid fills make every pixel inside a drawn image show its index's colour.
ImageList TwoImages(int width, int height) {
    std::vector<QPixmap> images;
    for (const QColor& colour : {kImageRed, kImageBlue}) {
        QPixmap image(width, height);
        image.fill(colour);
        images.push_back(image);
    }
    return ImageList(QSize(width, height), std::move(images));
}

class IconListBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.resize(260, 200);
        list.SetImageList(&images);
    }
    QRect ItemRect(int row) {
        // Forces the pending layout so the rectangle reflects items just added.
        list.doItemsLayout();
        return list.visualItemRect(list.item(row));
    }
    // Measures text with the same word wrap and tab expansion as the list, inside the given width.
    int TextHeight(const QString& text, int width) const {
        return list.fontMetrics()
            .boundingRect(QRect(0, 0, width, 10000),
                          Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs, text)
            .height();
    }

    // Declared before list, so it is built before list and destroyed after it, since list holds
    // its address.
    ImageList images = TwoImages(32, 16);
    IconListBox list;
};

TEST_F(IconListBoxTest, ItemsKeepTheOrderTheyWereAddedIn) {
    // AddItem returns the new row and appends without sorting, so "300" stays above "100".
    EXPECT_EQ(list.AddItem("    300 (0x012C)", 1), 0);
    EXPECT_EQ(list.AddItem("    100 (0x0064)", 0), 1);
    EXPECT_EQ(list.textAt(0), "    300 (0x012C)");
    EXPECT_EQ(list.textAt(1), "    100 (0x0064)");
    EXPECT_EQ(list.imageIndexAt(0), 1);
    EXPECT_EQ(list.imageIndexAt(1), 0);
    // A row past the end reports image index -1.
    EXPECT_EQ(list.imageIndexAt(2), -1);
}

TEST_F(IconListBoxTest, ShortItemIsTheImageHeightPlusFourPlusFour) {
    ASSERT_LE(TextHeight("100", 200), 20);
    list.AddItem("100", 1);
    // While the text is no taller than 20, the image sets the height: 16 + 4 + 4 = 24.
    EXPECT_EQ(ItemRect(0).height(), 16 + 4 + 4);
}

TEST_F(IconListBoxTest, WithoutImagesAnItemIsItsTextHeightPlusFour) {
    // Without an image list the size is 0×0, and an item is its text height at the full viewport
    // width plus 4.
    list.SetImageList(nullptr);
    EXPECT_EQ(list.imageSize(), QSize(0, 0));
    list.AddItem("100", 1);
    EXPECT_EQ(ItemRect(0).height(), TextHeight("100", list.viewport()->width()) + 4);
}

TEST_F(IconListBoxTest, LongTextWrapsIntoATallerItemWithItsTextCentred) {
    const QString text =
        "a long entry that cannot fit on one line of this narrow list and has to wrap";
    list.AddItem(text, 0);
    const QRect item = ItemRect(0);
    // The text column starts 38 pixels in, the 32-pixel image plus 6, so wrapping uses the
    // viewport width minus 38.
    const int textWidth = list.viewport()->width() - (32 + 6);
    const int textHeight = TextHeight(text, textWidth);
    ASSERT_GT(textHeight, 20);
    EXPECT_EQ(item.height(), textHeight + 4);

    const IconListBox::ItemLayout layout = list.LayoutItem(item, text);
    EXPECT_EQ(layout.image.topLeft(), item.topLeft() + QPoint(3, 2));
    // The text is centred vertically: for an item of height h and text of height t, its top sits
    // (h − t) / 2 below the item's top.
    EXPECT_EQ(layout.textBlock.top() - item.top(), (item.height() - textHeight) / 2);
    EXPECT_EQ(layout.textColumn.left(), item.left() + 38);
}

TEST_F(IconListBoxTest, DrawsTheImageThreeRightAndTwoDownInItsColumn) {
    list.AddItem("100", 1);
    list.AddItem("200", 0);
    const QRect first = ItemRect(0);
    const QRect second = ItemRect(1);
    const QImage image = list.viewport()->grab().toImage();
    // Row 0 uses index 1, blue, from (3,2) to its last pixel at (34,17); one pixel left or above
    // is not image.
    EXPECT_EQ(image.pixelColor(first.topLeft() + QPoint(3, 2)), kImageBlue);
    EXPECT_EQ(image.pixelColor(first.topLeft() + QPoint(3 + 31, 2 + 15)), kImageBlue);
    EXPECT_NE(image.pixelColor(first.topLeft() + QPoint(2, 2)), kImageBlue);
    EXPECT_NE(image.pixelColor(first.topLeft() + QPoint(3, 1)), kImageBlue);
    EXPECT_EQ(image.pixelColor(second.topLeft() + QPoint(3, 2)), kImageRed);
}

TEST_F(IconListBoxTest, SelectedItemIsHighlightedBehindImageAndTextWithInverseText) {
    list.AddItem("100", 1);
    list.AddItem("200", 1);
    list.setCurrentRow(0);
    const QRect selected = ItemRect(0);
    const QRect plain = ItemRect(1);
    const QImage image = list.viewport()->grab().toImage();
    const QColor highlight = list.palette().color(QPalette::Active, QPalette::Highlight);
    const QColor base = list.palette().color(QPalette::Active, QPalette::Base);
    // Image column beside the image, and the text column past the text's end.
    EXPECT_EQ(image.pixelColor(selected.left() + 1, selected.center().y()), highlight);
    EXPECT_EQ(image.pixelColor(selected.right() - 4, selected.center().y()), highlight);
    EXPECT_EQ(image.pixelColor(plain.left() + 1, plain.center().y()), base);
    EXPECT_EQ(image.pixelColor(plain.right() - 4, plain.center().y()), base);

    const QRgb text = list.palette().color(QPalette::Active, QPalette::Text).rgb();
    // Selected text is drawn in the bitwise inverse of the Text colour, so black 0x000000 becomes
    // white 0xFFFFFF. The search looks for it only in the text column.
    const QColor inverse = QColor::fromRgb(~text & 0x00FFFFFFu);
    bool inverseFound = false;
    for (int x = selected.left() + 38; x < selected.right() && !inverseFound; ++x) {
        for (int y = selected.top(); y <= selected.bottom(); ++y) {
            if (image.pixelColor(x, y) == inverse) {
                inverseFound = true;
                break;
            }
        }
    }
    EXPECT_TRUE(inverseFound);
}

TEST_F(IconListBoxTest, ResetContentLeavesOnlyTheNewItems) {
    list.AddItem("1", 0);
    list.AddItem("2", 0);
    list.AddItem("3", 0);
    // After ResetContent rows count from 0 again.
    list.ResetContent();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.AddItem("4", 1), 0);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.imageIndexAt(0), 1);
    EXPECT_EQ(list.imageIndexAt(1), -1);
}

TEST_F(IconListBoxTest, SelectionAndDoubleClickReachTheOwner) {
    list.AddItem("100", 1);
    list.AddItem("200", 1);
    QSignalSpy selected(&list, &IconListBox::rowSelected);
    QSignalSpy doubleClicked(&list, &IconListBox::rowDoubleClicked);
    list.show();
    const QPoint second = ItemRect(1).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, second);
    ASSERT_GE(selected.count(), 1);
    // rowSelected carries the clicked row's index.
    EXPECT_EQ(selected.last().at(0).toInt(), 1);
    // A double click arrives as press, release, double click, release.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, second);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, second);
    // The full sequence must give exactly one rowDoubleClicked, carrying row 1.
    ASSERT_EQ(doubleClicked.count(), 1);
    EXPECT_EQ(doubleClicked.at(0).at(0).toInt(), 1);
}

TEST_F(IconListBoxTest, ImageIndexOutsideTheListDrawsNoImage) {
    // Index 7 is past both images, so neither colour may appear at the image position.
    list.AddItem("100", 7);
    const QRect item = ItemRect(0);
    const QImage image = list.viewport()->grab().toImage();
    EXPECT_NE(image.pixelColor(item.topLeft() + QPoint(3, 2)), kImageRed);
    EXPECT_NE(image.pixelColor(item.topLeft() + QPoint(3, 2)), kImageBlue);
}

}  // namespace
}  // namespace q58
