/*
 * Tests for StatusView, which reads ReceiverStatus on each Update and works out the field texts,
 * LEDs, indicators, labels, strength bar, PID rows and statistics, reporting which of these
 * changed. The fixture stores a datagram and then updates the view, or advances a fake clock and
 * updates it, so every expectation follows one tick. A table of single-datagram cases checks what
 * a fresh view shows. Further tests cover the blink after a status lapses, change reporting, the
 * satellite side held when no RF report is valid, Summary ticks catching up with full-text ticks,
 * repaint requests, statistics gating and the values read by the tray.
 */
#include "status/status_view.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "platform/tick.h"
#include "status/receiver_status.h"
#include "status/status_test_datagrams.h"

namespace q58 {
namespace {

using test::DatagramBuilder;
using Label = IndicatorLabel;

// The selected receiver's address, which the view shows as the receiver IP text whatever the
// datagram holds.
constexpr Ipv4Address kSelected = {192, 168, 1, 20};

class StatusViewTest : public ::testing::Test {
protected:
    // Stores the datagram and then updates once, as one tick does, returning the changes that
    // update reported.
    StatusViewChanges Store(const DatagramBuilder& datagram) {
        EXPECT_TRUE(status.StoreStatus(datagram.bytes()));
        return view.Update(status, selected);
    }
    // The default 1/20 of kStatusFreshMs keeps a stored status current across one idle tick.
    StatusViewChanges IdleTick(std::uint32_t ms = kStatusFreshMs / 20) {
        clock.Advance(ms);
        return view.Update(status, selected);
    }
    // Walks the StatusField enum by index, so the vectors follow enum order and kStatusFieldCount
    // must match it.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < kStatusFieldCount; ++i) {
            texts.push_back(view.fieldText(static_cast<StatusField>(i)).toStdString());
        }
        return texts;
    }
    std::vector<Indicator> Indicators() const {
        std::vector<Indicator> states;
        for (std::size_t i = 0; i < kIndicatorCount; ++i) {
            states.push_back(view.indicator(static_cast<Label>(i)));
        }
        return states;
    }
    std::vector<bool> Labels() const {
        std::vector<bool> enabled;
        for (std::size_t i = 0; i < kIndicatorCount; ++i) {
            enabled.push_back(view.labelEnabled(static_cast<Label>(i)));
        }
        return enabled;
    }

