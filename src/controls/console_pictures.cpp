/*
 * Draws the console's pictures in code rather than loading them. Small fixed-size indicators come
 * from 12-character pixel rows painted one pixel at a time, with one colour then keyed out to
 * transparency. The dish, button icons and About picture are antialiased vector paths drawn in a
 * 32-unit square, which Draw32 scales to the requested pixel size. TrayPixmap,
 * ApplicationIconPixmap and AboutPicture all call DrawDish with a DishLook from TrayLook, passing
 * the width of one device pixel in the current units so outlines stay one pixel wide. TrayIcon and
 * ApplicationIcon wrap their pixmap functions in DrawnIconEngine, which draws each size on first
 * request and keeps it.
 */
#include "controls/console_pictures.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace q58 {
namespace {

// The grey that the fault, box and blank indicators use as their transparent colour.
const QColor kIndicatorGrey(192, 192, 192);
// The check's background, and so its key colour, and the box outline's fallback when the caller's
// ink equals the key grey.
const QColor kIndicatorBlack(0, 0, 0);

// Twelve rows of twelve pixels: '.' is the background, the other letters are looked up by the
// caller. Pixel art keeps the transparent colour exact, which antialiased edges would not.
using PixelRows = std::array<std::string_view, 12>;

// 'h', 'd' and 'o' pick the LED's highlight, dark and outline shades in LedImage; every other
// letter, here 'b', takes the body colour.
constexpr PixelRows kLedRows = {
    "....oooo....",  //
    "..oobbbboo..",  //
    ".obhhbbbbbo.",  //
    ".ohhbbbbbbo.",  //
    "obhbbbbbbbdo",  //
    "obbbbbbbbbdo",  //
    "obbbbbbbbbdo",  //
    "obbbbbbbbddo",  //
    ".obbbbbbddo.",  //
    ".odbbbbdddo.",  //
    "..ooddddoo..",  //
    "....oooo....",
};

// IndicatorSourceImage paints 'd' a darker green and every other non-'.' letter a bright green.
constexpr PixelRows kCheckRows = {
    "............",  //
    ".........gg.",  //
    "........ggg.",  //
    ".......ggg..",  //
    ".g....gggd..",  //
    ".gg..gggd...",  //
    ".gggggggd...",  //
    "..gggggd....",  //
    "...gggd.....",  //
    "....gd......",  //
    "............",  //
    "............",
};

// Only the border is 'o', so (0, 0) is outline and the first interior pixel sampled for the key is
// (2, 2).
constexpr PixelRows kBoxRows = {
    "oooooooooooo",  //
    "o..........o",  //
    "o..........o",  //
    "o..........o",  //
    "o..........o",  //
    "o..........o",  //
    "o..........o",  //
    "o..........o",  //
    "o..........o",  //
    "o..........o",  //
    "o..........o",  //
    "oooooooooooo",
};

// The four colours one LED colour paints with, one for each letter kind that LedImage looks up.
struct LedShades {
    QColor body;
    QColor highlight;
    QColor dark;
    QColor outline;
};

// Grey, and any value outside the enum, leaves the switch and takes the grey shades, so every
// input gets a full set.
LedShades ShadesOf(LedColour colour) {
    switch (colour) {
        case LedColour::Green:
            return {QColor(0, 200, 0), QColor(190, 255, 190), QColor(0, 125, 0), QColor(0, 70, 0)};
        case LedColour::Red:
            return {QColor(225, 0, 0), QColor(255, 180, 180), QColor(145, 0, 0), QColor(80, 0, 0)};
        case LedColour::Grey:
            break;
    }
    return {QColor(150, 150, 150), QColor(225, 225, 225), QColor(110, 110, 110),
            QColor(70, 70, 70)};
}

// Paints a kLedSize-square opaque image, one pixel per character: '.' takes the background and
// every other character is handed to colourOf. The rows must be at least kLedSize long; PixelRows
// holds exactly 12 rows and kLedSize is 12.
template <typename Lookup>
QImage PaintRows(const PixelRows& rows, const QColor& background, Lookup colourOf) {
    QImage image(kLedSize, kLedSize, QImage::Format_RGB32);
    for (int y = 0; y < kLedSize; ++y) {
        for (int x = 0; x < kLedSize; ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            const QColor colour = c == '.' ? background : colourOf(c);
            image.setPixel(x, y, colour.rgb());
        }
    }
    return image;
}

// The lambda captures the shades by reference, which is fine because PaintRows calls it before
// this function returns.
QImage LedImage(LedColour colour, const QColor& background) {
    const LedShades shades = ShadesOf(colour);
    return PaintRows(kLedRows, background, [&](char c) {
        switch (c) {
            case 'h':
                return shades.highlight;
            case 'd':
                return shades.dark;
            case 'o':
                return shades.outline;
            default:
                return shades.body;
        }
    });
}

// Pixels of the key colour become transparent; every other pixel stays opaque.
QPixmap KeyOut(const QImage& source, QRgb key) {
    // Converted to ARGB32 so a pixel can carry alpha; the source image itself is left untouched.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only the RGB bits are compared, so neither value's alpha can stop a match; e.g. key
            // 0xFFC0C0C0 matches a pixel of 0xFFC0C0C0 or 0x00C0C0C0 alike.
            if ((image.pixel(x, y) & 0x00FFFFFFu) == (key & 0x00FFFFFFu)) {
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
            }
        }
    }
    return QPixmap::fromImage(image);
}

