/*
 * Keeps the eight running totals that status packets add into, plus the display texts for those
 * totals and for the reserved bytes. Open zeroes the totals and empties the texts. Each
 * AddCounters adds a packet's counters, then refreshes the reserved texts and the total texts.
 * Every text goes through SetText, which bumps textRevision_ only when the text really changes, so
 * readers can skip states where nothing changed.
 */
#include "status/statistics_totals.h"

#include <algorithm>

namespace q58 {
namespace {

struct TotalRow {
    StatisticsTotals::Total total;
    PacketCounter counter;
    const char* label;
};

// Pairs each Total with the packet counter it sums and with its page label; AddCounters and
// LabelOf both walk this table.
constexpr std::array<TotalRow, StatisticsTotals::kTotalCount> kRows = {{
    {StatisticsTotals::Total::EthTxPackets, PacketCounter::EthTxPackets,
     "Total Ethernet Packets Sent"},
    {StatisticsTotals::Total::EthTxErrors, PacketCounter::EthTxErrors,
     "Ethernet Transmission Errors"},
    {StatisticsTotals::Total::EthRxPackets, PacketCounter::EthRxPackets,
     "Total Ethernet Packets Received"},
    {StatisticsTotals::Total::EthRxErrors, PacketCounter::EthRxErrors, "Ethernet Receive Errors"},
    {StatisticsTotals::Total::EthDropped, PacketCounter::EthDropped, "Ethernet Packets Dropped"},
    {StatisticsTotals::Total::DvbAccepted, PacketCounter::DvbAccepted, "DVB Packets Accepted"},
    {StatisticsTotals::Total::DvbFelLoss, PacketCounter::DvbFelLoss, "DVB Packets with FEL Loss"},
    {StatisticsTotals::Total::DvbBadSync, PacketCounter::DvbBadSync, "DVB Packets with Bad Sync"},
}};

const QString kNoText;

}  // namespace

void StatisticsTotals::Open() {
    totals_.fill(0);
    ClearTexts();
    open_ = true;
}

void StatisticsTotals::AddCounters(const StatusPacket& packet) {
    for (const TotalRow& row : kRows) {
        // Unsigned 32-bit addition, so a total wraps to 0 once it passes 4294967295.
        totals_[static_cast<std::size_t>(row.total)] += packet.counter(row.counter);
    }
    SetReserved(packet.reservedBytes());
    ShowTotals();
}

void StatisticsTotals::SetReserved(const std::array<std::uint8_t, 8>& bytes72to79) {
    if (shownReserved_ == bytes72to79) {
        return;
    }
    shownReserved_ = bytes72to79;
    // The first row shows the upper four bytes, 76..79; the second the lower four, 72..75.
    const auto text = [&](std::size_t first) {
        return QString::asprintf("0x%02X, 0x%02X, 0x%02X, 0x%02X", bytes72to79[first],
                                 bytes72to79[first + 1], bytes72to79[first + 2],
                                 bytes72to79[first + 3]);
    };
    SetText(reservedTexts_[0], text(4));
    SetText(reservedTexts_[1], text(0));
}

void StatisticsTotals::ShowTotals() {
    for (std::size_t i = 0; i < kTotalCount; ++i) {
        // Read as signed, a total of 4294967295 shows as "-1".
        SetText(totalTexts_[i], QString::number(static_cast<std::int32_t>(totals_[i])));
    }
}

void StatisticsTotals::ClearTexts() {
    for (QString& text : totalTexts_) {
        SetText(text, kNoText);
    }
    // Forgetting the shown bytes makes the next SetReserved format them again, even when they are
    // unchanged.
    shownReserved_.reset();
    for (QString& text : reservedTexts_) {
        SetText(text, kNoText);
    }
}

void StatisticsTotals::ResetTotals() {
    totals_.fill(0);
}

void StatisticsTotals::ResetEthernetTotals() {
    // The Ethernet totals are the first five in Total's order; ResetDvbTotals zeroes the remaining
    // three.
    std::fill_n(totals_.begin(), kEthernetTotals, 0u);
    ShowTotals();
}

void StatisticsTotals::ResetDvbTotals() {
    std::fill(totals_.begin() + kEthernetTotals, totals_.end(), 0u);
    ShowTotals();
}

const QString& StatisticsTotals::reservedText(int row) const {
    if (row < 0 || row >= kReservedRows) {
        return kNoText;
    }
    return reservedTexts_[static_cast<std::size_t>(row)];
}

void StatisticsTotals::SetText(QString& text, const QString& value) {
    // An equal text leaves the revision alone, so repeated identical totals cost readers nothing.
    if (text != value) {
        text = value;
        ++textRevision_;
    }
}

const char* StatisticsTotals::LabelOf(Total which) {
    for (const TotalRow& row : kRows) {
        if (row.total == which) {
            return row.label;
        }
    }
    // A value missing from the table gets an empty label.
    return "";
}

}  // namespace q58
