/*
 * Paints a group box that skips the style where it can. When the style options differ from those
 * last surveyed, the group is drawn off screen and every device pixel inside the contents
 * rectangle is checked for one colour. A later repaint lying wholly inside that rectangle is
 * filled with the colour; any other repaint draws the background and the style's group as usual. A
 * style change clears the recorded options, forcing a new survey.
 */
#include "controls/still_group_box.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QStylePainter>
#include <QtMath>

namespace q58 {

StillGroupBox::StillGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool StillGroupBox::Surveyed(const QStyleOptionGroupBox& option) const {
    if (!surveyedWith_) {
        return false;
    }
    const QStyleOptionGroupBox& was = *surveyedWith_;
    // Every option the style's drawing reads is compared, and a changed palette shows as a new
    // cache key.
    return option.rect == was.rect && option.state == was.state && option.text == was.text &&
           option.textAlignment == was.textAlignment && option.features == was.features &&
           option.subControls == was.subControls && option.lineWidth == was.lineWidth &&
           option.direction == was.direction &&
           option.palette.cacheKey() == was.palette.cacheKey() &&
           option.palette.currentColorGroup() == was.palette.currentColorGroup() &&
           option.fontMetrics == was.fontMetrics;
}

void StillGroupBox::Survey(const QStyleOptionGroupBox& option) {
    surveyedWith_ = option;
    interior_.reset();
    const QRect contents = contentsRect();
    if (contents.isEmpty()) {
        return;
    }
    // In device pixels, blended as on the window.
    const qreal ratio = devicePixelRatioF();
    QImage drawing(option.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    drawing.setDevicePixelRatio(ratio);
    {
        QStylePainter painter(&drawing, this);
        painter.fillRect(option.rect, palette().brush(QPalette::Window));
        painter.drawComplexControl(QStyle::CC_GroupBox, option);
    }
    // Only pixels wholly inside the contents count: at ratio 1.5, contents from x 3 to 10 span
    // device pixels ceil(4.5) = 5 to floor(16.5) - 1 = 15.
    const QRect pixels(QPoint(qCeil(contents.left() * ratio), qCeil(contents.top() * ratio)),
                       QPoint(qFloor((contents.right() + 1) * ratio) - 1,
                              qFloor((contents.bottom() + 1) * ratio) - 1));
    const QRgb first = drawing.pixel(pixels.topLeft());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(drawing.constScanLine(y));
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            // One differing pixel leaves interior_ empty while the options stay recorded, so the
            // style draws every repaint until the options change.
            if (line[x] != first) {
                return;
            }
        }
    }
    interior_ = Interior{contents, QColor::fromRgba(first)};
}

void StillGroupBox::paintEvent(QPaintEvent* event) {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    if (!Surveyed(option)) {
        Survey(option);
    }
    // As the group box paints itself: a style painter scales the frame's image smoothly.
    QStylePainter painter(this);
    const QRegion& region = event->region();
    // The region minus the interior being empty means the whole repaint lies inside, and with the
    // opaque attribute no parent paints beneath, so the fill is the whole paint.
    if (interior_ && (region - QRegion(interior_->rect)).isEmpty()) {
        for (const QRect& rect : region) {
            painter.fillRect(rect, interior_->colour);
        }
        ++filled_;
        return;
    }
    painter.fillRect(event->rect(), palette().brush(QPalette::Window));
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
    ++drawnByStyle_;
}

void StillGroupBox::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    // A new style may draw differently from the same options.
    if (event->type() == QEvent::StyleChange) {
        surveyedWith_.reset();
    }
}

}  // namespace q58