// Filled explicitly because a newly sized QPixmap has undefined contents; every antialiased icon
// here starts from it.
QPixmap NewTransparent(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Round joins and caps make the thick arm strokes and the halo end in curves rather than square
// corners.
QPen OutlinePen(const QColor& colour, double width) {
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The gradient's centre sits 0.35 radius up and left of the disc's centre and reaches 1.4 radius,
// so the disc is lightest (fill.lighter(150)) at the upper left and reaches the plain fill near
// the lower right edge.
void DrawDisc(QPainter& painter, QPointF centre, double radius, const QColor& fill,
              const QColor& edge) {
    QRadialGradient gradient(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.4);
    gradient.setColorAt(0.0, fill.lighter(150));
    gradient.setColorAt(1.0, fill);
    painter.setBrush(gradient);
    painter.setPen(OutlinePen(edge, 1.0));
    painter.drawEllipse(centre, radius, radius);
}

// --- The dish, in a 32-unit square: bowl facing up and right, feed on its arm, stand below. ---

constexpr QPointF kFeedPoint(18.9, 11.1);
// Where the arm leaves the bowl. The arm runs from here to kFeedPoint, which BeamPath and
// AboutPicture's beam also start from.
constexpr QPointF kRimMiddle(12.5, 17.5);

// One quadratic curve from (4, 9) to (21, 26) bulging toward the lower left, closed by the
// straight chord that forms the rim.
QPainterPath BowlPath() {
    QPainterPath path;
    path.moveTo(4, 9);
    path.quadTo(2, 28, 21, 26);
    path.closeSubpath();
    return path;
}

// A neck from y 21 to 28 that widens into a foot from 28 to 31. The neck's top lies inside the
// bowl, which DrawDish paints after the stand and so covers that joint.
QPainterPath StandPath() {
    QPainterPath path;
    path.moveTo(8.5, 21);
    path.lineTo(11, 21);
    path.lineTo(12.3, 28);
    path.lineTo(15.5, 28);
    path.lineTo(18, 31);
    path.lineTo(4, 31);
    path.lineTo(6.5, 28);
    path.lineTo(9.5, 28);
    path.closeSubpath();
    return path;
}

// An open line, not an area. DrawDish strokes it twice, a wide outline and then a narrower metal
// line, so it reads as a bar.
QPainterPath ArmPath() {
    QPainterPath path;
    path.moveTo(kRimMiddle);
    path.lineTo(kFeedPoint);
    return path;
}

// A disc of radius 2.1 at the arm's end, which also covers the beam's tip.
QPainterPath FeedPath() {
    QPainterPath path;
    path.addEllipse(kFeedPoint, 2.1, 2.1);
    return path;
}

// A wedge from the feed towards the upper right corner, its far edge slightly bowed.
QPainterPath BeamPath() {
    QPainterPath path;
    path.moveTo(kFeedPoint);
    // The far edge runs from (21.2, 0.8) to (31.2, 10.8), close to the top and right edges, so the
    // wedge fills most of the square's upper right.
    path.lineTo(21.2, 0.8);
    path.quadTo(31, 1, 31.2, 10.8);
    path.closeSubpath();
    return path;
}

// The colours of one dish. An empty beam means DrawDish draws no beam at all: the beam path stays
// empty, so even its halo draws nothing.
struct DishLook {
    QColor bowlLight;
    QColor bowlDark;
    QColor metal;
    QColor outline;
    std::optional<QColor> beam;
};

// States 1, 2 and 3 keep the default colours and add a red, yellow or green beam. 0 and every
// other value, negatives included, take the greyed set with no beam.
DishLook TrayLook(int trayState) {
    DishLook look{QColor(232, 235, 240), QColor(165, 172, 185), QColor(120, 125, 135),
                  QColor(25, 25, 30), std::nullopt};
    switch (trayState) {
        case 1:
            look.beam = QColor(235, 35, 35);
            return look;
        case 2:
            look.beam = QColor(250, 205, 0);
            return look;
        case 3:
            look.beam = QColor(25, 205, 45);
            return look;
        default:
            // No fresh status: the whole dish greys out and nothing beams.
            return {QColor(175, 175, 175), QColor(120, 120, 120), QColor(105, 105, 105),
                    QColor(45, 45, 45), std::nullopt};
    }
}

// Draws in the painter's current 32-unit coordinates. `pixel` is one device pixel in those
// units; a halo of that width in a light colour keeps the dark outline readable on dark panels.
void DrawDish(QPainter& painter, const DishLook& look, double pixel, bool halo) {
    // Every outline is one device pixel wide whatever the painter's scale; e.g. at 16 pixels
    // Draw32's scale is 0.5, so pixel is 2.0 units and a 2-unit pen covers one pixel.
    const double outline = pixel;
    const QPainterPath bowl = BowlPath();
    const QPainterPath stand = StandPath();
    const QPainterPath arm = ArmPath();
    const QPainterPath feed = FeedPath();
    const QPainterPath beam = look.beam ? BeamPath() : QPainterPath();

    // The halo goes first: each shape is filled and stroked 3 pixels wide, centred on its edge.
    // The real 1-pixel outline drawn over it reaches only half a pixel outside, so a 1-pixel light
    // rim is left around every shape.
    if (halo) {
        const QColor haloColour(255, 255, 255, 215);
        painter.setPen(OutlinePen(haloColour, outline + 2.0 * pixel));
        painter.setBrush(haloColour);
        for (const QPainterPath* path : {&beam, &stand, &bowl, &feed}) {
            painter.drawPath(*path);
        }
        // The arm is stroked, not filled, so its halo is a stroke two pixels wider than the arm's
        // own outline stroke of 1.6 + outline.
        painter.setPen(OutlinePen(haloColour, 1.6 + outline + 2.0 * pixel));
        painter.drawPath(arm);
    }

    // The beam is drawn before the other shapes so that the feed disc, drawn last, covers the
    // wedge's tip at kFeedPoint.
    if (look.beam) {
        QLinearGradient beamFill(kFeedPoint, QPointF(28, 2));
        beamFill.setColorAt(0.0, look.beam->lighter(140));
        beamFill.setColorAt(1.0, *look.beam);
        painter.setPen(OutlinePen(look.outline, outline));
        painter.setBrush(beamFill);
        painter.drawPath(beam);
    }

    painter.setPen(OutlinePen(look.outline, outline));
    painter.setBrush(look.metal);
    painter.drawPath(stand);

    // The gradient runs from near the rim (14, 14) toward the bowl's lower left (6, 24), light to
    // dark.
    QLinearGradient bowlFill(QPointF(14, 14), QPointF(6, 24));
    bowlFill.setColorAt(0.0, look.bowlLight);
    bowlFill.setColorAt(1.0, look.bowlDark);
    painter.setBrush(bowlFill);
    painter.drawPath(bowl);

    // The arm is stroked twice with no brush: the outline pen is 1.6 + outline wide and the metal
    // pen 1.6 - outline/2. E.g. at 32 pixels outline is 1.0, so a 2.6-unit dark line shows a
    // 1.1-unit metal core with 0.75 units of outline on each side.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(OutlinePen(look.outline, 1.6 + outline));
    painter.drawPath(arm);
    painter.setPen(OutlinePen(look.metal, 1.6 - outline * 0.5));
    painter.drawPath(arm);

    // The feed comes last so it sits over both the arm's end and the beam's tip.
    painter.setPen(OutlinePen(look.outline, outline));
    painter.setBrush(look.metal.darker(130));
    painter.drawPath(feed);
}

// A square pixmap with a painter scaled to 32 units.
template <typename Draw>
QPixmap Draw32(int size, Draw draw) {
    QPixmap pixmap = NewTransparent(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // One unit is size/32 pixels, so draw receives 32/size as the width of one device pixel in
    // units; e.g. size 64 gives scale 2 and a pixel of 0.5.
    const double scale = size / 32.0;
    painter.scale(scale, scale);
    draw(painter, 1.0 / scale);
    return pixmap;
}

// --- Button icons, each in 32 units. ---

const QColor kInk(30, 30, 35);

// A dark bezel around a gradient screen inset 1.6 units on every side, and a bar 7 units wide
// centred below, starting one unit under the frame.
void DrawMonitor(QPainter& painter, const QRectF& frame) {
    painter.setPen(OutlinePen(kInk, 1.0));
    painter.setBrush(QColor(75, 78, 90));
    painter.drawRoundedRect(frame, 1.2, 1.2);
    QLinearGradient screen(frame.topLeft(), frame.bottomRight());
    screen.setColorAt(0.0, QColor(140, 205, 250));
    screen.setColorAt(1.0, QColor(45, 120, 210));
    painter.setPen(Qt::NoPen);
    painter.setBrush(screen);
    painter.drawRect(frame.adjusted(1.6, 1.6, -1.6, -1.6));
    painter.setPen(OutlinePen(kInk, 1.0));
    painter.setBrush(QColor(110, 112, 120));
    const double middle = frame.center().x();
    painter.drawRect(QRectF(middle - 3.5, frame.bottom() + 1.0, 7.0, 1.6));
}

// The cables come first so the monitors and the box, drawn after them, cover the cable ends. The
// two small discs on the box are a green and a yellow light.
void DrawNetworkIcon(QPainter& painter) {
    painter.setPen(OutlinePen(kInk, 1.6));
    painter.drawLine(QPointF(8, 14), QPointF(8, 20));
    painter.drawLine(QPointF(24, 14), QPointF(24, 20));
    painter.drawLine(QPointF(8, 20), QPointF(24, 20));
    painter.drawLine(QPointF(16, 20), QPointF(16, 23));
    DrawMonitor(painter, QRectF(2, 3, 12, 9));
    DrawMonitor(painter, QRectF(18, 3, 12, 9));
    painter.setPen(OutlinePen(kInk, 1.0));
    QLinearGradient box(QPointF(0, 23), QPointF(0, 30));
    box.setColorAt(0.0, QColor(105, 108, 120));
    box.setColorAt(1.0, QColor(55, 58, 68));
    painter.setBrush(box);
    painter.drawRoundedRect(QRectF(7, 23, 18, 7), 1.5, 1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 230, 80));
    painter.drawEllipse(QPointF(10.5, 26.5), 1.2, 1.2);
    painter.setBrush(QColor(250, 200, 40));
    painter.drawEllipse(QPointF(14, 26.5), 1.2, 1.2);
}

// A page with its top right corner cut off and the fold drawn over that corner, then three rows at
// y 12, 18 and 24, each a green disc and a grey line.
void DrawContentIcon(QPainter& painter) {
    QPainterPath page;
    page.moveTo(7, 2);
    page.lineTo(21, 2);
    page.lineTo(26, 7);
    page.lineTo(26, 30);
    page.lineTo(7, 30);
    page.closeSubpath();
    painter.setPen(OutlinePen(kInk, 1.0));
    painter.setBrush(QColor(250, 250, 247));
    painter.drawPath(page);
    QPainterPath fold;
    fold.moveTo(21, 2);
    fold.lineTo(21, 7);
    fold.lineTo(26, 7);
    fold.closeSubpath();
    painter.setBrush(QColor(205, 208, 215));
    painter.drawPath(fold);
    for (const double y : {12.0, 18.0, 24.0}) {
        DrawDisc(painter, QPointF(11.5, y), 2.2, QColor(25, 165, 50), QColor(10, 80, 25));
        painter.setPen(OutlinePen(QColor(95, 98, 110), 1.6));
        painter.drawLine(QPointF(16, y), QPointF(23, y));
    }
}

// Splits the panel into three columns and two rows of cells. The loop stops half a unit short of
// the right edge, so rounding in the steps never puts a line on the border; e.g. width 9 draws at
// left + 3 and left + 6 only.
void DrawSolarPanel(QPainter& painter, const QRectF& panel) {
    painter.setPen(OutlinePen(kInk, 1.0));
    painter.setBrush(QColor(45, 85, 185));
    painter.drawRect(panel);
    painter.setPen(OutlinePen(QColor(150, 185, 245), 0.6));
    for (double x = panel.left() + panel.width() / 3; x < panel.right() - 0.5;
         x += panel.width() / 3) {
        painter.drawLine(QPointF(x, panel.top() + 0.6), QPointF(x, panel.bottom() - 0.6));
    }
    painter.drawLine(QPointF(panel.left() + 0.6, panel.center().y()),
                     QPointF(panel.right() - 0.6, panel.center().y()));
}

// Turns the whole drawing 30 degrees counter-clockwise about the square's centre (16, 16). save
// and restore keep the turn from reaching the caller, as AboutPicture's own transform needs.
void DrawSatelliteIcon(QPainter& painter) {
    painter.save();
    painter.translate(16, 16);
    painter.rotate(-30);
    painter.translate(-16, -16);
    painter.setPen(OutlinePen(kInk, 1.4));
    // The boom is drawn before the panels and body so they cover its ends.
    painter.drawLine(QPointF(10, 16), QPointF(22, 16));
    DrawSolarPanel(painter, QRectF(1, 12.5, 9, 7));
    DrawSolarPanel(painter, QRectF(22, 12.5, 9, 7));
    painter.setPen(OutlinePen(kInk, 1.2));
    painter.drawLine(QPointF(16, 12), QPointF(16, 7.5));
    QLinearGradient body(QPointF(12, 12), QPointF(20, 20));
    body.setColorAt(0.0, QColor(250, 215, 110));
    body.setColorAt(1.0, QColor(200, 150, 40));
    painter.setPen(OutlinePen(kInk, 1.0));
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(12, 12, 8, 9), 1.2, 1.2);
    QPainterPath antenna;
    antenna.moveTo(12.5, 6);
    antenna.quadTo(16, 10.5, 19.5, 6);
    antenna.closeSubpath();
    painter.setBrush(QColor(225, 228, 235));
    painter.drawPath(antenna);
    painter.restore();
}

// The arc starts at 100 degrees and sweeps 310 degrees clockwise (negative in Qt's angles), ending
// at 150 degrees and leaving a 50-degree gap. A 6-unit dark stroke under a 3.6-unit green one
// gives the green band a 1.2-unit outline on each side.
void DrawResetIcon(QPainter& painter) {
    const QRectF circle(6, 6, 20, 20);
    QPainterPath arc;
    arc.arcMoveTo(circle, 100);
    arc.arcTo(circle, 100, -310);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(OutlinePen(kInk, 6.0));
    painter.drawPath(arc);
    painter.setPen(OutlinePen(QColor(40, 170, 70), 3.6));
    painter.drawPath(arc);
    // The arrowhead sits where the clockwise arc ends (150 degrees) and points along it.
    const QPointF end = arc.currentPosition();
    // along is the arc's clockwise direction at its end and outward points away from the circle's
    // centre there. The head is a triangle with its tip 5 units ahead and a base 10 units across
    // the arc's end.
    const QPointF along(0.5, -0.866);
    const QPointF outward(-0.866, -0.5);
    QPolygonF head;
    head << end + along * 5.0 << end + outward * 5.0 << end - outward * 5.0;
    painter.setPen(OutlinePen(kInk, 1.0));
    painter.setBrush(QColor(40, 170, 70));
    painter.drawPolygon(head);
}

// A window with a blue title bar, a bar strip at the bottom, and a green arrow pointing down from
// the window toward the strip.
void DrawMinimizeIcon(QPainter& painter) {
    painter.setPen(OutlinePen(kInk, 1.0));
    painter.setBrush(QColor(250, 250, 247));
    painter.drawRect(QRectF(3, 3, 26, 17));
    painter.setBrush(QColor(50, 100, 195));
    painter.drawRect(QRectF(3, 3, 26, 4.5));
    painter.setBrush(QColor(90, 93, 105));
    painter.drawRoundedRect(QRectF(3, 27, 26, 3.5), 1, 1);
    QPolygonF arrow;
    arrow << QPointF(13.5, 10) << QPointF(18.5, 10) << QPointF(18.5, 18) << QPointF(23, 18)
          << QPointF(16, 25.5) << QPointF(9, 18) << QPointF(13.5, 18);
    painter.setBrush(QColor(40, 170, 70));
    painter.drawPolygon(arrow);
}

// A dark door frame with an open leaf drawn as a quadrilateral on its left edge, a knob on the
// leaf, and a red arrow leaving to the right.
void DrawExitIcon(QPainter& painter) {
    painter.setPen(OutlinePen(kInk, 1.0));
    painter.setBrush(QColor(55, 45, 35));
    painter.drawRect(QRectF(4, 3, 14, 26));
    QPolygonF leaf;
    leaf << QPointF(4, 3) << QPointF(12.5, 6) << QPointF(12.5, 31) << QPointF(4, 29);
    QLinearGradient wood(QPointF(4, 0), QPointF(12.5, 0));
    wood.setColorAt(0.0, QColor(200, 140, 80));
    wood.setColorAt(1.0, QColor(150, 95, 45));
    painter.setBrush(wood);
    painter.drawPolygon(leaf);
    painter.setBrush(QColor(240, 210, 90));
    painter.drawEllipse(QPointF(10.5, 18), 1.0, 1.0);
    QPolygonF arrow;
    arrow << QPointF(15, 14) << QPointF(23, 14) << QPointF(23, 10) << QPointF(31, 16.5)
          << QPointF(23, 23) << QPointF(23, 19) << QPointF(15, 19);
    painter.setBrush(QColor(215, 45, 40));
    painter.drawPolygon(arrow);
}

}  // namespace

