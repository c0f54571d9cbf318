#pragma once

// A group box whose values change while its frame and title stay still. A new value repaints
// the group below it, and a style draws a group's frame from an image and shapes its title
// every time. Inside its frame a style's group is usually one colour: the group learns that
// colour once, from a drawing of its own, and fills a repaint that lies wholly inside with it.
// Anything else the style draws as always, on the window's background, so the group looks
// exactly as the style draws it. It stands on a plain window background and is opaque:
// nothing behind it is painted again either.

#include <QColor>
#include <QGroupBox>
#include <QRect>
#include <QStyleOptionGroupBox>
#include <optional>

namespace q58 {

class StillGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit StillGroupBox(const QString& title, QWidget* parent = nullptr);

    // How often the style drew the group, and how often a repaint was filled instead.
    int drawnByStyle() const { return drawnByStyle_; }
    int filled() const { return filled_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Interior {
        QRect rect;
        QColor colour;
    };

    bool Surveyed(const QStyleOptionGroupBox& option) const;
    // Draws the group once off screen and finds whether its contents lie on one colour.
    void Survey(const QStyleOptionGroupBox& option);

    std::optional<QStyleOptionGroupBox> surveyedWith_;
    std::optional<Interior> interior_;
    int drawnByStyle_ = 0;
    int filled_ = 0;
};

}  // namespace q58
