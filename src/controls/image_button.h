#pragma once

// A push button that paints an icon together with its caption: the console's six command
// buttons. It draws everything itself in the palette's colours and otherwise is a plain
// QPushButton (focus, keyboard activation, default button, clicked()).

#include <QPixmap>
#include <QPushButton>

namespace q58 {

class ImageButton : public QPushButton {
    Q_OBJECT
public:
    // Where the icon stands relative to the caption.
    static constexpr int kAlignLeft = 0;
    static constexpr int kAlignAbove = 1;
    static constexpr int kAlignRight = 2;
    static constexpr int kAlignBelow = 3;
    // SetAlign's answer to an alignment it does not know.
    static constexpr int kAlignRefused = 4;
    // The icon's distance from the edge it is aligned to.
    static constexpr int kMargin = 3;
    // How far icon and caption move while the button is held down.
    static constexpr QPoint kPressOffset{1, 1};

    explicit ImageButton(QWidget* parent = nullptr);
    explicit ImageButton(const QString& caption, QWidget* parent = nullptr);

    // 0; 1 for an icon without a size, after which the button shows none.
    int SetIcon(const QPixmap& icon);
    // 0. Flat buttons have no raised border and light up under the pointer.
    int SetFlat(bool flat, bool redraw = true);
    // 0 for kAlignLeft..kAlignBelow; kAlignRefused for anything else, which changes nothing.
    int SetAlign(int alignment, bool redraw = true);

    const QPixmap& image() const { return icon_; }
    bool flatStyle() const { return flat_; }
    int alignment() const { return alignment_; }
    bool isHot() const { return hot_; }

    // Where the icon, the caption area and the caption's text block are drawn now (the press
    // offset applied while the button is down). The icon rectangle is empty without an icon.
    QRect iconRect() const;
    QRect captionArea() const;
    QRect textRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Layout {
        QRect icon;
        QRect captionArea;
        QRect text;
    };
    Layout ComputeLayout(bool pressed) const;
    void TrackPointer();
    void SetHot(bool hot);

    QPixmap icon_;
    bool flat_ = true;
    int alignment_ = kAlignLeft;
    bool hot_ = false;
};

}  // namespace q58