// Stays opaque: the corners show the caller's background and are not keyed out.
QPixmap LedPixmap(LedColour colour, const QColor& background) {
    return QPixmap::fromImage(LedImage(colour, background));
}

// Each case paints onto a single background colour: black for the check, grey for the fault LED,
// the box's interior and the blank. That background is the colour IndicatorKeyPixel samples.
QImage IndicatorSourceImage(Indicator which, const QColor& ink) {
    switch (which) {
        case Indicator::Check:
            return PaintRows(kCheckRows, kIndicatorBlack, [](char c) {
                return c == 'd' ? QColor(0, 140, 0) : QColor(0, 225, 0);
            });
        case Indicator::Fault:
            return LedImage(LedColour::Red, kIndicatorGrey);
        case Indicator::Box: {
            // An ink of the key grey would vanish with the interior.
            const QColor outline = ink.rgb() == kIndicatorGrey.rgb() ? kIndicatorBlack : ink;
            return PaintRows(kBoxRows, kIndicatorGrey, [&](char) { return outline; });
        }
        case Indicator::Blank:
            break;
    }
    // Blank, and any value outside the enum, falls through to a plain grey square that keys out
    // entirely.
    QImage blank(kIndicatorSize, kIndicatorSize, QImage::Format_RGB32);
    blank.fill(kIndicatorGrey);
    return blank;
}

