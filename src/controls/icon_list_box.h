#pragma once

// A list of variable-height items, each a small image from an image list followed by
// word-wrapped text. Unsorted: items stay in the order they were added. The status panel's
// "Selected Contents" list and the Content dialog's PID list are IconListBoxes.

#include <vector>

#include <QListWidget>
#include <QPixmap>
#include <QSize>

namespace q58 {

// Images of one size that list items refer to by index.
class ImageList {
public:
    ImageList() = default;
    ImageList(QSize imageSize, std::vector<QPixmap> images)
        : imageSize_(imageSize), images_(std::move(images)) {}

    QSize imageSize() const { return imageSize_; }
    int count() const { return static_cast<int>(images_.size()); }
    // Nothing for an index outside the list.
    const QPixmap* image(int index) const {
        return index >= 0 && index < count() ? &images_[static_cast<std::size_t>(index)] : nullptr;
    }

private:
    QSize imageSize_;
    std::vector<QPixmap> images_;
};

class IconListBox : public QListWidget {
    Q_OBJECT
public:
    // An item is its content's height plus this; with images the content is at least the image
    // height plus this too.
    static constexpr int kItemPadding = 4;
    // The image column is this much wider than the images; an image sits this far from the
    // column's left edge and the item's top.
    static constexpr int kImageColumnExtra = 6;
    static constexpr QPoint kImageOffset{3, 2};

    explicit IconListBox(QWidget* parent = nullptr);
    ~IconListBox() override;

    // Borrowed: the owner keeps the list alive as long as this box uses it. nullptr: no images.
    void SetImageList(const ImageList* images);
    const ImageList* imageList() const { return images_; }
    QSize imageSize() const;

    // The new item's index.
    int AddItem(const QString& text, int imageIndex);
    void ResetContent();

    QString textAt(int row) const;
    // -1 for a row that does not exist.
    int imageIndexAt(int row) const;

    // The height an item of this text gets in an item as wide as itemWidth.
    int MeasureItemHeight(const QString& text, int itemWidth) const;

    struct ItemLayout {
        QRect imageColumn;  // empty without images
        QRect image;        // empty without images
        QRect textColumn;
        QRect textBlock;  // the measured text, centred vertically in the text column
    };
    ItemLayout LayoutItem(const QRect& itemRect, const QString& text) const;

signals:
    // The current row after a change of selection; -1 when nothing is selected.
    void rowSelected(int row);
    void rowDoubleClicked(int row);

private:
    const ImageList* images_ = nullptr;
};

}  // namespace q58
