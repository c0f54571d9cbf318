/*
 * Builds the statistics dialog that shows running totals kept in a StatisticsTotals object, either
 * one the page creates and owns or one shared by the caller. The constructor opens the totals,
 * lays out an Ethernet and a DVB group with one value field per Total and a Reset button each,
 * plus a Reserved group of two rows; the destructor closes the totals. Each method that changes
 * the totals forwards to them and then calls ShowTexts, which copies texts into the fields only
 * when the totals' text revision has moved on, so repeated calls without changes touch no widget.
 * ResetTotals leaves the fields until the next ShowTexts.
 */
#include "status/widgets/statistics_page.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/still_group_box.h"
#include "status/widgets/value_field.h"

namespace q58 {
namespace {

// A compact fixed size that fits the three groups in the usual desktop fonts; larger fonts grow
// it. It is a little taller than the status panel, as the page stands beside it bottoms level.
constexpr QSize kPageSize(310, 405);
// The least width of a value field; the longest expected text can make it wider.
constexpr int kValueWidth = 110;

// One caption per reserved row, in row order.
constexpr std::array<const char*, StatisticsPage::kReservedRows> kReservedLabels = {
    "Reserved [0:3]", "Reserved [4:7]"};

// Puts a caption label in column 0 and a value field in column 1 of the given row, with the label
// as the field's buddy; the field is returned for the caller to keep.
ValueField* AddValueRow(QGridLayout* grid, int row, const QString& caption, QWidget* owner) {
    auto* label = new QLabel(caption, owner);
    auto* value = new ValueField(caption, owner);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for the longest text, so the rows never reflow as the values change.
    const int widest =
        value->fontMetrics().horizontalAdvance(QStringLiteral("0xFF, 0xFF, 0xFF, 0xFF"));
    // A text measuring 120 pixels gives 132; one measuring 80 leaves the 110-pixel floor, so every
    // field is at least kValueWidth wide.
    value->setFixedWidth(std::max(kValueWidth, widest + 12));
    label->setBuddy(value);
    grid->addWidget(label, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

// Sits in column 1, right-aligned under the values; the accessible name tells the two groups'
// identical "Reset" buttons apart.
QPushButton* AddResetButton(QGridLayout* grid, int row, const QString& group, QWidget* owner) {
    auto* button = new QPushButton(QStringLiteral("Reset"), owner);
    button->setAccessibleName(QStringLiteral("Reset %1 totals").arg(group));
    // Keeps Enter from pressing Reset when the button has focus.
    button->setAutoDefault(false);
    grid->addWidget(button, row, 1, Qt::AlignRight);
    return button;
}

}  // namespace

// A page on its own: it creates and owns fresh totals.
StatisticsPage::StatisticsPage(QWidget* parent)
    : StatisticsPage(std::make_unique<StatisticsTotals>(), nullptr, parent) {}

// A page on shared totals: totals_ is a reference, so the totals must outlive the page.
StatisticsPage::StatisticsPage(StatisticsTotals& totals, QWidget* parent)
    : StatisticsPage(nullptr, &totals, parent) {}

// Exactly one of own and shared is set by the two constructors above; *ownTotals_ is valid here
// only because ownTotals_ is initialized before totals_, which follows member declaration order,
// not the order of this list.
StatisticsPage::StatisticsPage(std::unique_ptr<StatisticsTotals> own, StatisticsTotals* shared,
                               QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint),
      ownTotals_(std::move(own)),
      totals_(shared != nullptr ? *shared : *ownTotals_) {
    // Paired with Close in the destructor.
    totals_.Open();
    setAccessibleName(QStringLiteral("Statistics"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    outer->addWidget(frame);
    auto* groups = new QVBoxLayout(frame);

    auto* ethernet = new StillGroupBox(QStringLiteral("Ethernet"), frame);
    auto* dvb = new StillGroupBox(QStringLiteral("DVB"), frame);
    auto* reserved = new StillGroupBox(QStringLiteral("Reserved"), frame);
    auto* ethernetGrid = new QGridLayout(ethernet);
    auto* dvbGrid = new QGridLayout(dvb);
    auto* reservedGrid = new QGridLayout(reserved);

    // Totals 0 to 4 fill Ethernet rows 0 to 4; totals 5 to 7 fill DVB rows 0 to 2, so total 6
    // lands in DVB row 1.
    for (std::size_t i = 0; i < kTotalCount; ++i) {
        const bool isEthernet = i < kEthernetTotals;
        QGroupBox* group = isEthernet ? ethernet : dvb;
        QGridLayout* grid = isEthernet ? ethernetGrid : dvbGrid;
        const int row = static_cast<int>(isEthernet ? i : i - kEthernetTotals);
        totalTexts_[i] =
            AddValueRow(grid, row, QString::fromLatin1(LabelOf(static_cast<Total>(i))), group);
    }
    // Each Reset button takes the row below its group's values: row 5 for Ethernet, row 3 for DVB.
    ethernetReset_ = AddResetButton(ethernetGrid, static_cast<int>(kEthernetTotals),
                                    QStringLiteral("Ethernet"), ethernet);
    dvbReset_ = AddResetButton(dvbGrid, static_cast<int>(kTotalCount - kEthernetTotals),
                               QStringLiteral("DVB"), dvb);
    for (int row = 0; row < kReservedRows; ++row) {
        reservedTexts_[static_cast<std::size_t>(row)] = AddValueRow(
            reservedGrid, row, QString::fromLatin1(kReservedLabels[static_cast<std::size_t>(row)]),
            reserved);
    }
    groups->addWidget(ethernet);
    groups->addWidget(dvb);
    groups->addWidget(reserved);
    // Keeps the groups at the top when the fixed height is larger than they need.
    groups->addStretch(1);

    connect(ethernetReset_, &QPushButton::clicked, this, &StatisticsPage::ResetEthernetTotals);
    connect(dvbReset_, &QPushButton::clicked, this, &StatisticsPage::ResetDvbTotals);
    // Each dimension takes the larger of hint and kPageSize: a hint of 300 by 420 gives 310 by
    // 420.
    setFixedSize(sizeHint().expandedTo(kPageSize));
}

StatisticsPage::~StatisticsPage() {
    // Nothing is counted while the page is closed.
    totals_.Close();
}

void StatisticsPage::ShowTexts() {
    // Unchanged texts since the last call leave every field untouched.
    if (totals_.textRevision() == shownRevision_) {
        return;
    }
    shownRevision_ = totals_.textRevision();
    for (std::size_t i = 0; i < kTotalCount; ++i) {
        totalTexts_[i]->SetValue(totals_.totalText(static_cast<Total>(i)));
    }
    for (int row = 0; row < kReservedRows; ++row) {
        reservedTexts_[static_cast<std::size_t>(row)]->SetValue(totals_.reservedText(row));
    }
}

void StatisticsPage::AddCounters(const StatusPacket& packet) {
    totals_.AddCounters(packet);
    ShowTexts();
}

void StatisticsPage::SetReserved(const std::array<std::uint8_t, 8>& bytes72to79) {
    totals_.SetReserved(bytes72to79);
    ShowTexts();
}

void StatisticsPage::ShowTotals() {
    totals_.ShowTotals();
    ShowTexts();
}

void StatisticsPage::ClearTexts() {
    totals_.ClearTexts();
    ShowTexts();
}

// Unlike the group resets, the fields keep their old texts until a later ShowTexts.
void StatisticsPage::ResetTotals() {
    totals_.ResetTotals();
}

void StatisticsPage::ResetEthernetTotals() {
    totals_.ResetEthernetTotals();
    ShowTexts();
}

void StatisticsPage::ResetDvbTotals() {
    totals_.ResetDvbTotals();
    ShowTexts();
}

QString StatisticsPage::totalText(Total which) const {
    // No range check: the Total values map straight onto the eight fields.
    return totalTexts_[static_cast<std::size_t>(which)]->text();
}

QString StatisticsPage::reservedText(int row) const {
    // A row outside 0 to kReservedRows - 1 yields an empty string.
    if (row < 0 || row >= kReservedRows) {
        return {};
    }
    return reservedTexts_[static_cast<std::size_t>(row)]->text();
}

void StatisticsPage::closeEvent(QCloseEvent* event) {
    // The window manager's close would leave the panel's "<<" pointing at a hidden page.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace q58