// For the check, the fault LED and the blank, (0, 0) is a '.' background pixel of their rows.
QPoint IndicatorKeyPixel(Indicator which) {
    return which == Indicator::Box ? QPoint(2, 2) : QPoint(0, 0);
}

QPixmap IndicatorPixmap(Indicator which, const QColor& ink) {
    const QImage source = IndicatorSourceImage(which, ink);
    // Reading the key from the drawn image keeps it equal to whatever background that indicator
    // was painted on.
    return KeyOut(source, source.pixel(IndicatorKeyPixel(which)));
}

// Draws index 0, the dot, then index 1, the check, matching kPidIconDot and kPidIconCheck. Each
// disc has radius 6.5 at (16, 8) in unscaled pixel coordinates.
ImageList PidImageList() {
    std::vector<QPixmap> images;
    for (const bool check : {false, true}) {
        QPixmap pixmap = NewTransparent(kPidIconSize.width(), kPidIconSize.height());
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(16, 8);
        if (check) {
            DrawDisc(painter, centre, 6.5, QColor(20, 160, 45), QColor(0, 85, 20));
            QPainterPath mark;
            mark.moveTo(12.6, 8.2);
            mark.lineTo(15.2, 10.8);
            mark.lineTo(19.6, 5.4);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(OutlinePen(Qt::white, 1.8));
            painter.drawPath(mark);
        } else {
            DrawDisc(painter, centre, 6.5, QColor(245, 200, 0), QColor(150, 110, 0));
        }
        // Painting ends before the pixmap is copied into the vector, so the copy holds the
        // finished drawing.
        painter.end();
        images.push_back(pixmap);
    }
    return ImageList(kPidIconSize, std::move(images));
}

