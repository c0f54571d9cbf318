/*
 * A list widget whose items show an optional image from a caller-owned ImageList beside
 * word-wrapped text. IconItemDelegate measures and paints every item through the box's LayoutItem,
 * so the height from sizeHint and the painted layout come from one computation. MeasureItemHeight
 * lays the text into the column it will be drawn in and adds padding. Each item stores its image
 * index under kImageIndexRole, and the list's current-row and double-click signals are passed on
 * as rowSelected and rowDoubleClicked.
 */
#include "controls/icon_list_box.h"

#include <algorithm>
#include <climits>

#include <QPainter>
#include <QStyledItemDelegate>

namespace q58 {
namespace {

// Stored beside the display text on each item; the delegate leaves unpainted any item that lacks
// it.
constexpr int kImageIndexRole = Qt::UserRole + 1;
// Shared by measuring and drawing, so the wrapped text's measured height matches what is painted.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;

// Measures and paints every item itself; the style draws nothing of an item.
class IconItemDelegate : public QStyledItemDelegate {
public:
    explicit IconItemDelegate(IconListBox& box) : QStyledItemDelegate(&box), box_(box) {}

    // Every item is as wide as the viewport, and its height follows the text wrapped at that
    // width.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int width = box_.viewport()->width();
        return {width, box_.MeasureItemHeight(index.data(Qt::DisplayRole).toString(), width)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant record = index.data(kImageIndexRole);
        // Items added other than through AddItem carry no image index and are left blank.
        if (!record.isValid()) {
            return;
        }
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const bool focused = option.state.testFlag(QStyle::State_HasFocus);
        const bool enabled = option.state.testFlag(QStyle::State_Enabled);
        const QPalette& palette = option.palette;
        const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
        const QRect item = option.rect;
        const QString text = index.data(Qt::DisplayRole).toString();
        const IconListBox::ItemLayout layout = box_.LayoutItem(item, text);

        const QColor background = selected ? palette.color(group, QPalette::Highlight)
                                           : palette.color(group, QPalette::Base);
        const QRgb windowText = palette.color(group, QPalette::Text).rgb();
        // Selected text inverts the RGB of the palette's text colour rather than using a
        // highlighted-text role; e.g. black 0x000000 becomes white 0xFFFFFF.
        const QColor foreground =
            selected ? QColor::fromRgb(~windowText & 0x00FFFFFFu) : QColor::fromRgb(windowText);

        painter->save();
        // The image column's fill spans the whole item height, not just the image's padded height,
        // so a tall wrapped item shows no gap below the image.
        if (!layout.imageColumn.isEmpty()) {
            painter->fillRect(QRect(layout.imageColumn.left(), item.top(),
                                    layout.imageColumn.width(), item.height()),
                              background);
        }
        painter->fillRect(layout.textColumn, background);
        if (const ImageList* images = box_.imageList()) {
            // A null image pointer draws no image, only the background.
            if (const QPixmap* image = images->image(record.toInt())) {
                painter->drawPixmap(layout.image, *image);
            }
        }
        painter->setPen(foreground);
        painter->drawText(layout.textBlock, kTextFlags, text);
        if (focused) {
            QPen dotted(foreground, 1, Qt::DotLine);
            painter->setPen(dotted);
            painter->setBrush(Qt::NoBrush);
            // Shrunk by one pixel so the dotted rectangle lies inside the item's rect.
            painter->drawRect(item.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    IconListBox& box_;
};

}  // namespace

IconListBox::IconListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new IconItemDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(false);
    setWordWrap(true);
    // Heights depend on the width, so a new width lays every item out again.
    setResizeMode(QListView::Adjust);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSortingEnabled(false);
    connect(this, &QListWidget::currentRowChanged, this, &IconListBox::rowSelected);
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { emit rowDoubleClicked(row(item)); });
}

IconListBox::~IconListBox() = default;

// Only the pointer is kept, so the ImageList must outlive its use here. Laying the items out again
// applies the new image size to every item height.
void IconListBox::SetImageList(const ImageList* images) {
    images_ = images;
    doItemsLayout();
    viewport()->update();
}

QSize IconListBox::imageSize() const {
    return images_ != nullptr ? images_->imageSize() : QSize(0, 0);
}

// Returns the new row, which is always the last one because sorting is off.
int IconListBox::AddItem(const QString& text, int imageIndex) {
    auto* item = new QListWidgetItem(text);  // owned by the list from the next line on
    item->setData(kImageIndexRole, imageIndex);
    addItem(item);
    return count() - 1;
}

void IconListBox::ResetContent() {
    // Items, and the image index each carries, go with the list's own clear.
    clear();
}

QString IconListBox::textAt(int row) const {
    const QListWidgetItem* it = item(row);
    return it != nullptr ? it->text() : QString();
}

// Returns -1 for a row out of range.
int IconListBox::imageIndexAt(int row) const {
    const QListWidgetItem* it = item(row);
    return it != nullptr ? it->data(kImageIndexRole).toInt() : -1;
}

int IconListBox::MeasureItemHeight(const QString& text, int itemWidth) const {
    // Measured in the text column it is drawn in, with the list's own font, so a wrapped text
    // always fits its item.
    const ItemLayout layout = LayoutItem(QRect(0, 0, itemWidth, 0), text);
    int height = layout.textBlock.height();
    if (images_ != nullptr) {
        // The image's padded height is a minimum, so a single line of text still leaves room for
        // the image.
        height = std::max(height, imageSize().height() + kItemPadding);
    }
    return height + kItemPadding;
}

// Splits the item into an image column, as wide as the image plus kImageColumnExtra when a list is
// set, and a text column filling the rest. The text block is the measured text, centred vertically
// in the text column.
IconListBox::ItemLayout IconListBox::LayoutItem(const QRect& itemRect, const QString& text) const {
    ItemLayout layout;
    int textLeft = itemRect.left();
    if (images_ != nullptr) {
        const QSize image = imageSize();
        layout.imageColumn =
            QRect(itemRect.left(), itemRect.top(), image.width() + kImageColumnExtra,
                  image.height() + kItemPadding);
        layout.image = QRect(layout.imageColumn.topLeft() + kImageOffset, image);
        textLeft = layout.imageColumn.left() + layout.imageColumn.width();
    }
    layout.textColumn =
        QRect(textLeft, itemRect.top(), std::max(0, itemRect.left() + itemRect.width() - textLeft),
              itemRect.height());
    // A height of INT_MAX / 2 leaves the text unlimited vertically, so boundingRect returns its
    // full wrapped height. The width is at least 1 so an empty column still measures.
    const QRect measured = fontMetrics().boundingRect(
        QRect(0, 0, std::max(1, layout.textColumn.width()), INT_MAX / 2), kTextFlags, text);
    // With MeasureItemHeight's zero-height rect, spare is negative, but only the height is used
    // there. When painting, half of the spare space goes above the text; e.g. a 40-pixel item with
    // 26 pixels of text puts it 7 pixels down.
    const int spare = layout.textColumn.height() - measured.height();
    layout.textBlock = QRect(layout.textColumn.left(), layout.textColumn.top() + spare / 2,
                             layout.textColumn.width(), measured.height());
    return layout;
}

}  // namespace q58
