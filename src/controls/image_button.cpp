/*
 * Paints a QPushButton entirely by hand. A focused or default raised button first gets a one-pixel
 * frame; then comes the button face. Next comes one of these: a two-pixel raised border, a sunken
 * frame while the button is down, or, for flat buttons, a thin frame only while pressed or hot.
 * ComputeLayout places the icon, caption area and text block; paintEvent and the rectangle
 * accessors both call it, so what is drawn matches what is reported. SetIcon and SetAlign call
 * updateGeometry because sizeHint depends on the icon and the alignment.
 */
#include "controls/image_button.h"

#include <algorithm>
#include <climits>
#include <initializer_list>

#include <QEnterEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace q58 {
namespace {

// Measuring and drawing the caption use the same flags, so the measured block is the block that is
// drawn.
constexpr int kCaptionFlags = Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

// -1, 0 or 1 without a branch: Sign(-7) is 0 - 1 = -1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// Axis-parallel segments p0 -> p1 -> ..., each drawn up to but not including its end point, as
// the classic raised border is drawn.
void DrawOpenPolyline(QPainter& painter, const QColor& colour,
                      std::initializer_list<QPoint> points) {
    // The first point is read without a check; every call here passes three points.
    auto it = points.begin();
    QPoint from = *it;
    for (++it; it != points.end(); ++it) {
        const QPoint to = *it;
        if (to != from) {
            // The segment stops one pixel short of its end by stepping back toward from. For (0,9)
            // to (0,0), last is (0,1), so rows 1..9 are filled. The min/max pair turns the two
            // corners into a valid inclusive rectangle whichever way the segment runs. A
            // zero-length segment fills nothing.
            const QPoint last = to - QPoint(Sign(to.x() - from.x()), Sign(to.y() - from.y()));
            painter.fillRect(
                QRect(QPoint(std::min(from.x(), last.x()), std::min(from.y(), last.y())),
                      QPoint(std::max(from.x(), last.x()), std::max(from.y(), last.y()))),
                colour);
        }
        from = to;
    }
}

// The top and left edges stop one pixel short, so the bottomRight colour owns the top-right and
// bottom-left corner pixels.
void DrawFrame(QPainter& painter, const QRect& r, const QColor& topLeft,
               const QColor& bottomRight) {
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

// A 1-on, 1-off dotted outline exactly on r. The rectangle is shrunk by one because a one-pixel
// pen's drawRect covers width + 1 columns. Anything under 2 pixels wide or high would leave
// nothing to draw.
void DrawFocusRect(QPainter& painter, const QRect& r, const QColor& colour) {
    if (r.width() < 2 || r.height() < 2) {
        return;
    }
    QPen dotted(colour, 1, Qt::CustomDashLine);
    dotted.setDashPattern({1, 1});
    painter.setPen(dotted);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace

ImageButton::ImageButton(QWidget* parent) : ImageButton(QString(), parent) {}

ImageButton::ImageButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // Pointer moves are needed for hot tracking without a button held.
    setMouseTracking(true);
}

int ImageButton::SetIcon(const QPixmap& icon) {
    icon_ = icon.isNull() ? QPixmap() : icon;
    updateGeometry();
    update();
    return icon_.isNull() ? 1 : 0;
}

// Only flat buttons light up, so a raised button drops the hot state. Flatness does not change the
// size hint, so geometry is not updated.
int ImageButton::SetFlat(bool flat, bool redraw) {
    flat_ = flat;
    if (!flat_) {
        hot_ = false;
    }
    if (redraw) {
        update();
    }
    return 0;
}

int ImageButton::SetAlign(int alignment, bool redraw) {
    // Relies on the four alignments being the consecutive values 0..3; a refused value leaves the
    // state untouched.
    if (alignment < kAlignLeft || alignment > kAlignBelow) {
        return kAlignRefused;
    }
    alignment_ = alignment;
    updateGeometry();
    if (redraw) {
        update();
    }
    return 0;
}

// Each accessor recomputes the layout from the current size and press state; nothing is cached.
QRect ImageButton::iconRect() const {
    return ComputeLayout(isDown()).icon;
}

QRect ImageButton::captionArea() const {
    return ComputeLayout(isDown()).captionArea;
}

QRect ImageButton::textRect() const {
    return ComputeLayout(isDown()).text;
}

// The icon starts centred in the whole button. With a caption it moves to kMargin from its aligned
// edge, and the caption area gives up that side; without a caption the alignment has no effect.
// Example: a 100x40 button with a 16x16 icon, left-aligned, with a caption. The icon starts at
// (42,12) and moves to x = 3, and the caption area spans x 19..99.
ImageButton::Layout ImageButton::ComputeLayout(bool pressed) const {
    Layout layout;
    const QRect full = rect();
    layout.captionArea = full;
    const bool captioned = !text().isEmpty();
    if (!icon_.isNull()) {
        const QSize size = icon_.deviceIndependentSize().toSize();
        const int centredX = full.left() + (full.width() - size.width()) / 2;
        const int centredY = full.top() + (full.height() - size.height()) / 2;
        QPoint at(centredX, centredY);
        switch (alignment_) {
            case kAlignAbove:
                if (captioned) {
                    at.setY(full.top() + kMargin);
                    layout.captionArea.setTop(full.top() + size.height());
                }
                break;
            case kAlignBelow:
                if (captioned) {
                    // bottom() + 1 is one past the last row. With a height of 40 the icon starts
                    // at 40 - 3 - 16 = 21, leaving rows 37..39 below it.
                    at.setY(full.bottom() + 1 - kMargin - size.height());
                    layout.captionArea.setBottom(full.bottom() - size.height());
                }
                break;
            case kAlignRight:
                if (captioned) {
                    at.setX(full.right() + 1 - kMargin - size.width());
                    layout.captionArea.setRight(full.right() - kMargin - size.width());
                }
                break;
            default:
                if (captioned) {
                    at.setX(full.left() + kMargin);
                    layout.captionArea.setLeft(full.left() + kMargin + size.width());
                }
                break;
        }
        layout.icon = QRect(at, size);
        if (pressed) {
            layout.icon.translate(kPressOffset);
        }
    }
    if (captioned) {
        // The caption area is shifted before the text block is derived from it, so the text moves
        // with the icon.
        if (pressed) {
            layout.captionArea.translate(kPressOffset);
        }
        const QRect& area = layout.captionArea;
        // The caption is measured at the caption area's width (at least 1), with a height no
        // caption reaches, so only the width decides the wrapping. The block is then centred in
        // the area, and a block larger than the area overhangs on both sides.
        const QRect measured = fontMetrics().boundingRect(
            QRect(0, 0, std::max(1, area.width()), INT_MAX / 2), kCaptionFlags, text());
        layout.text = QRect(area.left() + (area.width() - measured.width()) / 2,
                            area.top() + (area.height() - measured.height()) / 2, measured.width(),
                            measured.height());
    }
    return layout;
}

QSize ImageButton::sizeHint() const {
    // Measured on one line without wrapping, so the hint is the width that fits the caption
    // unwrapped. With a 16x16 icon, 40x14 text and left alignment, kChrome is 14, giving 3 + 16 +
    // 40 + 14 = 73 by 16 + 14 = 30.
    const QSize textSize =
        text().isEmpty() ? QSize(0, 0) : fontMetrics().size(Qt::TextShowMnemonic, text());
    const QSize iconSize = icon_.isNull() ? QSize(0, 0) : icon_.deviceIndependentSize().toSize();
    // Room for the default frame, the raised border and the focus rectangle on every side.
    constexpr int kChrome = 2 * (kMargin + 4);
    if (alignment_ == kAlignAbove || alignment_ == kAlignBelow) {
        return {std::max(iconSize.width(), textSize.width()) + kChrome,
                iconSize.height() + textSize.height() + kChrome};
    }
    return {kMargin + iconSize.width() + textSize.width() + kChrome,
            std::max(iconSize.height(), textSize.height()) + kChrome};
}

// Layouts can never squeeze the button below its unwrapped caption.
QSize ImageButton::minimumSizeHint() const {
    return sizeHint();
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const bool pressed = isDown();
    const bool focused = hasFocus();

    QRect r = rect();
    // Everything else is drawn one pixel inside this frame.
    if (!flat_ && (focused || isDefault())) {
        DrawFrame(painter, r, colours.color(QPalette::Shadow), colours.color(QPalette::Shadow));
        r.adjust(1, 1, -1, -1);
    }
    // The pointer-over, focused and normal states share the button face.
    painter.fillRect(r, colours.color(QPalette::Button));

    const QColor highlight = colours.color(QPalette::Light);
    const QColor shadow = colours.color(QPalette::Dark);
    if (!flat_ && pressed) {
        DrawFrame(painter, r, shadow, shadow);
    } else if (!flat_) {
        // Windows-style rectangle: right and bottom are one past the last pixel.
        const int L = r.left();
        const int T = r.top();
        const int R = r.left() + r.width();
        const int B = r.top() + r.height();
        DrawOpenPolyline(painter, highlight, {{L, B - 1}, {L, T}, {R, T}});
        DrawOpenPolyline(painter, colours.color(QPalette::Midlight),
                         {{L + 1, B - 1}, {L + 1, T + 1}, {R, T + 1}});
        DrawOpenPolyline(painter, colours.color(QPalette::Shadow),
                         {{L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1}});
        DrawOpenPolyline(painter, shadow, {{L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T}});
    } else if (pressed) {
        DrawFrame(painter, r, shadow, highlight);
    } else if (hot_) {
        DrawFrame(painter, r, highlight, shadow);
    }

    const Layout layout = ComputeLayout(pressed);
    if (!icon_.isNull()) {
        if (isEnabled()) {
            painter.drawPixmap(layout.icon, icon_);
        } else {
            // The disabled icon is the style's disabled-mode variant of the pixmap.
            QStyleOption option;
            option.initFrom(this);
            painter.drawPixmap(layout.icon,
                               style()->generatedIconPixmap(QIcon::Disabled, icon_, &option));
        }
    }
    // The text rectangle stays a null QRect when there is no caption.
    if (!layout.text.isNull()) {
        painter.setPen(colours.color(QPalette::ButtonText));
        painter.drawText(layout.text, kCaptionFlags, text());
    }

    // Drawn last so it lies over the face, 3 pixels inside the two-pixel border.
    if (!flat_ && focused) {
        DrawFocusRect(painter, r.adjusted(3, 3, -3, -3), colours.color(QPalette::ButtonText));
    }
}

void ImageButton::TrackPointer() {
    // The global button state keeps a flat button dark while the pointer enters it with the left
    // button held.
    if (flat_ && !hot_ && !QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) {
        SetHot(true);
    }
}

void ImageButton::SetHot(bool hot) {
    // Repaints only on a real change, so a stream of pointer moves costs nothing.
    if (hot_ != hot) {
        hot_ = hot;
        update();
    }
}

void ImageButton::enterEvent(QEnterEvent* event) {
    TrackPointer();
    QPushButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent* event) {
    SetHot(false);
    QPushButton::leaveEvent(event);
}

void ImageButton::mouseMoveEvent(QMouseEvent* event) {
    // Relights a flat button when the pointer moves over it after the left button is released;
    // entering while the button was held was refused.
    if (rect().contains(event->position().toPoint())) {
        TrackPointer();
    }
    QPushButton::mouseMoveEvent(event);
}

void ImageButton::focusOutEvent(QFocusEvent* event) {
    SetHot(false);
    QPushButton::focusOutEvent(event);
}

void ImageButton::changeEvent(QEvent* event) {
    // A deactivated window gets no leave event when it loses activation, so the hot state is
    // dropped here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        SetHot(false);
    }
    // Colours are read from the palette at every paint, so a new palette only needs a redraw.
    if (event->type() == QEvent::PaletteChange) {
        update();
    }
    QPushButton::changeEvent(event);
}

}  // namespace q58
