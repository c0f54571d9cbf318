#pragma once

// What the console shows of the selected receiver's status, worked out from its ReceiverStatus
// once per tick that brings something new: the status panel's texts with their "Not receiving"
// blink, its LEDs, indicators and labels, the strength bar, the PID rows and the statistics
// totals, and for the tray and the About box the freshness, the lock bits and the firmware
// versions. Every window reads this one view and copies only what the last update changed.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

#include "formats/address_text.h"
#include "formats/status_packet.h"
#include "status/statistics_totals.h"

namespace q58 {

class ReceiverStatus;

enum class StatusField {
    ReceiverIp,
    DefaultGateway,
    SubnetMask,
    StatusDestIp,
    DvbMac,
    SymbolRate,
    Frequency,
    CodeRate,
    Ber,
    Uncorrectable,
};
inline constexpr std::size_t kStatusFieldCount = 10;

enum class StatusLed { Signal, Lock };

// The labels with an indicator painted beside them, and what the indicator shows.
enum class IndicatorLabel { IgmpFilter, LnbPower, LnbFault, Horizontal, Vertical, High, Low };
inline constexpr std::size_t kIndicatorCount = 7;

// How much of the view an update works out. With no window showing the texts, the panel's
// bookkeeping goes on (the blink, the new-status flag and the statistics' counters) and the
// texts wait until a reader asks for them again.
enum class ViewDetail { Summary, Texts };

// What one update changed.
struct StatusViewChanges {
    std::bitset<kStatusFieldCount> fields;
    bool leds = false;
    bool labels = false;
    // The indicators' inputs: the whole panel is to be repainted.
    bool indicators = false;
    bool strength = false;
    bool pidRows = false;
    bool statistics = false;

    bool any() const {
        return fields.any() || leds || labels || indicators || strength || pidRows || statistics;
    }
    // Everything, for a reader that has shown nothing yet.
    static StatusViewChanges All();
};

class StatusView {
public:
    StatusView();

    // One tick of the panel's rules, from the record and the selected device's address. Without
    // a current status the blink advances at every call; with one, texts are made again only
    // when a datagram came, the status became current, or the address or the uncorrectable
    // total changed. Clears the record's newStatus, after feeding an open statistics page.
    StatusViewChanges Update(ReceiverStatus& status, const std::optional<Ipv4Address>& selected,
                             ViewDetail detail = ViewDetail::Texts);
    // Makes the texts that summary updates left behind, for a reader that shows them again.
    StatusViewChanges CatchUp(const ReceiverStatus& status,
                              const std::optional<Ipv4Address>& selected);
    // A panel that opens starts its blink afresh.
    void RestartBlink() { blink_ = 0; }

    const QString& fieldText(StatusField which) const {
        return fields_[static_cast<std::size_t>(which)];
    }
    LedColour led(StatusLed which) const { return leds_[static_cast<std::size_t>(which)]; }
    Indicator indicator(IndicatorLabel which) const {
        return indicators_[static_cast<std::size_t>(which)];
    }
    bool labelEnabled(IndicatorLabel which) const {
        return labels_[static_cast<std::size_t>(which)];
    }
    // The bar's value, StrengthBarPosition clamped to the bar's range 0..100, and its colour.
    int strengthValue() const { return strength_; }
    StrengthBand strengthBand() const { return StrengthBandOf(strength_); }
    const QStringList& pidRows() const { return pidRows_; }
    StatisticsTotals& statistics() { return statistics_; }
    const StatisticsTotals& statistics() const { return statistics_; }

    // As of the last update.
    bool current() const { return current_; }
    std::uint8_t lockFlags() const { return lockFlags_; }
    // 0 while the status is not current.
    std::uint16_t dspFirmware() const { return dspFirmware_; }
    std::uint16_t ucFirmware() const { return ucFirmware_; }
    std::uint32_t blinkCounter() const { return blink_; }
    // How often an update found a painted input changed.
    std::uint64_t repaintRequests() const { return repaintRequests_; }

private:
    // What the indicators are painted from, as of the last update.
    struct PaintInputs {
        bool current = false;
        std::uint8_t lnbFlags = 0;
        std::uint8_t netFlags = 0;   // bits 0 and 2
        std::uint8_t lockFlags = 0;  // bit 2
        bool operator==(const PaintInputs&) const = default;
    };

    void ShowCurrent(ReceiverStatus& status, const std::optional<Ipv4Address>& selected,
                     ViewDetail detail, StatusViewChanges& changes);
    void MakeCurrentTexts(const ReceiverStatus& status, const std::optional<Ipv4Address>& selected,
                          StatusViewChanges& changes);
    void ShowRfReport(const StatusPacket& packet, std::uint32_t uncorrectableTotal,
                      StatusViewChanges& changes);
    void ShowPidSlots(const StatusPacket& packet, StatusViewChanges& changes);
    void ShowNotCurrent(StatusViewChanges& changes);
    void PaintIndicators();
    void SetField(StatusField which, const QString& text, StatusViewChanges& changes);
    void SetLed(StatusLed which, LedColour colour, StatusViewChanges& changes);
    void SetLabels(std::initializer_list<IndicatorLabel> labels, bool enabled,
                   StatusViewChanges& changes);
    void SetStrength(int value, StatusViewChanges& changes);

    std::array<QString, kStatusFieldCount> fields_;
    std::array<LedColour, 2> leds_{LedColour::Grey, LedColour::Grey};
    std::array<Indicator, kIndicatorCount> indicators_{};
    std::array<bool, kIndicatorCount> labels_{};
    int strength_ = 0;
    QStringList pidRows_;
    std::array<std::uint16_t, kPidSlotCount> shownSlots_{};
    StatisticsTotals statistics_;

    bool current_ = false;
    std::uint8_t lockFlags_ = 0;
    std::uint16_t dspFirmware_ = 0;
    std::uint16_t ucFirmware_ = 0;
    std::uint32_t blink_ = 0;
    PaintInputs painted_;
    std::uint64_t repaintRequests_ = 0;
    // What the texts of the current state were last made from.
    std::optional<Ipv4Address> shownSelected_;
    std::uint32_t shownUncorrectable_ = 0;
    // A summary update passed over something new that the texts do not show yet.
    bool textsBehind_ = false;
    // The last valid RF report passed over: a later datagram without one keeps showing it.
    std::optional<StatusPacket> rfReportBehind_;
};

}  // namespace q58
