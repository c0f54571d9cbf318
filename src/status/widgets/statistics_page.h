#pragma once

// Running totals of the selected receiver's Ethernet and DVB packet counters and its eight
// reserved status bytes, beside the status panel. Each datagram carries 16-bit increments; the
// page adds them into 32-bit totals that wrap, and the user resets them per group. Nothing is
// sent to the receiver.

#include <array>
#include <cstddef>
#include <cstdint>

#include <QDialog>

#include "formats/status_packet.h"

class QPushButton;

namespace q58 {

class ValueField;

class StatisticsPage : public QDialog {
    Q_OBJECT
public:
    // The totals in the page's order: five Ethernet, then three DVB.
    enum class Total : std::size_t {
        EthTxPackets,
        EthTxErrors,
        EthRxPackets,
        EthRxErrors,
        EthDropped,
        DvbAccepted,
        DvbFelLoss,
        DvbBadSync,
    };
    static constexpr std::size_t kTotalCount = 8;
    static constexpr std::size_t kEthernetTotals = 5;
    // Row 0 is "Reserved [0:3]" (bytes 76..79), row 1 "Reserved [4:7]" (bytes 72..75).
    static constexpr int kReservedRows = 2;

    // Created with every total 0 and every text empty.
    explicit StatisticsPage(QWidget* parent = nullptr);
    ~StatisticsPage() override;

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

    std::uint32_t total(Total which) const { return totals_[static_cast<std::size_t>(which)]; }
    QString totalText(Total which) const;
    QString reservedText(int row) const;
    static const char* LabelOf(Total which);
    QPushButton* ethernetResetButton() const { return ethernetReset_; }
    QPushButton* dvbResetButton() const { return dvbReset_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape would hide the page while the panel counts it open; only the panel ends it.
    void reject() override {}

private:
    std::array<std::uint32_t, kTotalCount> totals_{};
    std::array<ValueField*, kTotalCount> totalTexts_{};       // owned by this dialog
    std::array<ValueField*, kReservedRows> reservedTexts_{};  // owned by this dialog
    QPushButton* ethernetReset_ = nullptr;                    // owned by this dialog
    QPushButton* dvbReset_ = nullptr;                         // owned by this dialog
};

}  // namespace q58
