/*
 * Keeps what the status panel shows (field texts, LED colours, indicator glyphs, label enablement,
 * strength value, PID rows) and updates it from a ReceiverStatus once per tick. Each update
 * records in a StatusViewChanges only the parts whose value differed. Update first repaints the
 * indicators when their inputs moved. It then takes either the current path, where ShowCurrent
 * makes texts now or marks them behind for a Summary update, or the not-current blink path in
 * ShowNotCurrent. CatchUp later makes the texts that Summary updates deferred. Field, LED, label
 * and strength writes go through the Set helpers, which compare before assigning.
 */
#include "status/status_view.h"

#include <algorithm>

#include "status/receiver_status.h"

namespace q58 {
namespace {

// Upper end of the strength bar: ShowRfReport clamps StrengthBarPosition to 0..100, so a position
// of 130 shows as 100 and -5 as 0.
constexpr int kStrengthMaximum = 100;

// The two halves of the blink's text phase; the constructor joins them with a space as the initial
// StatusDestIp text.
const QString kNotReceiving = QStringLiteral("Not receiving");
const QString kStatusEllipsis = QStringLiteral("status...");

// Turns the std::string results of the Format helpers into QString for the field store.
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// Sets every field bit and every flag, so any() is true and a reader that has shown nothing copies
// the whole view.
StatusViewChanges StatusViewChanges::All() {
    StatusViewChanges all;
    all.fields.set();
    all.leds = all.labels = all.indicators = all.strength = all.pidRows = all.statistics = true;
    return all;
}

// Before any update, StatusDestIp holds the joined "Not receiving status..." text and the
// indicators are painted from the default PaintInputs, whose current is false.
StatusView::StatusView() {
    fields_[static_cast<std::size_t>(StatusField::StatusDestIp)] =
        kNotReceiving + QLatin1Char(' ') + kStatusEllipsis;
    PaintIndicators();
}

// Order matters here. The statistics revision is sampled before either path runs, so
// changes.statistics covers counters added or texts cleared during this call. current_ is stored
// only at the end, because ShowCurrent and the catch-up check read it as the previous tick's
// value.
StatusViewChanges StatusView::Update(ReceiverStatus& status,
                                     const std::optional<Ipv4Address>& selected,
                                     ViewDetail detail) {
    StatusViewChanges changes;
    const bool current = status.IsCurrent();
    const StatusPacket& packet = status.packet();
    // Only the masked bits of netFlags and lockFlags take part in the comparison, so other bits of
    // those bytes do not cause a repaint; lnbFlags is compared whole.
    const PaintInputs inputs{current, packet.lnbFlags(),
                             static_cast<std::uint8_t>(packet.netFlags() & (kNetIgmpFilter | 0x01)),
                             static_cast<std::uint8_t>(packet.lockFlags() & kLockLnbFault)};
    if (inputs != painted_) {
        // Only then: a steady status must not make the panel flicker at every tick.
        painted_ = inputs;
        ++repaintRequests_;
        PaintIndicators();
        changes.indicators = true;
    }

    const std::uint64_t statisticsBefore = statistics_.textRevision();
    if (current) {
        ShowCurrent(status, selected, detail, changes);
    } else {
        // What the status showed last stays in part through the first phase of the blink.
        if (textsBehind_ && current_) {
            MakeCurrentTexts(status, selected, changes);
        }
        ShowNotCurrent(changes);
    }
    changes.statistics = statistics_.textRevision() != statisticsBefore;

    current_ = current;
    lockFlags_ = packet.lockFlags();
    // The stored firmware versions are 0 while not current, whatever the last packet held.
    dspFirmware_ = current ? packet.dspFirmware() : 0;
    ucFirmware_ = current ? packet.ucFirmware() : 0;
    return changes;
}

// Acts only if the last update saw a current status; otherwise the blink owns the texts and
// nothing is made.
StatusViewChanges StatusView::CatchUp(const ReceiverStatus& status,
                                      const std::optional<Ipv4Address>& selected) {
    StatusViewChanges changes;
    if (current_ && textsBehind_) {
        MakeCurrentTexts(status, selected, changes);
    }
    return changes;
}

void StatusView::ShowCurrent(ReceiverStatus& status, const std::optional<Ipv4Address>& selected,
                             ViewDetail detail, StatusViewChanges& changes) {
    const StatusPacket& packet = status.packet();
    // Texts are remade only when something they depend on moved: deferred work, a new datagram,
    // the step into current, another selected address, or a changed uncorrectable total. A steady
    // tick leaves every field untouched.
    const bool fresh = textsBehind_ || status.newStatus() || !current_ ||
                       selected != shownSelected_ ||
                       status.uncorrectableTotal() != shownUncorrectable_;
    if (fresh) {
        if (detail == ViewDetail::Texts) {
            MakeCurrentTexts(status, selected, changes);
        } else {
            // A Summary update only notes that the texts are behind. It keeps a valid RF report,
            // so that a later packet without one still shows it when the texts catch up.
            textsBehind_ = true;
            if (packet.rfReportHigh() == kRfReportValid) {
                rfReportBehind_ = packet;
            }
        }
    }

    // Counters are fed for each new datagram whatever the detail. The flag is cleared afterwards,
    // so the same datagram is neither counted nor treated as fresh twice.
    if (status.newStatus() && statistics_.open()) {
        statistics_.AddCounters(packet);
    }
    status.ClearNewStatus();
}

void StatusView::MakeCurrentTexts(const ReceiverStatus& status,
                                  const std::optional<Ipv4Address>& selected,
                                  StatusViewChanges& changes) {
    const StatusPacket& packet = status.packet();
    // What the texts are made from is recorded first, so the next ShowCurrent sees them as up to
    // date; with no selection, ReceiverIp is empty.
    textsBehind_ = false;
    shownSelected_ = selected;
    shownUncorrectable_ = status.uncorrectableTotal();
    SetField(StatusField::ReceiverIp, selected ? Text(FormatIpv4(*selected)) : QString(), changes);
    SetField(StatusField::StatusDestIp, Text(FormatIpv4(packet.statusDestIp())), changes);
    SetField(StatusField::DvbMac, Text(FormatMac(packet.dvbMac())), changes);
    SetField(StatusField::DefaultGateway, Text(FormatIpv4(packet.defaultGateway())), changes);
    SetField(StatusField::SubnetMask, Text(FormatIpv4(packet.subnetMask())), changes);
    // Greyed while no status came in; with one, the indicator beside it tells the setting.
    SetLabels({IndicatorLabel::IgmpFilter}, true, changes);
    // Without a valid RF report these keep what they showed, or would have shown.
    if (packet.rfReportHigh() == kRfReportValid) {
        ShowRfReport(packet, status.uncorrectableTotal(), changes);
    } else if (rfReportBehind_) {
        ShowRfReport(*rfReportBehind_, status.uncorrectableTotal(), changes);
    }
    // The saved report is dropped in every case: it was either shown or superseded by a valid one
    // in this packet.
    rfReportBehind_.reset();
    ShowPidSlots(packet, changes);
}

void StatusView::ShowRfReport(const StatusPacket& packet, std::uint32_t uncorrectableTotal,
                              StatusViewChanges& changes) {
    // Each lock bit gives a green LED when set and a red one when clear; the LNB-fault label is
    // enabled only while its bit is set.
    const std::uint8_t lock = packet.lockFlags();
    SetLed(StatusLed::Signal, (lock & kLockSignal) != 0 ? LedColour::Green : LedColour::Red,
           changes);
    SetLed(StatusLed::Lock, (lock & kLockLocked) != 0 ? LedColour::Green : LedColour::Red, changes);
    SetLabels({IndicatorLabel::LnbFault}, (lock & kLockLnbFault) != 0, changes);
    SetField(StatusField::SymbolRate, Text(FormatSymbolRate(packet.symbolRate())), changes);
    SetField(StatusField::Frequency, Text(FormatFrequency(packet.frequency())), changes);
    SetField(StatusField::CodeRate, QString::fromLatin1(CodeRateText(packet.codeRate())), changes);
    SetField(StatusField::Ber, Text(FormatBer(packet.viterbiBer())), changes);
    SetField(StatusField::Uncorrectable,
             QString::number(static_cast<std::int32_t>(uncorrectableTotal)), changes);
    // The polarisation, band and LNB power labels are enabled together, by the LNB power bit
    // alone.
    SetLabels({IndicatorLabel::Horizontal, IndicatorLabel::Vertical, IndicatorLabel::High,
               IndicatorLabel::Low, IndicatorLabel::LnbPower},
              (packet.lnbFlags() & kLnbPowerOn) != 0, changes);
    SetStrength(std::clamp(StrengthBarPosition(packet.signalLevel()), 0, kStrengthMaximum),
                changes);
}

// Every slot is compared with what is shown first, so an unchanged slot table rebuilds nothing and
// leaves pidRows false.
void StatusView::ShowPidSlots(const StatusPacket& packet, StatusViewChanges& changes) {
    bool changed = false;
    for (std::size_t i = 0; i < kPidSlotCount; ++i) {
        changed = changed || packet.pidSlot(i) != shownSlots_[i];
    }
    if (!changed) {
        return;
    }
    pidRows_.clear();
    for (std::size_t i = 0; i < kPidSlotCount; ++i) {
        const std::uint16_t slot = packet.pidSlot(i);
        shownSlots_[i] = slot;
        // Empty slots get no row, so rows follow slot order without being indexed by slot. PID
        // 256, for example, gives "    256 (0x0100)".
        if (!IsEmptyPidSlot(slot)) {
            const int pid = PidOfSlot(slot);
            pidRows_ << QString::asprintf("    %d (0x%04X)", pid, pid);
        }
    }
    changes.pidRows = true;
}

void StatusView::ShowNotCurrent(StatusViewChanges& changes) {
    // The blink repeats every eight calls. Counts 0 to 3 show "Not receiving" and "status..." in
    // pairs; counts 4 to 7 blank those four fields and DvbMac. For example, blink_ 9 gives 1,
    // which is the text phase.
    if (blink_ % 8 < 4) {
        SetField(StatusField::ReceiverIp, kNotReceiving, changes);
        SetField(StatusField::SubnetMask, kNotReceiving, changes);
        SetField(StatusField::DefaultGateway, kStatusEllipsis, changes);
        SetField(StatusField::StatusDestIp, kStatusEllipsis, changes);
    } else {
        for (const StatusField field :
             {StatusField::ReceiverIp, StatusField::SubnetMask, StatusField::DefaultGateway,
              StatusField::StatusDestIp, StatusField::DvbMac}) {
            SetField(field, QString(), changes);
        }
    }
    // Everything else is cleared on each not-current call, whatever the phase.
    SetLed(StatusLed::Signal, LedColour::Grey, changes);
    SetLed(StatusLed::Lock, LedColour::Grey, changes);
    for (const StatusField field :
         {StatusField::SymbolRate, StatusField::Frequency, StatusField::CodeRate, StatusField::Ber,
          StatusField::Uncorrectable}) {
        SetField(field, QString(), changes);
    }
    SetLabels({IndicatorLabel::Horizontal, IndicatorLabel::Vertical, IndicatorLabel::High,
               IndicatorLabel::Low, IndicatorLabel::LnbPower, IndicatorLabel::LnbFault,
               IndicatorLabel::IgmpFilter},
              false, changes);
    if (!pidRows_.isEmpty()) {
        pidRows_.clear();
        changes.pidRows = true;
    }
    // With the shown slots zeroed, the next current packet with any nonzero slot rebuilds the
    // rows.
    shownSlots_.fill(0);
    SetStrength(0, changes);
    if (statistics_.open()) {
        statistics_.ClearTexts();
    }
    // The counter advances after use, so the first call after RestartBlink shows the text phase.
    ++blink_;
}

// Paints from painted_ alone, which lets the constructor call it before any packet. Without power,
// all four polarisation and band indicators are blank. With power, exactly one of Horizontal and
// Vertical and one of High and Low is checked.
void StatusView::PaintIndicators() {
    const PaintInputs& in = painted_;
    const bool power = (in.lnbFlags & kLnbPowerOn) != 0;
    const bool horizontal = (in.lnbFlags & kLnbHorizontal) != 0;
    const bool high = (in.lnbFlags & kLnbHighBand) != 0;
    const auto checkIf = [](bool on) { return on ? Indicator::Check : Indicator::Blank; };
    const auto set = [this](IndicatorLabel which, Indicator indicator) {
        indicators_[static_cast<std::size_t>(which)] = indicator;
    };
    if (!in.current) {
        for (const IndicatorLabel boxed :
             {IndicatorLabel::IgmpFilter, IndicatorLabel::LnbPower, IndicatorLabel::LnbFault}) {
            set(boxed, Indicator::Box);
        }
        for (const IndicatorLabel blank : {IndicatorLabel::Horizontal, IndicatorLabel::Vertical,
                                           IndicatorLabel::High, IndicatorLabel::Low}) {
            set(blank, Indicator::Blank);
        }
        return;
    }
    set(IndicatorLabel::IgmpFilter,
        (in.netFlags & kNetIgmpFilter) != 0 ? Indicator::Check : Indicator::Box);
    set(IndicatorLabel::LnbFault,
        (in.lockFlags & kLockLnbFault) != 0 ? Indicator::Fault : Indicator::Box);
    set(IndicatorLabel::LnbPower, power ? Indicator::Check : Indicator::Box);
    set(IndicatorLabel::Horizontal, checkIf(power && horizontal));
    set(IndicatorLabel::Vertical, checkIf(power && !horizontal));
    set(IndicatorLabel::High, checkIf(power && high));
    set(IndicatorLabel::Low, checkIf(power && !high));
}

// The bit for this field is set only when its text differs, so rewriting the same text reports
// nothing.
void StatusView::SetField(StatusField which, const QString& text, StatusViewChanges& changes) {
    QString& field = fields_[static_cast<std::size_t>(which)];
    if (field != text) {
        field = text;
        changes.fields.set(static_cast<std::size_t>(which));
    }
}

void StatusView::SetLed(StatusLed which, LedColour colour, StatusViewChanges& changes) {
    LedColour& led = leds_[static_cast<std::size_t>(which)];
    if (led != colour) {
        led = colour;
        changes.leds = true;
    }
}

void StatusView::SetLabels(std::initializer_list<IndicatorLabel> labels, bool enabled,
                           StatusViewChanges& changes) {
    for (const IndicatorLabel label : labels) {
        bool& state = labels_[static_cast<std::size_t>(label)];
        if (state != enabled) {
            state = enabled;
            changes.labels = true;
        }
    }
}

void StatusView::SetStrength(int value, StatusViewChanges& changes) {
    if (strength_ != value) {
        strength_ = value;
        changes.strength = true;
    }
}

}  // namespace q58