    // The fake clock starts at 80'000 ms, and each freshness check measures time from the moment a
    // datagram was stored.
    ScopedFakeClock clock{80'000};
    ReceiverStatus status;
    // Tests may change or reset this between ticks; each Update reads the current value.
    std::optional<Ipv4Address> selected = kSelected;
    StatusView view;
};

// One-letter aliases keep each indicator row of the table on a single line.
constexpr Indicator C = Indicator::Check;
constexpr Indicator F = Indicator::Fault;
constexpr Indicator B = Indicator::Box;
constexpr Indicator N = Indicator::Blank;

// One datagram into a new view: what each field, LED, indicator, label and the bar show.
struct CurrentCase {
    const char* name;
    DatagramBuilder datagram;
    // Receiver IP, gateway, mask, destination, DVB MAC, symbol rate, frequency, code rate, BER,
    // uncorrectable errors.
    std::vector<std::string> texts;
    LedColour signal;
    LedColour lock;
    // IGMP, LNB power, LNB fault, horizontal, vertical, high, low.
    std::vector<Indicator> indicators;
    // Whether each indicator's label is enabled, in the same order as the indicators.
    std::vector<bool> labels;
    int strength;
    StrengthBand band;
    // Non-empty PID slots, each shown as decimal and then four-digit hex.
    QStringList pidRows;
};

// The network texts the default datagram gives with kSelected as receiver IP: IP, gateway, mask,
// destination and DVB MAC.
const std::vector<std::string> kNetwork = {"192.168.1.20", "10.0.0.254", "255.255.0.0", "10.0.0.1",
                                           "02-51-58-AA-BB-CC"};

// The argument is taken by value because the list literals in the table are temporaries.
std::vector<std::string> WithSatellite(std::vector<std::string> satellite) {
    std::vector<std::string> texts = kNetwork;
    texts.insert(texts.end(), satellite.begin(), satellite.end());
    return texts;
}

std::vector<CurrentCase> CurrentCases() {
    return {
        {"every field",
         DatagramBuilder().Ber(0x19, 6).Uncorrectable(7),
         WithSatellite({"27.500", "1234.5", "3/4", "2.50e-005", "7"}),
         LedColour::Green,
         LedColour::Green,
         {B, C, B, N, C, N, C},
         {true, true, false, true, true, true, true},
         50,
         StrengthBand::Amber,
         {}},
        {"LNB power off",
         DatagramBuilder().Lnb(0x06),
         WithSatellite({"27.500", "1234.5", "3/4", "0.00e+000", "0"}),
         LedColour::Green,
         LedColour::Green,
         {B, B, B, N, N, N, N},
         {true, false, false, false, false, false, false},
         50,
         StrengthBand::Amber,
         {}},
        {"fault, IGMP, horizontal, high band",
         DatagramBuilder().Lock(0x07).Net(0x04).Lnb(0x07).Level(100),
         WithSatellite({"27.500", "1234.5", "3/4", "0.00e+000", "0"}),
         LedColour::Green,
         LedColour::Green,
         {C, C, F, C, N, C, N},
         {true, true, true, true, true, true, true},
         90,
         StrengthBand::Green,
         {}},
        {"signal without lock, code rate 4",
         [] {
             DatagramBuilder d;
             // codeRate is set on the builder's fields directly because the table has no chained
             // setter for it; this value is expected to show as "5/6".
             d.Lock(0x01).Lnb(0x03).Level(94).fields.codeRate = 4;
             return d;
         }(),
         WithSatellite({"27.500", "1234.5", "5/6", "0.00e+000", "0"}),
         LedColour::Green,
         LedColour::Red,
         {B, C, B, C, N, N, C},
         {true, true, false, true, true, true, true},
         100,
         StrengthBand::Green,
         {}},
        {"no reading, code rate 9, lock without signal",
         [] {
             DatagramBuilder d;
             // Level 0xFF is expected to give strength 0 in the red band, and code rate 9 to show
             // as "7/8".
             d.Lock(0x02).Level(0xFF).fields.codeRate = 9;
             return d;
         }(),
         WithSatellite({"27.500", "1234.5", "7/8", "0.00e+000", "0"}),
         LedColour::Red,
         LedColour::Green,
         {B, C, B, N, C, N, C},
         {true, true, false, true, true, true, true},
         0,
         StrengthBand::Red,
         {}},
        {"weak signal",
         DatagramBuilder().Level(200),
         WithSatellite({"27.500", "1234.5", "3/4", "0.00e+000", "0"}),
         LedColour::Green,
         LedColour::Green,
         {B, C, B, N, C, N, C},
         {true, true, false, true, true, true, true},
         30,
         StrengthBand::Amber,
         {}},
        {"no RF report: the satellite side keeps what it showed, which is nothing yet",
         DatagramBuilder().Rf(0x05).Lnb(0x03).Uncorrectable(9),
         WithSatellite({"", "", "", "", ""}),
         LedColour::Grey,
         LedColour::Grey,
         {B, C, B, C, N, N, C},
         {true, false, false, false, false, false, false},
         0,
         StrengthBand::Red,
         {}},
        {"PID slots, empty ones and top bits left out",
         DatagramBuilder().Slot(0, 0x0064).Slot(1, 0xFFFF).Slot(3, 0xE200).Slot(15, 0x1FFE),
         WithSatellite({"27.500", "1234.5", "3/4", "0.00e+000", "0"}),
         LedColour::Green,
         LedColour::Green,
         {B, C, B, N, C, N, C},
         {true, true, false, true, true, true, true},
         50,
         StrengthBand::Amber,
         {"    100 (0x0064)", "    512 (0x0200)", "    8190 (0x1FFE)"}},
    };
}

TEST_F(StatusViewTest, ACurrentStatusShowsEachFieldLedIndicatorLabelAndTheBar) {
    for (const CurrentCase& c : CurrentCases()) {
        SCOPED_TRACE(c.name);
        // A new record and view for each case, so no earlier case can leave held texts or counters
        // behind.
        ReceiverStatus fresh;
        StatusView fromNew;
        ASSERT_TRUE(fresh.StoreStatus(c.datagram.bytes()));
        fromNew.Update(fresh, selected);
        std::vector<std::string> texts;
        std::vector<Indicator> indicators;
        std::vector<bool> labels;
        for (std::size_t i = 0; i < kStatusFieldCount; ++i) {
            texts.push_back(fromNew.fieldText(static_cast<StatusField>(i)).toStdString());
        }
        for (std::size_t i = 0; i < kIndicatorCount; ++i) {
            indicators.push_back(fromNew.indicator(static_cast<Label>(i)));
            labels.push_back(fromNew.labelEnabled(static_cast<Label>(i)));
        }
        // Every case is expected to be current straight after one update, the case without an RF
        // report included.
        EXPECT_TRUE(fromNew.current());
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(fromNew.led(StatusLed::Signal), c.signal);
        EXPECT_EQ(fromNew.led(StatusLed::Lock), c.lock);
        EXPECT_EQ(indicators, c.indicators);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(fromNew.strengthValue(), c.strength);
        EXPECT_EQ(fromNew.strengthBand(), c.band);
        EXPECT_EQ(fromNew.pidRows(), c.pidRows);
    }
}

TEST_F(StatusViewTest, StartsAsThePanelOpensNotReceiving) {
    EXPECT_FALSE(view.current());
    // Before any update, the destination field alone carries the "Not receiving status..." text.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"", "", "", "Not receiving status...", "", "", "",
                                                 "", "", ""}));
    EXPECT_EQ(view.led(StatusLed::Signal), LedColour::Grey);
    EXPECT_EQ(Indicators(), (std::vector<Indicator>{B, B, B, N, N, N, N}));
    EXPECT_EQ(view.strengthValue(), 0);
    // The blink counter starts at 0, so the first lost tick begins the blink cycle.
    EXPECT_EQ(view.blinkCounter(), 0u);
}

