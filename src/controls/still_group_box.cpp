#include "controls/still_group_box.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace q58 {

StillGroupBox::StillGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool StillGroupBox::Matches(const QStyleOptionGroupBox& option, qreal ratio) const {
    return !frame_.isNull() && frame_.devicePixelRatio() == ratio &&
           option.rect == drawnWith_.rect && option.state == drawnWith_.state &&
           option.text == drawnWith_.text && option.textAlignment == drawnWith_.textAlignment &&
           option.features == drawnWith_.features && option.subControls == drawnWith_.subControls &&
           option.lineWidth == drawnWith_.lineWidth && option.direction == drawnWith_.direction &&
           option.palette.cacheKey() == drawnWith_.palette.cacheKey() &&
           option.palette.currentColorGroup() == drawnWith_.palette.currentColorGroup() &&
           option.fontMetrics == drawnWith_.fontMetrics;
}

void StillGroupBox::paintEvent(QPaintEvent* event) {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const qreal ratio = devicePixelRatioF();
    if (!Matches(option, ratio)) {
        // The format of a window's backing store, so blending rounds as it does there.
        frame_ = QImage(option.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        frame_.setDevicePixelRatio(ratio);
        QPainter painter(&frame_);
        // Blended as on the window, to the same pixels.
        painter.fillRect(option.rect, palette().brush(QPalette::Window));
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
        drawnWith_ = option;
        ++framesDrawn_;
    }
    const QRect area = event->rect();
    QPainter painter(this);
    painter.drawImage(QRectF(area), frame_,
                      QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}

void StillGroupBox::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    // A new style may draw differently from the same options.
    if (event->type() == QEvent::StyleChange) {
        frame_ = QImage();
    }
}

}  // namespace q58