// The discs are painted in array order, so each state's number is also its image index.
ImageList DeviceStateImageList() {
    struct Disc {
        QColor fill;
        QColor edge;
    };
    const Disc discs[] = {
        {QColor(215, 30, 30), QColor(110, 0, 0)},    // no response
        {QColor(20, 160, 45), QColor(0, 85, 20)},    // responding
        {QColor(245, 200, 0), QColor(150, 110, 0)},  // untested
    };
    std::vector<QPixmap> images;
    for (const Disc& disc : discs) {
        QPixmap pixmap =
            NewTransparent(kDeviceStateIconSize.width(), kDeviceStateIconSize.height());
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        DrawDisc(painter, QPointF(16, 8), 6.5, disc.fill, disc.edge);
        painter.end();
        images.push_back(pixmap);
    }
    return ImageList(kDeviceStateIconSize, std::move(images));
}

// Ignores the pixel width Draw32 passes. Every listed enum value draws its icon, and any other
// value leaves the pixmap transparent.
QPixmap ButtonIconPixmap(ButtonIcon which) {
    return Draw32(kButtonIconSize, [which](QPainter& painter, double) {
        switch (which) {
            case ButtonIcon::Network:
                DrawNetworkIcon(painter);
                return;
            case ButtonIcon::Content:
                DrawContentIcon(painter);
                return;
            case ButtonIcon::Satellite:
                DrawSatelliteIcon(painter);
                return;
            case ButtonIcon::Reset:
                DrawResetIcon(painter);
                return;
            case ButtonIcon::Minimize:
                DrawMinimizeIcon(painter);
                return;
            case ButtonIcon::Exit:
                DrawExitIcon(painter);
                return;
        }
    });
}