// The "Not receiving" / "status..." blink after the status is lost: four ticks on, four off,
// the DVB MAC address kept until the first blank half.
TEST_F(StatusViewTest, LostStatusBlinksInPhaseWithTheTicks) {
    // A datagram that sets several indicators, so the lost ticks can show them all cleared again.
    Store(DatagramBuilder().Lnb(0x03).Lock(0x07).Net(0x04).Slot(0, 0x0064));
    // Lands 200 ms before the lapse, so the first IdleTick(200) reaches it exactly.
    clock.Advance(kStatusFreshMs - 200);
    struct Phase {
        const char* receiverIp;
        const char* gateway;
        const char* mask;
        const char* destination;
        const char* dvbMac;
    };
    const Phase on{"Not receiving", "status...", "Not receiving", "status...", "02-51-58-AA-BB-CC"};
    const Phase onLater{"Not receiving", "status...", "Not receiving", "status...", ""};
    const Phase off{"", "", "", "", ""};
    // Seventeen ticks: four on with the MAC, four off, four on without it, four off, and then on
    // again, which shows the cycle repeats.
    const Phase phases[] = {on,      on,      on,      on,  off, off, off, off,    onLater,
                            onLater, onLater, onLater, off, off, off, off, onLater};
    for (std::uint32_t tick = 0; tick < std::size(phases); ++tick) {
        SCOPED_TRACE(tick);
        // The counter is checked before each update, so it reads how many lost ticks have already
        // gone by.
        EXPECT_EQ(view.blinkCounter(), tick);
        IdleTick(200);
        const Phase& p = phases[tick];
        EXPECT_FALSE(view.current());
        EXPECT_EQ(Texts(), (std::vector<std::string>{p.receiverIp, p.gateway, p.mask, p.destination,
                                                     p.dvbMac, "", "", "", "", ""}));
        EXPECT_EQ(view.led(StatusLed::Signal), LedColour::Grey);
        EXPECT_EQ(view.led(StatusLed::Lock), LedColour::Grey);
        EXPECT_EQ(Indicators(), (std::vector<Indicator>{B, B, B, N, N, N, N}));
        EXPECT_EQ(Labels(), std::vector<bool>(kIndicatorCount, false));
        EXPECT_EQ(view.strengthValue(), 0);
        EXPECT_TRUE(view.pidRows().isEmpty());
    }

    // Back again: the blink counter stays where it was, the PID rows return.
    Store(DatagramBuilder().Slot(0, 0x0064));
    // A returning status leaves the counter at 17; only RestartBlink sets it back to 0.
    EXPECT_EQ(view.blinkCounter(), std::size(phases));
    EXPECT_EQ(view.pidRows(), QStringList{"    100 (0x0064)"});
    view.RestartBlink();
    EXPECT_EQ(view.blinkCounter(), 0u);
}

