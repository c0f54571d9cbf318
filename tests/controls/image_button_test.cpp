/*
 * Tests ImageButton, a push button that paints its own border, icon and wrapped caption. The
 * fixture makes an 80×64 raised button with a solid 32×32 red icon above the caption "Network",
 * and SetIcon, SetFlat and SetAlign return 0 on success. Layout is checked through iconRect,
 * captionArea and textRect, and painting by comparing grabbed pixels with palette roles. The tests
 * cover raised, pressed, default, focused, flat, hovered and disabled buttons, alignment limits,
 * caption wrapping and clicks.
 */
#include "controls/image_button.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

namespace q58 {
namespace {

QPixmap SolidIcon(int width, int height, const QColor& colour = QColor(200, 30, 30)) {
    QPixmap icon(width, height);
    icon.fill(colour);
    return icon;
}

// A button configured as the console configures its six: icon above the caption, raised.
class ImageButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        button.resize(80, 64);
        ASSERT_EQ(button.SetIcon(SolidIcon(32, 32)), 0);
        ASSERT_EQ(button.SetFlat(false, true), 0);
        ASSERT_EQ(button.SetAlign(ImageButton::kAlignAbove, true), 0);
    }

    QImage Render() { return button.grab().toImage(); }
    // Rendered pixels are 8-bit per channel; palette colours compare as such.
    QRgb Role(QPalette::ColorRole role) const { return button.palette().color(role).rgb(); }

    ImageButton button{QStringLiteral("Network")};
};

TEST_F(ImageButtonTest, IconAboveCaptionCentredThreePixelsFromTheTop) {
    // The icon sits at x (80 − 32) / 2 = 24 and 3 down. The caption area starts at y 32, the
    // icon's height, not at its bottom edge at 35, and the text is centred in it both ways.
    EXPECT_EQ(button.iconRect(), QRect((80 - 32) / 2, 3, 32, 32));
    EXPECT_EQ(button.captionArea(), QRect(0, 32, 80, 32));
    const QRect text = button.textRect();
    const QRect area = button.captionArea();
    EXPECT_EQ(text.left() - area.left(), (area.width() - text.width()) / 2);
    EXPECT_EQ(text.top() - area.top(), (area.height() - text.height()) / 2);
}

TEST_F(ImageButtonTest, RaisedBorderWhenNeitherFocusedNorPressed) {
    // Raised: light on the outer top and left, midlight one pixel in, shadow on the outer right
    // and bottom including two corners, dark one pixel in, and the button face from (2,2).
    const QImage image = Render();
    const int right = button.width() - 1;
    const int bottom = button.height() - 1;
    EXPECT_EQ(image.pixel(0, 0), Role(QPalette::Light));
    EXPECT_EQ(image.pixel(0, bottom - 1), Role(QPalette::Light));
    EXPECT_EQ(image.pixel(1, 1), Role(QPalette::Midlight));
    EXPECT_EQ(image.pixel(right, bottom), Role(QPalette::Shadow));
    EXPECT_EQ(image.pixel(right, 0), Role(QPalette::Shadow));
    EXPECT_EQ(image.pixel(0, bottom), Role(QPalette::Shadow));
    EXPECT_EQ(image.pixel(right - 1, bottom - 1), Role(QPalette::Dark));
    EXPECT_EQ(image.pixel(right - 1, 1), Role(QPalette::Dark));
    EXPECT_EQ(image.pixel(2, 2), Role(QPalette::Button));
    EXPECT_EQ(image.pixel(button.iconRect().topLeft()), qRgb(200, 30, 30));
}

TEST_F(ImageButtonTest, PressedDrawsAShadowFrameAndMovesIconAndCaptionByOne) {
    const QRect icon = button.iconRect();
    const QRect text = button.textRect();
    // Pressing moves icon and caption by (1,1).
    button.setDown(true);
    EXPECT_EQ(button.iconRect(), icon.translated(1, 1));
    EXPECT_EQ(button.textRect(), text.translated(1, 1));

    const QImage image = Render();
    // Pressed, the border is a single dark frame. The icon's old top-left now shows the face,
    // because the icon has moved.
    EXPECT_EQ(image.pixel(0, 0), Role(QPalette::Dark));
    EXPECT_EQ(image.pixel(button.width() - 1, button.height() - 1), Role(QPalette::Dark));
    EXPECT_EQ(image.pixel(1, 1), Role(QPalette::Button));
    EXPECT_EQ(image.pixel(icon.topLeft()), Role(QPalette::Button));
    EXPECT_EQ(image.pixel(icon.topLeft() + QPoint(1, 1)), qRgb(200, 30, 30));
}

TEST_F(ImageButtonTest, DefaultButtonGetsAFrameOutsideTheRaisedBorder) {
    // Default adds a shadow frame at the outermost pixel and pushes the raised border one pixel
    // in.
    button.setDefault(true);
    const QImage image = Render();
    EXPECT_EQ(image.pixel(0, 0), Role(QPalette::Shadow));
    EXPECT_EQ(image.pixel(1, 1), Role(QPalette::Light));
    EXPECT_EQ(image.pixel(2, 2), Role(QPalette::Midlight));
}

