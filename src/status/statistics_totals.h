#pragma once

// The running totals of the selected receiver's Ethernet and DVB packet counters and the texts
// of its eight reserved status bytes, as the statistics page shows them. Each datagram carries
// 16-bit increments; the totals add them into 32-bit numbers that wrap, and the user resets them
// per group. They are counted only while the page is open, and start from 0 when it opens.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <QString>

#include "formats/status_packet.h"

namespace q58 {

class StatisticsTotals {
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

    // Counting starts: every total 0, every text empty. Close stops it.
    void Open();
    void Close() { open_ = false; }
    bool open() const { return open_; }

    // Adds the packet's eight counters, sets the reserved texts, then ShowTotals.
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
    const QString& totalText(Total which) const {
        return totalTexts_[static_cast<std::size_t>(which)];
    }
    // Empty for a row that does not exist.
    const QString& reservedText(int row) const;
    // Bumped whenever a text changes, so that readers copy the texts only then.
    std::uint64_t textRevision() const { return textRevision_; }
    static const char* LabelOf(Total which);

private:
    void SetText(QString& text, const QString& value);

    bool open_ = false;
    std::array<std::uint32_t, kTotalCount> totals_{};
    std::array<QString, kTotalCount> totalTexts_;
    std::array<QString, kReservedRows> reservedTexts_;
    // The bytes the reserved texts show: the same bytes again are not formatted again.
    std::optional<std::array<std::uint8_t, 8>> shownReserved_;
    std::uint64_t textRevision_ = 0;
};

}  // namespace q58