// A size below 1 is drawn at 1 pixel.
QPixmap TrayPixmap(int trayState, int size) {
    const DishLook look = TrayLook(trayState);
    return Draw32(std::max(size, 1), [&look](QPainter& painter, double pixel) {
        // Shrunk a little so the halo fits inside the square.
        painter.translate(16, 16);
        painter.scale(0.92, 0.92);
        painter.translate(-16, -16);
        // Dividing by 0.92 undoes the extra shrink, so outlines and halo stay one device pixel
        // wide.
        DrawDish(painter, look, pixel / 0.92, true);
    });
}

namespace {

// An icon drawn at a size only when the platform first asks for it, and kept from then on:
// offered at every listed size, it costs nothing where nobody looks at it (a platform
// without window icons or a notification area), and only the sizes used elsewhere.
class DrawnIconEngine : public QIconEngine {
public:
    using DrawFn = std::function<QPixmap(int size)>;

    DrawnIconEngine(DrawFn draw, QList<int> sizes) : draw_(std::move(draw)), sizes_(sizes) {}

    // A non-square request uses its shorter side; e.g. 24 x 16 yields a 16-pixel square. Cached
    // pixmaps are matched by width, so each side is drawn once per engine, and mode and state
    // never change the picture.
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::max(1, std::min(size.width(), size.height()));
        for (const QPixmap& drawn : drawn_) {
            if (drawn.width() == side) {
                return drawn;
            }
        }
        drawn_.push_back(draw_(side));
        return drawn_.back();
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // Draws the cached square into rect, stretching it if rect is not square.
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    // Reports the square that pixmap will draw; e.g. a 48 x 32 request gives 32 x 32.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::max(1, std::min(size.width(), size.height()));
        return {side, side};
    }
    // Lists every size given to the constructor, whether or not it has been drawn yet.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int side : sizes_) {
            sizes.append(QSize(side, side));
        }
        return sizes;
    }
    // Never null, so the icon counts as present before any size is drawn.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("q58-drawn"); }
    // A clone shares the drawing function and the sizes but starts with an empty cache.
    QIconEngine* clone() const override { return new DrawnIconEngine(draw_, sizes_); }

