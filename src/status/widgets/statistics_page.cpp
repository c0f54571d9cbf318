#include "status/widgets/statistics_page.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "status/widgets/value_field.h"

namespace q58 {
namespace {

// A compact fixed size that fits the three groups in the usual desktop fonts; larger fonts grow
// it. It is a little taller than the status panel, as the page stands beside it bottoms level.
constexpr QSize kPageSize(310, 405);
constexpr int kValueWidth = 110;

struct TotalRow {
    StatisticsPage::Total total;
    PacketCounter counter;
    const char* label;
};

constexpr std::array<TotalRow, StatisticsPage::kTotalCount> kRows = {{
    {StatisticsPage::Total::EthTxPackets, PacketCounter::EthTxPackets,
     "Total Ethernet Packets Sent"},
    {StatisticsPage::Total::EthTxErrors, PacketCounter::EthTxErrors,
     "Ethernet Transmission Errors"},
    {StatisticsPage::Total::EthRxPackets, PacketCounter::EthRxPackets,
     "Total Ethernet Packets Received"},
    {StatisticsPage::Total::EthRxErrors, PacketCounter::EthRxErrors, "Ethernet Receive Errors"},
    {StatisticsPage::Total::EthDropped, PacketCounter::EthDropped, "Ethernet Packets Dropped"},
    {StatisticsPage::Total::DvbAccepted, PacketCounter::DvbAccepted, "DVB Packets Accepted"},
    {StatisticsPage::Total::DvbFelLoss, PacketCounter::DvbFelLoss, "DVB Packets with FEL Loss"},
    {StatisticsPage::Total::DvbBadSync, PacketCounter::DvbBadSync, "DVB Packets with Bad Sync"},
}};

constexpr std::array<const char*, StatisticsPage::kReservedRows> kReservedLabels = {
    "Reserved [0:3]", "Reserved [4:7]"};

ValueField* AddValueRow(QGridLayout* grid, int row, const QString& caption, QWidget* owner) {
    auto* label = new QLabel(caption, owner);
    auto* value = new ValueField(caption, owner);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for the longest text, so the rows never reflow as the values change.
    const int widest =
        value->fontMetrics().horizontalAdvance(QStringLiteral("0xFF, 0xFF, 0xFF, 0xFF"));
    value->setFixedWidth(std::max(kValueWidth, widest + 12));
    label->setBuddy(value);
    grid->addWidget(label, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

QPushButton* AddResetButton(QGridLayout* grid, int row, const QString& group, QWidget* owner) {
    auto* button = new QPushButton(QStringLiteral("Reset"), owner);
    button->setAccessibleName(QStringLiteral("Reset %1 totals").arg(group));
    button->setAutoDefault(false);
    grid->addWidget(button, row, 1, Qt::AlignRight);
    return button;
}

}  // namespace

StatisticsPage::StatisticsPage(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setAccessibleName(QStringLiteral("Statistics"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    outer->addWidget(frame);
    auto* groups = new QVBoxLayout(frame);

    auto* ethernet = new QGroupBox(QStringLiteral("Ethernet"), frame);
    auto* dvb = new QGroupBox(QStringLiteral("DVB"), frame);
    auto* reserved = new QGroupBox(QStringLiteral("Reserved"), frame);
    auto* ethernetGrid = new QGridLayout(ethernet);
    auto* dvbGrid = new QGridLayout(dvb);
    auto* reservedGrid = new QGridLayout(reserved);

    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const bool isEthernet = i < kEthernetTotals;
        QGroupBox* group = isEthernet ? ethernet : dvb;
        QGridLayout* grid = isEthernet ? ethernetGrid : dvbGrid;
        const int row = static_cast<int>(isEthernet ? i : i - kEthernetTotals);
        totalTexts_[static_cast<std::size_t>(kRows[i].total)] =
            AddValueRow(grid, row, QString::fromLatin1(kRows[i].label), group);
    }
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
    groups->addStretch(1);

    connect(ethernetReset_, &QPushButton::clicked, this, &StatisticsPage::ResetEthernetTotals);
    connect(dvbReset_, &QPushButton::clicked, this, &StatisticsPage::ResetDvbTotals);
    setFixedSize(sizeHint().expandedTo(kPageSize));
}

StatisticsPage::~StatisticsPage() = default;

void StatisticsPage::AddCounters(const StatusPacket& packet) {
    for (const TotalRow& row : kRows) {
        totals_[static_cast<std::size_t>(row.total)] += packet.counter(row.counter);
    }
    SetReserved(packet.reservedBytes());
    ShowTotals();
}

void StatisticsPage::SetReserved(const std::array<std::uint8_t, 8>& bytes72to79) {
    // The first row shows the upper four bytes, 76..79; the second the lower four, 72..75.
    const auto text = [&](std::size_t first) {
        return QString::asprintf("0x%02X, 0x%02X, 0x%02X, 0x%02X", bytes72to79[first],
                                 bytes72to79[first + 1], bytes72to79[first + 2],
                                 bytes72to79[first + 3]);
    };
    reservedTexts_[0]->SetValue(text(4));
    reservedTexts_[1]->SetValue(text(0));
}

void StatisticsPage::ShowTotals() {
    for (std::size_t i = 0; i < kTotalCount; ++i) {
        totalTexts_[i]->SetValue(QString::number(static_cast<std::int32_t>(totals_[i])));
    }
}

void StatisticsPage::ClearTexts() {
    for (ValueField* text : totalTexts_) {
        text->SetValue({});
    }
    for (ValueField* text : reservedTexts_) {
        text->SetValue({});
    }
}

void StatisticsPage::ResetTotals() {
    totals_.fill(0);
}

void StatisticsPage::ResetEthernetTotals() {
    std::fill_n(totals_.begin(), kEthernetTotals, 0u);
    ShowTotals();
}

void StatisticsPage::ResetDvbTotals() {
    std::fill(totals_.begin() + kEthernetTotals, totals_.end(), 0u);
    ShowTotals();
}

QString StatisticsPage::totalText(Total which) const {
    return totalTexts_[static_cast<std::size_t>(which)]->text();
}

QString StatisticsPage::reservedText(int row) const {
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

const char* StatisticsPage::LabelOf(Total which) {
    for (const TotalRow& row : kRows) {
        if (row.total == which) {
            return row.label;
        }
    }
    return "";
}

}  // namespace q58