TEST_F(StatusViewTest, TextsAreMadeOncePerDatagramAndOnlyChangesAreReported) {
    const StatusViewChanges first = Store(DatagramBuilder().Slot(0, 0x0064));
    // The first update of a new view reports every field as changed, as well as the PID rows and
    // indicators.
    EXPECT_TRUE(first.fields.all());
    EXPECT_TRUE(first.pidRows);
    EXPECT_TRUE(first.indicators);

    // No datagram: nothing to show anew.
    EXPECT_FALSE(IdleTick().any());
    // The same datagram again: taken, but nothing shown changes.
    EXPECT_FALSE(Store(DatagramBuilder().Slot(0, 0x0064)).any());
    // The repeated datagram is still taken, because the new-status flag is cleared.
    EXPECT_FALSE(status.newStatus());

    // One field differs: only that field is reported.
    const StatusViewChanges gateway =
        Store(DatagramBuilder().Slot(0, 0x0064).Gateway({10, 0, 0, 9}));
    // Only the gateway differs from the previous datagram, so exactly one field bit is set.
    EXPECT_EQ(gateway.fields.count(), 1u);
    EXPECT_TRUE(gateway.fields.test(static_cast<std::size_t>(StatusField::DefaultGateway)));
    EXPECT_FALSE(gateway.pidRows || gateway.leds || gateway.labels || gateway.indicators ||
                 gateway.strength);

    // The uncorrectable total reset without a datagram shows at the next tick.
    Store(DatagramBuilder().Slot(0, 0x0064).Gateway({10, 0, 0, 9}).Uncorrectable(40));
    EXPECT_EQ(view.fieldText(StatusField::Uncorrectable), "40");
    status.ResetUncorrectableTotal();
    // No datagram arrives, yet the total reset shows as a change to that single field on the next
    // update.
    const StatusViewChanges reset = IdleTick();
    EXPECT_EQ(view.fieldText(StatusField::Uncorrectable), "0");
    EXPECT_EQ(reset.fields.count(), 1u);

    // Another receiver selected: its address at the next tick.
    selected = Ipv4Address{172, 16, 5, 9};
    IdleTick();
    EXPECT_EQ(view.fieldText(StatusField::ReceiverIp), "172.16.5.9");
    // With no receiver selected, the IP field is shown empty.
    selected.reset();
    IdleTick();
    EXPECT_EQ(view.fieldText(StatusField::ReceiverIp), "");
}

TEST_F(StatusViewTest, WithoutAValidRfReportTheSatelliteSideKeepsWhatItShowed) {
    // Rf(0x04) is taken with a satellite report here, which sets the symbol rate, uncorrectable
    // count, LED and strength that the later datagram must not replace.
    Store(DatagramBuilder().Rf(0x04).Lock(0x03).Level(150).Uncorrectable(3));
    DatagramBuilder later;
    // The later datagram uses Rf(0x05), like the table's no-RF-report case, together with a new
    // gateway and PID slot.
    later.Rf(0x05).Lock(0x00).Level(0xFF).Gateway({10, 0, 0, 99}).Slot(0, 0x0064);
    // A different symbol rate, so that an unchanged "27.500" shows the old value was kept.
    later.fields.symbolRate = 1000;
    Store(later);
    EXPECT_EQ(view.fieldText(StatusField::DefaultGateway), "10.0.0.99");
    EXPECT_EQ(view.pidRows(), QStringList{"    100 (0x0064)"});
    EXPECT_EQ(view.fieldText(StatusField::SymbolRate), "27.500");
    EXPECT_EQ(view.fieldText(StatusField::Uncorrectable), "3");
    EXPECT_EQ(view.led(StatusLed::Signal), LedColour::Green);
    EXPECT_EQ(view.strengthValue(), 50);
    // The painted indicators follow the flags whatever the report.
    EXPECT_EQ(view.indicator(Label::LnbFault), Indicator::Box);
}

// What a view shows, all of it, for comparing two views.
struct Shown {
    std::vector<std::string> texts;
    std::vector<Indicator> indicators;
    std::vector<bool> labels;
    LedColour signal;
    LedColour lock;
    int strength;
    QStringList pidRows;
    bool current;
    bool operator==(const Shown&) const = default;
};