private:
    DrawFn draw_;
    QList<int> sizes_;
    std::vector<QPixmap> drawn_;
};

}  // namespace

// The state is captured by value, so showing a different state needs a new icon.
QIcon TrayIcon(int trayState) {
    return QIcon(new DrawnIconEngine([trayState](int size) { return TrayPixmap(trayState, size); },
                                     {16, 22, 24, 32, 48, 64}));
}

// The badge is drawn at full size. The dish is then shrunk to 0.8 about the centre and moved one
// unit down (translating back by -15, not -16), always with the green-beam look and no halo.
QPixmap ApplicationIconPixmap(int size) {
    return Draw32(std::max(size, 1), [](QPainter& painter, double pixel) {
        QLinearGradient badge(QPointF(0, 1), QPointF(0, 31));
        badge.setColorAt(0.0, QColor(55, 115, 200));
        badge.setColorAt(1.0, QColor(20, 50, 115));
        painter.setPen(OutlinePen(QColor(15, 30, 70), pixel));
        painter.setBrush(badge);
        painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
        painter.translate(16, 16);
        painter.scale(0.8, 0.8);
        painter.translate(-16, -15);
        // Dividing by 0.8 keeps the dish's outlines one device pixel wide inside the shrink.
        DrawDish(painter, TrayLook(3), pixel / 0.8, false);
    });
}