TEST_F(ImageButtonTest, FocusedButtonHasFrameBorderAndDottedRectangleInside) {
    QDialog dialog;
    // The fixture's button, lent to the dialog for the test and taken back before it ends.
    button.setParent(&dialog);
    // giveBack is declared after dialog, so it is destroyed first and takes the button back before
    // the dialog can delete it as a child.
    struct GiveBack {
        ImageButton& button;
        ~GiveBack() { button.setParent(nullptr); }
    } giveBack{button};
    button.move(0, 0);
    dialog.resize(100, 80);
    dialog.show();
    // The button can take focus only in a shown, active window.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    button.setFocus();
    ASSERT_TRUE(button.hasFocus());

    const QImage image = Render();
    EXPECT_EQ(image.pixel(0, 0), Role(QPalette::Shadow));
    EXPECT_EQ(image.pixel(1, 1), Role(QPalette::Light));
    // The focus rectangle runs 3 pixels inside the raised border (which starts at 1).
    const int inset = 1 + 3;
    int dots = 0;
    for (int x = inset; x < button.width() - inset; ++x) {
        // Along the focus rectangle's top row, a dotted line marks about every other pixel. For
        // width 80 the span is 72, so 35 to 37 dots are expected.
        dots += image.pixel(x, inset) == Role(QPalette::ButtonText) ? 1 : 0;
    }
    const int span = button.width() - 2 * inset;
    EXPECT_GE(dots, span / 2 - 1);
    EXPECT_LE(dots, span / 2 + 1);
    // The row just above the focus rectangle carries no dot.
    EXPECT_NE(image.pixel(inset, inset - 1), Role(QPalette::ButtonText));
}

TEST_F(ImageButtonTest, FlatButtonHasNoBorderUntilThePointerIsOverIt) {
    button.SetFlat(true);
    // Flat and not hovered, the corner shows only the face colour.
    EXPECT_EQ(Render().pixel(0, 0), Role(QPalette::Button));

    // A synthetic enter event marks the button hot, and hot draws a light and dark border.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    ASSERT_TRUE(button.isHot());
    const QImage hot = Render();
    EXPECT_EQ(hot.pixel(0, 0), Role(QPalette::Light));
    EXPECT_EQ(hot.pixel(button.width() - 1, button.height() - 1), Role(QPalette::Dark));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.isHot());

    button.SetFlat(false);
    // A raised button never becomes hot on entry.
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_FALSE(button.isHot());
}

TEST_F(ImageButtonTest, IconLeftOfCaption) {
    button.SetAlign(ImageButton::kAlignLeft);
    // Left alignment puts the icon 3 in and centred vertically at (64 − 32) / 2 = 16. The caption
    // area starts at 35 and is 80 − 35 = 45 wide.
    EXPECT_EQ(button.iconRect(), QRect(3, (64 - 32) / 2, 32, 32));
    EXPECT_EQ(button.captionArea(), QRect(3 + 32, 0, 80 - 35, 64));
}

TEST_F(ImageButtonTest, WithoutCaptionTheIconIsCentred) {
    button.setText(QString());
    for (const int alignment : {ImageButton::kAlignLeft, ImageButton::kAlignAbove}) {
        button.SetAlign(alignment);
        // With no caption the icon is centred in the whole button, (24,16), for either alignment,
        // and textRect is null.
        EXPECT_EQ(button.iconRect(), QRect(24, 16, 32, 32)) << alignment;
        EXPECT_TRUE(button.textRect().isNull());
    }
}

TEST_F(ImageButtonTest, AlignmentsBeyondThreeAreRefusedAndChangeNothing) {
    const QRect icon = button.iconRect();
    // Values outside 0..3 return kAlignRefused and keep the previous alignment and layout.
    EXPECT_EQ(button.SetAlign(4), ImageButton::kAlignRefused);
    EXPECT_EQ(button.SetAlign(-1), ImageButton::kAlignRefused);
    EXPECT_EQ(button.alignment(), ImageButton::kAlignAbove);
    EXPECT_EQ(button.iconRect(), icon);
    for (int alignment = 0; alignment <= 3; ++alignment) {
        EXPECT_EQ(button.SetAlign(alignment), 0);
    }
}

TEST_F(ImageButtonTest, IconWithoutASizeIsRefused) {
    // A pixmap without a size returns 1 and leaves no icon, so the caption area becomes the whole
    // button.
    EXPECT_EQ(button.SetIcon(QPixmap()), 1);
    EXPECT_TRUE(button.image().isNull());
    EXPECT_TRUE(button.iconRect().isNull());
    EXPECT_EQ(button.captionArea(), button.rect());
}

TEST_F(ImageButtonTest, LongCaptionWrapsAndStaysCentred) {
    const QRect oneLine = button.textRect();
    button.setText(QStringLiteral("Minimize the application to the tray"));
    const QRect wrapped = button.textRect();
    // A long caption wraps to a taller textRect no wider than the button and stays centred
    // horizontally.
    EXPECT_GT(wrapped.height(), oneLine.height());
    EXPECT_LE(wrapped.width(), button.width());
    const QRect area = button.captionArea();
    EXPECT_EQ(wrapped.left() - area.left(), (area.width() - wrapped.width()) / 2);
}

TEST_F(ImageButtonTest, DoubleClickGivesTwoClicks) {
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    button.show();
    // The sequence a double click arrives as: press, release, double click, release.
    const QPoint at(40, 30);
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(&button, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, at);
    // The double click counts as a second click, so the sequence gives exactly two clicked
    // signals.
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(ImageButtonTest, DisabledButtonStillRenders) {
    button.setEnabled(false);
    const QImage image = Render();
    EXPECT_FALSE(image.isNull());
    // Disabled, the icon is not drawn in its plain colour.
    EXPECT_NE(image.pixel(button.iconRect().topLeft()), qRgb(200, 30, 30));
}

TEST_F(ImageButtonTest, SizeHintFitsIconAndCaption) {
    const QSize hint = button.sizeHint();
    // The hint leaves room for the icon height plus one text line, and at least the icon's width.
    EXPECT_GE(hint.height(), 32 + button.fontMetrics().height());
    EXPECT_GE(hint.width(), 32);
}

}  // namespace
}  // namespace q58
