#pragma once

// The running totals of the selected receiver's Ethernet and DVB packet counters and its eight
// reserved status bytes, beside the status panel. The totals and their texts are a
// StatisticsTotals of the core; the page shows its texts and offers the groups' "Reset" buttons.
// Nothing is sent to the receiver.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QDialog>

#include "formats/status_packet.h"
#include "status/statistics_totals.h"

class QPushButton;

namespace q58 {

class ValueField;

class StatisticsPage : public QDialog {
    Q_OBJECT
public:
    using Total = StatisticsTotals::Total;
    static constexpr std::size_t kTotalCount = StatisticsTotals::kTotalCount;
    static constexpr std::size_t kEthernetTotals = StatisticsTotals::kEthernetTotals;
    static constexpr int kReservedRows = StatisticsTotals::kReservedRows;

    // Shows `totals`, which count from 0 while the page lives.
    explicit StatisticsPage(StatisticsTotals& totals, QWidget* parent = nullptr);
    // With totals of its own.
    explicit StatisticsPage(QWidget* parent = nullptr);
    ~StatisticsPage() override;

    // Copies the totals' texts into the page when one changed.
    void ShowTexts();

    // Adds the packet's eight counters to the totals, sets the reserved texts, then ShowTotals.
    void AddCounters(const StatusPacket& packet);
    // bytes72to79 as StatusPacket::reservedBytes() returns them.
    void SetReserved(const std::array<std::uint8_t, 8>& bytes72to79);
    // "%d" of each total, read as a signed 32-bit number.
    void ShowTotals();
    // Empties all ten texts; the totals stay.
    void ClearTexts();
    // Zeroes all eight totals; the texts follow at the next ShowTotals.
    void ResetTotals();
    // The groups' "Reset" buttons: zero their totals, then ShowTotals.
    void ResetEthernetTotals();
    void ResetDvbTotals();

    std::uint32_t total(Total which) const { return totals_.total(which); }
    QString totalText(Total which) const;
    QString reservedText(int row) const;
    static const char* LabelOf(Total which) { return StatisticsTotals::LabelOf(which); }
    QPushButton* ethernetResetButton() const { return ethernetReset_; }
    QPushButton* dvbResetButton() const { return dvbReset_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape would hide the page while the panel counts it open; only the panel ends it.
    void reject() override {}

private:
    StatisticsPage(std::unique_ptr<StatisticsTotals> own, StatisticsTotals* shared,
                   QWidget* parent);

    std::unique_ptr<StatisticsTotals> ownTotals_;
    StatisticsTotals& totals_;
    std::uint64_t shownRevision_ = 0;
    std::array<ValueField*, kTotalCount> totalTexts_{};       // owned by this dialog
    std::array<ValueField*, kReservedRows> reservedTexts_{};  // owned by this dialog
    QPushButton* ethernetReset_ = nullptr;                    // owned by this dialog
    QPushButton* dvbReset_ = nullptr;                         // owned by this dialog
};

}  // namespace q58
