/*
 * Checks the pictures the console draws in code: LED pixmaps, masked indicator pixmaps, the
 * two-image PID list, six button icons, tray dishes for four states and sizes, and the application
 * icon and about picture. Each picture is turned into a QImage and inspected pixel by pixel,
 * mostly by counting fully opaque pixels or testing colours at chosen points. The tests pin down
 * sizes, transparency and broad colour, not exact artwork.
 */
#include "controls/console_pictures.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace q58 {
namespace {

// Only alpha exactly 255 counts, so partly transparent edge pixels are left out.
int OpaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
        }
    }
    return count;
}

// Each LED must fill its whole square opaquely and show the given background at its corner. The
// three centre pixels at (6,6) must differ, since the set reaches size 3 only if all do.
TEST(ConsolePicturesTest, LedsAreOpaqueTwelveByTwelveAndDistinct) {
    const QColor background(212, 208, 200);
    std::set<QRgb> centres;
    for (const LedColour colour : {LedColour::Green, LedColour::Red, LedColour::Grey}) {
        const QImage led = LedPixmap(colour, background).toImage();
        EXPECT_EQ(led.size(), QSize(kLedSize, kLedSize));
        EXPECT_EQ(OpaquePixels(led), kLedSize * kLedSize);
        EXPECT_EQ(led.pixelColor(0, 0), background);
        centres.insert(led.pixel(6, 6));
    }
    EXPECT_EQ(centres.size(), 3u);
}

// Each indicator comes from a source image whose key colour, read at the key pixel, becomes
// transparent. Every pixel must be transparent exactly when its source colour equals that key.
TEST(ConsolePicturesTest, IndicatorsTakeOutTheColourOfTheirKeyPixel) {
    struct Case {
        Indicator indicator;
        QPoint key;
        QColor keyColour;
    };
    const Case cases[] = {
        {Indicator::Check, {0, 0}, QColor(0, 0, 0)},
        {Indicator::Fault, {0, 0}, QColor(192, 192, 192)},
        {Indicator::Box, {2, 2}, QColor(192, 192, 192)},
        {Indicator::Blank, {0, 0}, QColor(192, 192, 192)},
    };
    for (const Case& c : cases) {
        // The enum is traced as an int so a failure names the indicator.
        SCOPED_TRACE(static_cast<int>(c.indicator));
        EXPECT_EQ(IndicatorKeyPixel(c.indicator), c.key);
        const QImage source = IndicatorSourceImage(c.indicator);
        ASSERT_EQ(source.size(), QSize(kIndicatorSize, kIndicatorSize));
        EXPECT_EQ(source.pixelColor(c.key), c.keyColour);
        const QImage masked = IndicatorPixmap(c.indicator).toImage();
        for (int y = 0; y < kIndicatorSize; ++y) {
            for (int x = 0; x < kIndicatorSize; ++x) {
                const bool isKey = source.pixelColor(x, y) == c.keyColour;
                EXPECT_EQ(qAlpha(masked.pixel(x, y)) == 0, isKey) << x << "," << y;
            }
        }
    }
    // Only the box's outline is left; the blank draws nothing.
    const QImage box = IndicatorPixmap(Indicator::Box).toImage();
    EXPECT_EQ(qAlpha(box.pixel(0, 0)), 255);
    // An n-pixel square's outline has 4 × (n − 1) pixels, so only the box's outline stays opaque.
    EXPECT_EQ(OpaquePixels(box), 4 * (kIndicatorSize - 1));
    EXPECT_EQ(OpaquePixels(IndicatorPixmap(Indicator::Blank).toImage()), 0);
    EXPECT_GT(OpaquePixels(IndicatorPixmap(Indicator::Check).toImage()), 10);
}

// An ink colour paints the box outline. Even ink equal to the key grey 192,192,192 leaves the
// whole outline opaque, so masking by key does not remove it.
TEST(ConsolePicturesTest, BoxOutlineTakesTheInkButNeverTheKeyGrey) {
    const QImage light = IndicatorPixmap(Indicator::Box, QColor(240, 240, 240)).toImage();
    EXPECT_EQ(light.pixelColor(0, 0), QColor(240, 240, 240));
    const QImage grey = IndicatorPixmap(Indicator::Box, QColor(192, 192, 192)).toImage();
    EXPECT_EQ(OpaquePixels(grey), 4 * (kIndicatorSize - 1));
}