// ApplicationIconPixmap already matches DrawFn's signature, so it is passed directly.
QIcon ApplicationIcon() {
    return QIcon(new DrawnIconEngine(&ApplicationIconPixmap, {16, 24, 32, 48, 64, 128, 256}));
}

// Painted in plain pixel units rather than through Draw32 because the picture has one fixed size.
// The sky fills every pixel, so no transparent fill is needed first.
QPixmap AboutPicture() {
    QPixmap pixmap(kAboutPictureSize, kAboutPictureSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(QPointF(0, 0), QPointF(0, 96));
    sky.setColorAt(0.0, QColor(8, 14, 45));
    sky.setColorAt(1.0, QColor(35, 70, 135));
    painter.fillRect(pixmap.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 240));
    constexpr std::array<QPointF, 12> kStars = {
        QPointF(8, 7),   QPointF(21, 15), QPointF(33, 5),  QPointF(46, 19),
        QPointF(12, 30), QPointF(90, 44), QPointF(52, 8),  QPointF(28, 38),
        QPointF(84, 64), QPointF(5, 52),  QPointF(62, 33), QPointF(91, 9),
    };
    for (std::size_t i = 0; i < kStars.size(); ++i) {
        // Every third star, starting with the first, is larger: indices 0, 3, 6 and 9 get radius
        // 1.0.
        const double radius = (i % 3 == 0) ? 1.0 : 0.6;
        painter.drawEllipse(kStars[i], radius, radius);
    }

    painter.setBrush(QColor(30, 95, 55));
    // The ellipse is centred far below the picture with its top at y 88, so only a strip of hill
    // shows along the bottom.
    painter.drawEllipse(QPointF(48, 150), 95, 62);

    // The dish, scaled 1.6 from its 32-unit drawing; its feed lands at (34, 60).
    const QPointF dishOrigin(4, 42);
    const double dishScale = 1.6;
    const QPointF feed = dishOrigin + kFeedPoint * dishScale;
    const QPointF satellite(71, 19);
    // The beam triangle's base at the satellite spans satellite ± 9 × across, about 12.8 units,
    // narrowing to a point at the feed.
    const QPointF across(0.45, 0.55);
    QPolygonF beam;
    beam << feed << satellite - across * 9.0 << satellite + across * 9.0;
    // The beam is drawn before the dish and satellite so they cover its ends; an alpha of 95 lets
    // the sky show through it.
    painter.setBrush(QColor(90, 235, 120, 95));
    painter.drawPolygon(beam);

    painter.save();
    painter.translate(dishOrigin);
    painter.scale(dishScale, dishScale);
    DishLook look = TrayLook(3);
    // The dish's own wedge is removed; the long beam drawn above takes its place.
    look.beam.reset();
    // 1/1.6 is one pixel in the scaled dish units, so its outlines stay one pixel wide.
    DrawDish(painter, look, 1.0 / dishScale, false);
    painter.restore();

    painter.save();
    painter.translate(satellite);
    // The satellite is drawn at 0.85 scale, centred on the point the beam aims at.
    painter.scale(0.85, 0.85);
    painter.translate(-16, -16);
    DrawSatelliteIcon(painter);
    painter.restore();
    return pixmap;
}

}  // namespace q58
