#pragma once

// A group box that draws its frame and title once and copies them while its contents change.
// The status panel's values change with every datagram; each repaint of a value also repaints
// the group below it, and a style draws a group's frame from an image and shapes its title
// every time. The copy holds the window's background under the frame, so the group is opaque:
// nothing behind it is painted again either. Drawn from the copy, the group looks exactly as
// the style draws it on a plain window background, and the copy is drawn again whenever what
// the style is given changes.

#include <QGroupBox>
#include <QImage>
#include <QStyleOptionGroupBox>

namespace q58 {

class StillGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit StillGroupBox(const QString& title, QWidget* parent = nullptr);

    // How often the frame was drawn by the style.
    int framesDrawn() const { return framesDrawn_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool Matches(const QStyleOptionGroupBox& option, qreal ratio) const;

    QImage frame_;
    QStyleOptionGroupBox drawnWith_;
    int framesDrawn_ = 0;
};

}  // namespace q58