TEST(ConsolePicturesTest, PidImagesAreAYellowDotAndAGreenCheck) {
    // The list holds two 32×16 images, reached through kPidIconDot and kPidIconCheck.
    const ImageList images = PidImageList();
    ASSERT_EQ(images.count(), 2);
    EXPECT_EQ(images.imageSize(), QSize(32, 16));
    const QImage dot = images.image(kPidIconDot)->toImage();
    const QImage check = images.image(kPidIconCheck)->toImage();
    EXPECT_EQ(dot.size(), QSize(32, 16));
    EXPECT_EQ(qAlpha(dot.pixel(0, 0)), 0);
    // The dot's centre is yellow: strong red, fairly strong green and little blue, with a
    // transparent corner.
    const QColor dotCentre = dot.pixelColor(18, 10);
    EXPECT_GT(dotCentre.red(), 200);
    EXPECT_GT(dotCentre.green(), 150);
    EXPECT_LT(dotCentre.blue(), 80);
    bool white = false;
    // Some pure white pixel must lie within x 12..20 and y 4..11 of the check, and (11,12) must be
    // greener than red.
    for (int x = 12; x < 21; ++x) {
        for (int y = 4; y < 12; ++y) {
            white = white || check.pixelColor(x, y) == QColor(255, 255, 255);
        }
    }
    EXPECT_TRUE(white);
    EXPECT_GT(check.pixelColor(11, 12).green(), check.pixelColor(11, 12).red());
}

TEST(ConsolePicturesTest, ButtonIconsAreThirtyTwoSquareAndDifferent) {
    std::vector<QImage> drawn;
    for (const ButtonIcon icon : {ButtonIcon::Network, ButtonIcon::Content, ButtonIcon::Satellite,
                                  ButtonIcon::Reset, ButtonIcon::Minimize, ButtonIcon::Exit}) {
        const QImage image = ButtonIconPixmap(icon).toImage();
        // Each icon fills its square partly: more than 100 opaque pixels but not all, and it must
        // differ from every earlier icon.
        EXPECT_EQ(image.size(), QSize(kButtonIconSize, kButtonIconSize));
        EXPECT_GT(OpaquePixels(image), 100);
        EXPECT_LT(OpaquePixels(image), kButtonIconSize * kButtonIconSize);
        for (const QImage& earlier : drawn) {
            EXPECT_NE(image, earlier);
        }
        drawn.push_back(image);
    }
}

// Readable on light and dark panels: each dish has near-black and near-white pixels.
TEST(ConsolePicturesTest, TrayDishesCarryADarkOutlineAndALightHalo) {
    for (const int state : {0, 1, 2, 3}) {
        for (const int size : {16, 22, 32, 64}) {
            const QImage image = TrayPixmap(state, size).toImage();
            ASSERT_EQ(image.size(), QSize(size, size));
            bool dark = false;
            bool light = false;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Pixels below alpha 200 are skipped, so both the dark outline and the light
                    // halo must be drawn nearly opaque.
                    if (c.alpha() < 200) {
                        continue;
                    }
                    dark = dark || c.lightness() < 80;
                    light = light || c.lightness() > 200;
                }
            }
            EXPECT_TRUE(dark) << state << "@" << size;
            EXPECT_TRUE(light) << state << "@" << size;
        }
    }
}

TEST(ConsolePicturesTest, TrayBeamColourFollowsTheState) {
    // Counts strongly coloured pixels of each hue at 32 pixels.
    const auto hues = [](int state) {
        const QImage image = TrayPixmap(state, 32).toImage();
        int red = 0;
        int yellow = 0;
        int green = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Only nearly opaque pixels with HSV saturation and value of at least 150 are
                // counted, which excludes greys, outlines and faint edges.
                if (c.alpha() < 250 || c.hsvSaturation() < 150 || c.value() < 150) {
                    continue;
                }
                const int hue = c.hsvHue();
                // Red lies at both ends of the 0..359 hue circle, so hues below 15 and above 345
                // both count.
                red += (hue < 15 || hue > 345) ? 1 : 0;
                yellow += (hue >= 40 && hue <= 65) ? 1 : 0;
                green += (hue >= 90 && hue <= 150) ? 1 : 0;
            }
        }
        return std::array<int, 3>{red, yellow, green};
    };
    // State 0 has no strongly coloured pixel. States 1, 2 and 3 give red, yellow and green beams,
    // and state 1 shows no green.
    EXPECT_EQ(hues(0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_GT(hues(1)[0], 10);
    EXPECT_GT(hues(2)[1], 10);
    EXPECT_GT(hues(3)[2], 10);
    EXPECT_EQ(hues(1)[2], 0);
    // Any state other than 1..3 draws state 0.
    EXPECT_EQ(TrayPixmap(4, 32).toImage(), TrayPixmap(0, 32).toImage());
    EXPECT_EQ(TrayPixmap(-1, 32).toImage(), TrayPixmap(0, 32).toImage());
}

TEST(ConsolePicturesTest, ApplicationIconAndAboutPictureAreDrawn) {
    const QIcon icon = ApplicationIcon();
    EXPECT_FALSE(icon.isNull());
    // The icon must yield a 48×48 pixmap when asked for that size.
    EXPECT_EQ(icon.pixmap(48, 48).size(), QSize(48, 48));
    EXPECT_FALSE(TrayIcon(2).isNull());
    const QImage about = AboutPicture().toImage();
    EXPECT_EQ(about.size(), QSize(kAboutPictureSize, kAboutPictureSize));
    // The about picture must be fully opaque over its whole square.
    EXPECT_EQ(OpaquePixels(about), kAboutPictureSize * kAboutPictureSize);
}

}  // namespace
}  // namespace q58