Shown ShownBy(const StatusView& view) {
    // Braces list the members in declaration order; the three vectors are left empty and filled by
    // the loops below.
    Shown shown{{},
                {},
                {},
                view.led(StatusLed::Signal),
                view.led(StatusLed::Lock),
                view.strengthValue(),
                view.pidRows(),
                view.current()};
    for (std::size_t i = 0; i < kStatusFieldCount; ++i) {
        shown.texts.push_back(view.fieldText(static_cast<StatusField>(i)).toStdString());
    }
    for (std::size_t i = 0; i < kIndicatorCount; ++i) {
        shown.indicators.push_back(view.indicator(static_cast<Label>(i)));
        shown.labels.push_back(view.labelEnabled(static_cast<Label>(i)));
    }
    return shown;
}

// A step of the record between two ticks: a datagram, time passing, a new selection, the
// uncorrectable total reset.
struct Step {
    std::optional<DatagramBuilder> datagram;
    std::uint32_t advanceMs = 0;
    // The outer optional leaves the selection alone when empty; an inner nullopt means no receiver
    // is selected.
    std::optional<std::optional<Ipv4Address>> select;
    bool resetUncorrectable = false;
};

Step Receive(const DatagramBuilder& datagram) {
    return {datagram, 0, std::nullopt, false};
}
Step Wait(std::uint32_t ms) {
    return {std::nullopt, ms, std::nullopt, false};
}

TEST_F(StatusViewTest, SummaryTicksKeepTheBookkeepingAndCatchingUpShowsWhatTextTicksShow) {
    DatagramBuilder noReport;
    noReport.Rf(0x05).Lock(0x00).Gateway({10, 0, 0, 99});
    noReport.fields.symbolRate = 1000;
    // Each case ends in a state the Summary view has not yet shown in full, such as a held
    // satellite side, a lapse, a new selection or a reset total.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a valid report passed over, then a datagram without one",
         {Receive(DatagramBuilder().Level(150).Uncorrectable(3)),
          Receive(DatagramBuilder().Level(100).Lock(0x01).Uncorrectable(5)), Receive(noReport)}},
        {"the status lapses and comes back with other slots",
         {Receive(DatagramBuilder().Slot(0, 0x0064)), Wait(kStatusFreshMs),
          Wait(kStatusFreshMs / 20), Receive(DatagramBuilder().Slot(2, 0x0200).Lnb(0x07))}},
        {"another receiver selected and the total reset, without a datagram",
         {Receive(DatagramBuilder().Uncorrectable(40)),
          {std::nullopt, 10, std::optional(Ipv4Address{172, 16, 5, 9}), true}}},
        {"lapsed at the end", {Receive(DatagramBuilder().Slot(0, 0x0064)), Wait(kStatusFreshMs)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two identical records, one per view, because each Update clears its own record's
        // new-status flag.
        ReceiverStatus textRecord;
        ReceiverStatus summaryRecord;
        StatusView texts;
        StatusView summary;
        // Statistics count only while open, so both views are opened to compare their totals.
        texts.statistics().Open();
        summary.statistics().Open();
        std::optional<Ipv4Address> chosen = kSelected;
        for (const Step& step : c.steps) {
            clock.Advance(step.advanceMs);
            if (step.select) {
                chosen = *step.select;
            }
            for (ReceiverStatus* record : {&textRecord, &summaryRecord}) {
                if (step.datagram) {
                    ASSERT_TRUE(record->StoreStatus(step.datagram->bytes()));
                }
                if (step.resetUncorrectable) {
                    record->ResetUncorrectableTotal();
                }
            }
            texts.Update(textRecord, chosen);
            // The Summary update must still consume the datagram and keep the freshness, lock
            // flags and statistics equal to the text view's.
            summary.Update(summaryRecord, chosen, ViewDetail::Summary);
            // What the tray reads and what the panel's tick counts go on either way.
            EXPECT_FALSE(summaryRecord.newStatus());
            EXPECT_EQ(summary.current(), texts.current());
            EXPECT_EQ(summary.lockFlags(), texts.lockFlags());
            EXPECT_EQ(summary.statistics().totalText(StatisticsTotals::Total::EthRxPackets),
                      texts.statistics().totalText(StatisticsTotals::Total::EthRxPackets));
        }
        // CatchUp builds what Summary skipped, after which the two views must show exactly the
        // same.
        summary.CatchUp(summaryRecord, chosen);
        EXPECT_EQ(ShownBy(summary), ShownBy(texts));
        // Caught up, a second call has nothing to add.
        EXPECT_FALSE(summary.CatchUp(summaryRecord, chosen).any());
    }
}

TEST_F(StatusViewTest, RepaintIsAskedOnlyWhenAPaintedInputChanges) {
    // The first update of a new view asks for one repaint.
    Store(DatagramBuilder().Lnb(0x01));
    EXPECT_EQ(view.repaintRequests(), 1u);
    // Signal, lock and netFlags bits other than 0 and 2 are not painted.
    EXPECT_FALSE(Store(DatagramBuilder().Lnb(0x01).Lock(0x00).Net(0x02)).indicators);
    // Net(0x03) adds bit 0 of the net flags, which is painted, so it counts as the second request.
    EXPECT_TRUE(Store(DatagramBuilder().Lnb(0x01).Lock(0x00).Net(0x03)).indicators);
    EXPECT_TRUE(Store(DatagramBuilder().Lnb(0x81).Lock(0x00).Net(0x03)).indicators);
    EXPECT_EQ(view.repaintRequests(), 3u);
    // The lapse clears the indicators, which is the fourth request; a further idle tick adds none.
    EXPECT_TRUE(IdleTick(kStatusFreshMs).indicators);
    EXPECT_FALSE(IdleTick().indicators);
    EXPECT_EQ(view.repaintRequests(), 4u);
}

TEST_F(StatusViewTest, StatisticsCountOnlyNewStatusAndOnlyWhileOpen) {
    using Total = StatisticsTotals::Total;
    Store(DatagramBuilder().Counter(PacketCounter::EthRxPackets, 7));
    // The record's flag is cleared even while statistics are closed, so closing the page cannot
    // make a later count include this datagram.
    EXPECT_FALSE(status.newStatus()) << "cleared with the page closed too";
    EXPECT_EQ(view.statistics().total(Total::EthRxPackets), 0u);

    view.statistics().Open();
    // Only datagrams stored while open count: 100 + 50 gives the 150 below.
    Store(DatagramBuilder()
              .Counter(PacketCounter::EthRxPackets, 100)
              .Reserved({1, 2, 3, 4, 5, 6, 7, 8}));
    const StatusViewChanges second =
        Store(DatagramBuilder().Counter(PacketCounter::EthRxPackets, 50));
    EXPECT_TRUE(second.statistics);
    // An idle tick adds nothing, because no new status arrived since the last update.
    EXPECT_FALSE(IdleTick().statistics) << "no new datagram, nothing added twice";
    EXPECT_EQ(view.statistics().totalText(Total::EthRxPackets), "150");
    // The reserved bytes come from the newest datagram, which has none set, not from the earlier
    // one with 1 to 8.
    EXPECT_EQ(view.statistics().reservedText(0), "0x00, 0x00, 0x00, 0x00");

    const StatusViewChanges lost = IdleTick(kStatusFreshMs);
    EXPECT_TRUE(lost.statistics);
    // After the lapse the total's text is blank while the number itself is kept.
    EXPECT_EQ(view.statistics().totalText(Total::EthRxPackets), "");
    EXPECT_EQ(view.statistics().total(Total::EthRxPackets), 150u);

    // Once closed, later datagrams add nothing to the kept total.
    view.statistics().Close();
    Store(DatagramBuilder().Counter(PacketCounter::EthRxPackets, 1));
    EXPECT_EQ(view.statistics().total(Total::EthRxPackets), 150u);
}

TEST_F(StatusViewTest, FirmwareAndLockBitsForTheTrayFollowTheFreshness) {
    DatagramBuilder datagram;
    datagram.fields.dspFirmware = 0x0A0B;
    datagram.fields.ucFirmware = 0x0C0D;
    datagram.Lock(0x01);
    Store(datagram);
    EXPECT_TRUE(view.current());
    EXPECT_EQ(view.dspFirmware(), 0x0A0B);
    EXPECT_EQ(view.ucFirmware(), 0x0C0D);
    EXPECT_EQ(view.lockFlags(), 0x01);
    // Advancing the full freshness time lapses the status, and the firmware values then read as 0
    // rather than the last ones.
    IdleTick(kStatusFreshMs);
    EXPECT_FALSE(view.current());
    EXPECT_EQ(view.dspFirmware(), 0);
    EXPECT_EQ(view.ucFirmware(), 0);
}

}  // namespace
}  // namespace q58
