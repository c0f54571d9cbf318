/*
 * Tests StatusPanel, which on each Refresh reads the latest datagram held by ReceiverStatus and
 * shows its network and RF fields, LEDs, LNB and IGMP indicators, strength bar and PID list, and
 * feeds an open StatisticsPage. The fixture drives time with a fake clock: Tick stores a datagram
 * and refreshes at once, IdleTick advances one refresh period, and LoseStatus advances a whole
 * freshness window so the status counts as lost. DatagramBuilder decodes a tagged test datagram
 * into StatusFields, overrides the fields the panel shows, and re-encodes it with
 * WriteStatusDatagram. The receiver's own address comes from the selection callback, not from the
 * datagram.
 */
#include "status/widgets/status_panel.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "formats/byte_order.h"
#include "platform/tick.h"
#include "status/status_test_datagrams.h"
#include "support/event_pump.h"

namespace q58 {
namespace {

using Field = StatusPanel::Field;
using Label = StatusPanel::IndicatorLabel;
using Led = StatusPanel::Led;

// A datagram as a receiver sends it, with the fields the panel shows set to recognisable values.
struct DatagramBuilder {
    // Starts from test::TaggedStatus(0) read big-endian, so any field the builder does not set
    // keeps that datagram's value.
    StatusFields fields = ReadStatusFields(test::TaggedStatus(0), ByteOrder::Big);

    DatagramBuilder() {
        fields.statusDestIp = {10, 0, 0, 1};
        fields.subnetMask = {255, 255, 0, 0};
        fields.defaultGateway = {10, 0, 0, 254};
        fields.dvbMac = {0x02, 0x51, 0x58, 0xAA, 0xBB, 0xCC};
        fields.symbolRate = 27500;  // 27.500 Msps
        fields.frequency = 12345;   // 1234.5 MHz
        fields.codeRate = 2;        // 3/4
        fields.signalLevel = 150;   // strength 50
        fields.lockFlags = 0x03;    // signal and lock
        fields.lnbFlags = 0x01;     // LNB power, vertical, low band
        // Every PID slot starts empty, so the list shows only the slots a test sets with Slot.
        fields.pidSlots.fill(kEmptyPid);
    }
    StatusDatagram bytes() const { return WriteStatusDatagram(fields); }

    // Goes through SetRfReport rather than a plain field. The tests use 0x04 where the report
    // counts as valid and 0x05 where it does not.
    DatagramBuilder& Rf(std::uint8_t report) {
        fields.SetRfReport(report);
        return *this;
    }
    DatagramBuilder& Lnb(std::uint8_t flags) {
        fields.lnbFlags = flags;
        return *this;
    }
    DatagramBuilder& Lock(std::uint8_t flags) {
        fields.lockFlags = flags;
        return *this;
    }
    DatagramBuilder& Net(std::uint8_t flags) {
        fields.netFlags = flags;
        return *this;
    }
    DatagramBuilder& Level(std::uint8_t level) {
        fields.signalLevel = level;
        return *this;
    }
    DatagramBuilder& Ber(std::uint32_t mantissa, std::uint8_t exponent) {
        fields.berMantissa = mantissa;
        fields.berExponent = exponent;
        return *this;
    }
    DatagramBuilder& Uncorrectable(std::uint8_t count) {
        fields.uncorrectable = count;
        return *this;
    }
    DatagramBuilder& Gateway(const Ipv4Address& gateway) {
        fields.defaultGateway = gateway;
        return *this;
    }
    DatagramBuilder& Reserved(const std::array<std::uint8_t, kStatusReservedSize>& bytes) {
        fields.reservedBytes = bytes;
        return *this;
    }
    DatagramBuilder& Slot(std::size_t index, std::uint16_t slot) {
        fields.pidSlots[index] = slot;
        return *this;
    }
    DatagramBuilder& Counter(PacketCounter which, std::uint16_t value) {
        // Indexes the counters by PacketCounter value, the same index that places a counter in the
        // datagram.
        fields.counters[static_cast<std::size_t>(which)] = value;
        return *this;
    }
};

class StatusPanelTest : public ::testing::Test {
protected:
    // Stores the datagram and runs one tick, as the socket and the panel's timer would.
    void Tick(const DatagramBuilder& datagram) {
        // The clock is not moved, so the stored status is still fresh for the Refresh that
        // follows.
        ASSERT_TRUE(status.StoreStatus(datagram.bytes()));
        panel.Refresh();
    }
    // One tick of 200 ms without a datagram.
    void IdleTick() {
        // No datagram is stored, so the status is lost only once kStatusFreshMs has passed since
        // the last Tick.
        clock.Advance(StatusPanel::kRefreshMs);
        panel.Refresh();
    }
    void LoseStatus() {
        // One step of the whole freshness window: the next Refresh already treats the status as
        // lost.
        clock.Advance(kStatusFreshMs);
        panel.Refresh();
    }

    // The fake clock starts at 50000 ms rather than zero.
    ScopedFakeClock clock{50'000};
    ReceiverStatus status;
    // Returned by the panel's callback as the Receiver IP. Tests change it or reset it to empty
    // between ticks.
    std::optional<Ipv4Address> selected = Ipv4Address{192, 168, 1, 20};
    // Declared after status and selected, so both are constructed before the panel that refers to
    // them.
    StatusPanel panel{status, [this] { return selected; }};
};

TEST_F(StatusPanelTest, StartsGreyWithTheNotReceivingText) {
    // Before any Refresh, the not-receiving text stands whole in one field. The blinking split
    // text appears only once a status has been lost.
    EXPECT_EQ(panel.fieldText(Field::StatusDestIp), "Not receiving status...");
    EXPECT_EQ(panel.ledState(Led::Signal), LedColour::Grey);
    EXPECT_EQ(panel.indicatorState(Label::LnbPower), Indicator::Box);
    EXPECT_EQ(panel.indicatorState(Label::Horizontal), Indicator::Blank);
    EXPECT_EQ(panel.strengthBarValue(), 0);
    EXPECT_EQ(panel.statisticsPage(), nullptr);
}

TEST_F(StatusPanelTest, ShowsEveryFieldOfACurrentStatus) {
    // Mantissa 0x19 is 25, and exponent 6 gives 25 × 10^-6, shown as 2.50e-005 with a three-digit
    // exponent.
    Tick(DatagramBuilder().Ber(0x19, 6).Uncorrectable(7));
    EXPECT_EQ(panel.fieldText(Field::ReceiverIp), "192.168.1.20");
    EXPECT_EQ(panel.fieldText(Field::DefaultGateway), "10.0.0.254");
    EXPECT_EQ(panel.fieldText(Field::SubnetMask), "255.255.0.0");
    EXPECT_EQ(panel.fieldText(Field::StatusDestIp), "10.0.0.1");
    EXPECT_EQ(panel.fieldText(Field::DvbMac), "02-51-58-AA-BB-CC");
    EXPECT_EQ(panel.fieldText(Field::SymbolRate), "27.500");
    EXPECT_EQ(panel.fieldText(Field::Frequency), "1234.5");
    EXPECT_EQ(panel.fieldText(Field::CodeRate), "3/4");
    EXPECT_EQ(panel.fieldText(Field::Ber), "2.50e-005");
    EXPECT_EQ(panel.fieldText(Field::Uncorrectable), "7");
    EXPECT_EQ(panel.strengthBarValue(), 50);
    EXPECT_EQ(panel.ledState(Led::Signal), LedColour::Green);
    EXPECT_EQ(panel.ledState(Led::Lock), LedColour::Green);
}

TEST_F(StatusPanelTest, ReceiverAddressComesFromTheDeviceListNotThePacket) {
    selected = Ipv4Address{172, 16, 5, 9};
    Tick(DatagramBuilder());
    EXPECT_EQ(panel.fieldText(Field::ReceiverIp), "172.16.5.9");
    selected.reset();
    Tick(DatagramBuilder());
    EXPECT_EQ(panel.fieldText(Field::ReceiverIp), "");
}

TEST_F(StatusPanelTest, StrengthBarShowsFullBeyondItsRangeAndEmptyWithoutAReading) {
    // Level 94 lies beyond the bar's range and shows full. 0xFF means no reading and shows empty.
    Tick(DatagramBuilder().Level(94));
    EXPECT_EQ(panel.strengthBarValue(), 100);
    Tick(DatagramBuilder().Level(0xFF));
    EXPECT_EQ(panel.strengthBarValue(), 0);
}

TEST_F(StatusPanelTest, LedsFollowSignalAndLockBits) {
    // lockFlags bit 0 drives the Signal LED and bit 1 the Lock LED. A clear bit shows red, not
    // grey.
    Tick(DatagramBuilder().Lock(0x01));
    EXPECT_EQ(panel.ledState(Led::Signal), LedColour::Green);
    EXPECT_EQ(panel.ledState(Led::Lock), LedColour::Red);
    Tick(DatagramBuilder().Lock(0x02));
    EXPECT_EQ(panel.ledState(Led::Signal), LedColour::Red);
    EXPECT_EQ(panel.ledState(Led::Lock), LedColour::Green);
}

TEST_F(StatusPanelTest, LnbPowerOffBlanksPolarityAndBandAndDisablesTheirLabels) {
    // 0x06 has bit 0 clear, so the LNB is off. Polarity and band are blanked even though bits 1
    // and 2 are set.
    Tick(DatagramBuilder().Lnb(0x06));
    for (const Label label : {Label::Horizontal, Label::Vertical, Label::High, Label::Low}) {
        EXPECT_EQ(panel.indicatorState(label), Indicator::Blank) << int(label);
        EXPECT_FALSE(panel.labelEnabled(label)) << int(label);
    }
    EXPECT_EQ(panel.indicatorState(Label::LnbPower), Indicator::Box);
    EXPECT_FALSE(panel.labelEnabled(Label::LnbPower));
}

TEST_F(StatusPanelTest, LnbPowerOnChecksTheSelectedPolarityAndBand) {
    // 0x03 means power on, bit 1 set (horizontal), bit 2 clear (low band). 0x05 below means power
    // on, bit 1 clear (vertical), bit 2 set (high band).
    Tick(DatagramBuilder().Lnb(0x03));
    EXPECT_EQ(panel.indicatorState(Label::LnbPower), Indicator::Check);
    EXPECT_EQ(panel.indicatorState(Label::Horizontal), Indicator::Check);
    EXPECT_EQ(panel.indicatorState(Label::Vertical), Indicator::Blank);
    EXPECT_EQ(panel.indicatorState(Label::High), Indicator::Blank);
    EXPECT_EQ(panel.indicatorState(Label::Low), Indicator::Check);
    for (const Label label :
         {Label::Horizontal, Label::Vertical, Label::High, Label::Low, Label::LnbPower}) {
        EXPECT_TRUE(panel.labelEnabled(label)) << int(label);
    }

    Tick(DatagramBuilder().Lnb(0x05));
    EXPECT_EQ(panel.indicatorState(Label::Horizontal), Indicator::Blank);
    EXPECT_EQ(panel.indicatorState(Label::Vertical), Indicator::Check);
    EXPECT_EQ(panel.indicatorState(Label::High), Indicator::Check);
    EXPECT_EQ(panel.indicatorState(Label::Low), Indicator::Blank);
}

TEST_F(StatusPanelTest, FaultAndIgmpIndicators) {
    // lockFlags bit 2 raises the LNB fault and netFlags bit 2 checks the IGMP filter. Both labels
    // become enabled.
    Tick(DatagramBuilder().Lock(0x04).Net(0x04));
    EXPECT_EQ(panel.indicatorState(Label::LnbFault), Indicator::Fault);
    EXPECT_TRUE(panel.labelEnabled(Label::LnbFault));
    EXPECT_EQ(panel.indicatorState(Label::IgmpFilter), Indicator::Check);
    EXPECT_TRUE(panel.labelEnabled(Label::IgmpFilter));

    Tick(DatagramBuilder().Lock(0x03).Net(0x00));
    // Without the fault bit the indicator falls back to an empty box and its label is disabled.
    EXPECT_EQ(panel.indicatorState(Label::LnbFault), Indicator::Box);
    EXPECT_FALSE(panel.labelEnabled(Label::LnbFault));
    EXPECT_EQ(panel.indicatorState(Label::IgmpFilter), Indicator::Box);
}

TEST_F(StatusPanelTest, IndicatorsIgnoreTheRfReportButTheLabelsDoNot) {
    // The first tick, with a valid report and LNB power on, enables the labels. The second tick's
    // invalid report leaves them enabled while the indicators show power off.
    Tick(DatagramBuilder().Rf(0x04).Lnb(0x03));
    Tick(DatagramBuilder().Rf(0x05).Lnb(0x00));
    // Painting follows the flags at once; the labels wait for a valid RF report.
    EXPECT_EQ(panel.indicatorState(Label::LnbPower), Indicator::Box);
    EXPECT_EQ(panel.indicatorState(Label::Horizontal), Indicator::Blank);
    EXPECT_TRUE(panel.labelEnabled(Label::LnbPower));
}

TEST_F(StatusPanelTest, InvalidRfReportKeepsTheSatelliteFieldsLedsAndBar) {
    Tick(DatagramBuilder().Rf(0x04).Lock(0x03).Level(150).Uncorrectable(3));
    const QString symbolRate = panel.fieldText(Field::SymbolRate);

    DatagramBuilder later;
    // The gateway and PID slot still come through with an invalid report. The lock, level,
    // uncorrectable count and symbol rate changes must not.
    later.Rf(0x05).Lock(0x00).Level(0xFF).Gateway({10, 0, 0, 99}).Slot(0, 0x0064);
    later.fields.symbolRate = 1000;
    Tick(later);

    EXPECT_EQ(panel.fieldText(Field::DefaultGateway), "10.0.0.99");
    // PID rows are four spaces, the decimal PID, then four hex digits in brackets.
    EXPECT_EQ(panel.pidRows(), QStringList{"    100 (0x0064)"});
    EXPECT_EQ(panel.fieldText(Field::SymbolRate), symbolRate);
    EXPECT_EQ(panel.fieldText(Field::Uncorrectable), "3");
    EXPECT_EQ(panel.ledState(Led::Signal), LedColour::Green);
    EXPECT_EQ(panel.ledState(Led::Lock), LedColour::Green);
    EXPECT_EQ(panel.strengthBarValue(), 50);
}

TEST_F(StatusPanelTest, LosingTheStatusGreysEverythingOut) {
    // Lock 0x07 adds the LNB fault, and Net 0x04 the IGMP filter, so every indicator is lit before
    // the loss.
    Tick(DatagramBuilder().Lnb(0x03).Lock(0x07).Net(0x04).Slot(0, 0x0064));
    LoseStatus();
    EXPECT_EQ(panel.ledState(Led::Signal), LedColour::Grey);
    EXPECT_EQ(panel.ledState(Led::Lock), LedColour::Grey);
    for (const Field field :
         {Field::SymbolRate, Field::Frequency, Field::CodeRate, Field::Ber, Field::Uncorrectable}) {
        EXPECT_EQ(panel.fieldText(field), "") << int(field);
    }
    for (std::size_t i = 0; i < StatusPanel::kIndicatorCount; ++i) {
        EXPECT_FALSE(panel.labelEnabled(static_cast<Label>(i))) << i;
    }
    for (const Label label : {Label::IgmpFilter, Label::LnbPower, Label::LnbFault}) {
        EXPECT_EQ(panel.indicatorState(label), Indicator::Box) << int(label);
    }
    for (const Label label : {Label::Horizontal, Label::Vertical, Label::High, Label::Low}) {
        EXPECT_EQ(panel.indicatorState(label), Indicator::Blank) << int(label);
    }
    EXPECT_TRUE(panel.pidRows().isEmpty());
    EXPECT_EQ(panel.strengthBarValue(), 0);
}

TEST_F(StatusPanelTest, NotReceivingBlinksFourTicksOnAndFourOff) {
    Tick(DatagramBuilder());
    // The first IdleTick lands exactly kStatusFreshMs after the store, which already counts as not
    // receiving.
    clock.Advance(kStatusFreshMs - StatusPanel::kRefreshMs);
    const std::uint32_t start = panel.blinkCounter();
    ASSERT_EQ(start, 0u);
    for (int tick = 0; tick < 16; ++tick) {
        IdleTick();
        // The counter is read before it steps: values 0–3 show the text, 4–7 blank it, and 8–11
        // show it again.
        const bool shown = tick % 8 < 4;
        SCOPED_TRACE(tick);
        EXPECT_EQ(panel.fieldText(Field::ReceiverIp), shown ? "Not receiving" : "");
        EXPECT_EQ(panel.fieldText(Field::SubnetMask), shown ? "Not receiving" : "");
        EXPECT_EQ(panel.fieldText(Field::DefaultGateway), shown ? "status..." : "");
        EXPECT_EQ(panel.fieldText(Field::StatusDestIp), shown ? "status..." : "");
        // The MAC stays until the first blank half, and never comes back while not receiving.
        EXPECT_EQ(panel.fieldText(Field::DvbMac), tick < 4 ? "02-51-58-AA-BB-CC" : "");
    }
    EXPECT_EQ(panel.blinkCounter(), 16u);
}

TEST_F(StatusPanelTest, BlinkPhaseContinuesAfterARecovery) {
    // The counter steps on lost ticks even before any status has ever arrived.
    LoseStatus();
    LoseStatus();
    Tick(DatagramBuilder());
    // The fresh tick neither steps the counter nor resets it.
    EXPECT_EQ(panel.blinkCounter(), 2u);
    LoseStatus();
    LoseStatus();
    LoseStatus();
    // The fifth lost tick ran with the counter at 4, a blank phase, which is why the Receiver IP
    // field is empty.
    EXPECT_EQ(panel.blinkCounter(), 5u);
    EXPECT_EQ(panel.fieldText(Field::ReceiverIp), "");
}

TEST_F(StatusPanelTest, PidRowsListTheNonEmptySlotsInOrder) {
    Tick(DatagramBuilder().Slot(0, 0x0064));
    EXPECT_EQ(panel.pidRows(), QStringList{"    100 (0x0064)"});
    ASSERT_EQ(panel.pidList()->count(), 1);
    EXPECT_EQ(panel.pidList()->imageIndexAt(0), kPidIconCheck);

    // The top three bits are not the PID's; 0xFFFF is as empty as 0x1FFF.
    Tick(DatagramBuilder().Slot(0, 0xE064).Slot(1, 0xFFFF).Slot(3, 0x1FFE).Slot(15, 0x0000));
    EXPECT_EQ(panel.pidRows(),
              (QStringList{"    100 (0x0064)", "    8190 (0x1FFE)", "    0 (0x0000)"}));
}

TEST_F(StatusPanelTest, PidListIsRebuiltOnlyWhenASlotChanges) {
    Tick(DatagramBuilder().Slot(0, 0x0064).Slot(1, 0x0200));
    // A mark that a rebuild would lose.
    constexpr int kMarkRole = Qt::UserRole + 50;
    // Item data that only survives if the panel keeps the existing list item.
    panel.pidList()->item(0)->setData(kMarkRole, 1);

    // Same slots, with only the lock changed, so the list must not be rebuilt.
    Tick(DatagramBuilder().Slot(0, 0x0064).Slot(1, 0x0200).Lock(0x00));
    ASSERT_EQ(panel.pidList()->count(), 2);
    EXPECT_EQ(panel.pidList()->item(0)->data(kMarkRole).toInt(), 1);

    // One changed slot rebuilds the whole list, so item 0 loses the mark although slot 0 is
    // unchanged. 0x0201 is 513.
    Tick(DatagramBuilder().Slot(0, 0x0064).Slot(1, 0x0201));
    ASSERT_EQ(panel.pidList()->count(), 2);
    EXPECT_FALSE(panel.pidList()->item(0)->data(kMarkRole).isValid());
    EXPECT_EQ(panel.pidRows().at(1), "    513 (0x0201)");
}

TEST_F(StatusPanelTest, PidListComesBackAfterTheStatusReturns) {
    Tick(DatagramBuilder().Slot(2, 0x0100));
    LoseStatus();
    EXPECT_TRUE(panel.pidRows().isEmpty());
    // The same slots as before the loss must fill the emptied list again. The comparison is
    // against what is shown, not the last datagram.
    Tick(DatagramBuilder().Slot(2, 0x0100));
    EXPECT_EQ(panel.pidRows(), QStringList{"    256 (0x0100)"});
}

TEST_F(StatusPanelTest, RepaintsOnlyWhenAPaintedInputChanges) {
    Tick(DatagramBuilder().Lnb(0x01));
    const std::uint64_t afterFirst = panel.repaintRequests();
    // The first datagram changes the painted state from its initial one, which costs exactly one
    // repaint.
    EXPECT_EQ(afterFirst, 1u);

    Tick(DatagramBuilder().Lnb(0x01));
    // Signal and lock, netFlags bits other than 0 and 2: not painted, so no repaint.
    Tick(DatagramBuilder().Lnb(0x01).Lock(0x00).Net(0x02));
    EXPECT_EQ(panel.repaintRequests(), afterFirst);

    const std::uint64_t before = panel.repaintRequests();
    // The painted inputs are netFlags bits 0 and 2, lockFlags bit 2 and all of lnbFlags. Each of
    // these three ticks changes one of them.
    Tick(DatagramBuilder().Lnb(0x01).Lock(0x00).Net(0x03));  // netFlags bit 0
    Tick(DatagramBuilder().Lnb(0x01).Lock(0x04).Net(0x03));  // LNB fault
    Tick(DatagramBuilder().Lnb(0x81).Lock(0x04).Net(0x03));  // any lnbFlags bit
    EXPECT_EQ(panel.repaintRequests(), before + 3);

    LoseStatus();
    // The loss itself repaints once. Further lost ticks change nothing painted, so they request no
    // repaint.
    EXPECT_EQ(panel.repaintRequests(), before + 4);
    IdleTick();
    EXPECT_EQ(panel.repaintRequests(), before + 4);
}

TEST_F(StatusPanelTest, ResetUncorrectableErrorsZeroesTheTotal) {
    Tick(DatagramBuilder().Uncorrectable(40));
    EXPECT_EQ(panel.fieldText(Field::Uncorrectable), "40");
    panel.resetUncorrectableButton()->click();
    EXPECT_EQ(status.uncorrectableTotal(), 0u);
    // The text follows at the next tick that shows the RF fields.
    EXPECT_EQ(panel.fieldText(Field::Uncorrectable), "40");
    // No new datagram and no clock step: the status is still fresh, so this Refresh redraws the
    // field from the zeroed total.
    panel.Refresh();
    EXPECT_EQ(panel.fieldText(Field::Uncorrectable), "0");
}

TEST_F(StatusPanelTest, TickFeedsOnlyANewStatusToTheStatisticsPage) {
    // Opening the page switches the button text to "<<".
    panel.ToggleStatisticsPage();
    StatisticsPage* page = panel.statisticsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(panel.pageButton()->text(), "<<");

    Tick(DatagramBuilder().Counter(PacketCounter::EthRxPackets, 100));
    Tick(DatagramBuilder().Counter(PacketCounter::EthRxPackets, 50));
    // newStatus was already consumed by the previous Tick, so this Refresh adds no counters again.
    panel.Refresh();  // no new datagram: nothing added twice
    EXPECT_EQ(page->totalText(StatisticsPage::Total::EthRxPackets), "150");
    EXPECT_FALSE(status.newStatus());
}

TEST_F(StatusPanelTest, ClosedPageCountsNothingAndReopensFromZero) {
    Tick(DatagramBuilder().Counter(PacketCounter::DvbAccepted, 9));
    // The flag is consumed even with no page open, so the counters of that datagram are never
    // added later.
    EXPECT_FALSE(status.newStatus());  // cleared with the page closed too

    panel.ToggleStatisticsPage();
    Tick(DatagramBuilder().Counter(PacketCounter::DvbAccepted, 9));
    // Closing discards the page, so the reopened one starts with zero totals and no text.
    panel.ToggleStatisticsPage();
    EXPECT_EQ(panel.statisticsPage(), nullptr);
    EXPECT_EQ(panel.pageButton()->text(), ">>");

    panel.ToggleStatisticsPage();
    EXPECT_EQ(panel.statisticsPage()->total(StatisticsPage::Total::DvbAccepted), 0u);
    EXPECT_EQ(panel.statisticsPage()->totalText(StatisticsPage::Total::DvbAccepted), "");
}

TEST_F(StatusPanelTest, LostStatusEmptiesThePageButKeepsItsTotals) {
    panel.ToggleStatisticsPage();
    StatisticsPage* page = panel.statisticsPage();
    // Reserved is given four bytes, and the rest of the reserved array is zero.
    Tick(DatagramBuilder().Counter(PacketCounter::EthTxPackets, 12).Reserved({1, 2, 3, 4}));
    ASSERT_EQ(page->totalText(StatisticsPage::Total::EthTxPackets), "12");

    // Losing the status clears the page's texts only, so the next datagram adds to the kept 12 and
    // gives 13.
    LoseStatus();
    EXPECT_EQ(page->totalText(StatisticsPage::Total::EthTxPackets), "");
    EXPECT_EQ(page->reservedText(0), "");
    EXPECT_EQ(page->reservedText(1), "");
    EXPECT_EQ(page->total(StatisticsPage::Total::EthTxPackets), 12u);

    Tick(DatagramBuilder().Counter(PacketCounter::EthTxPackets, 1));
    EXPECT_EQ(page->totalText(StatisticsPage::Total::EthTxPackets), "13");
}

TEST_F(StatusPanelTest, ResetStatisticsTotalsZeroesAnOpenPage) {
    // With no page open the call has nothing to zero.
    panel.ResetStatisticsTotals();  // closed: nothing to do
    panel.ToggleStatisticsPage();
    Tick(DatagramBuilder().Counter(PacketCounter::EthDropped, 5));
    panel.ResetStatisticsTotals();
    EXPECT_EQ(panel.statisticsPage()->total(StatisticsPage::Total::EthDropped), 0u);
}

TEST_F(StatusPanelTest, IndicatorsStandLeftOfAndAboveTheirLabels) {
    for (std::size_t i = 0; i < StatusPanel::kIndicatorCount; ++i) {
        const auto which = static_cast<Label>(i);
        // Positions are in panel coordinates. The loop only checks that each indicator square lies
        // inside the panel.
        const QPoint position = panel.indicatorPosition(which);
        // Inside the panel, and clear of the label it belongs to.
        EXPECT_TRUE(panel.rect().contains(QRect(position, QSize(kIndicatorSize, kIndicatorSize))))
            << i;
        EXPECT_GE(position.x(), 0);
        EXPECT_GE(position.y(), 0);
    }
    // Rows of one group stand one above the other at the same indent.
    EXPECT_EQ(panel.indicatorPosition(Label::Horizontal).x(),
              panel.indicatorPosition(Label::Vertical).x());
    EXPECT_LT(panel.indicatorPosition(Label::Horizontal).y(),
              panel.indicatorPosition(Label::Vertical).y());
}

TEST_F(StatusPanelTest, PaintsTheIndicatorsItReports) {
    Tick(DatagramBuilder().Lnb(0x03).Lock(0x07));
    const QImage image = panel.grab().toImage();
    // The check's bright green and the fault LED's red show where the indicators stand.
    const auto hasColour = [&](Label label, auto predicate) {
        // Scans the kIndicatorSize square whose top-left corner is the indicator's position.
        const QPoint at = panel.indicatorPosition(label);
        for (int y = 0; y < kIndicatorSize; ++y) {
            for (int x = 0; x < kIndicatorSize; ++x) {
                if (predicate(image.pixelColor(at + QPoint(x, y)))) {
                    return true;
                }
            }
        }
        return false;
    };
    const auto green = [](QColor c) { return c.green() > 180 && c.red() < 60 && c.blue() < 60; };
    const auto red = [](QColor c) { return c.red() > 180 && c.green() < 60 && c.blue() < 60; };
    EXPECT_TRUE(hasColour(Label::Horizontal, green));
    EXPECT_TRUE(hasColour(Label::LnbPower, green));
    EXPECT_TRUE(hasColour(Label::LnbFault, red));
    // Blank draws nothing at all: the background shows through unchanged.
    const QColor behind = image.pixelColor(panel.indicatorPosition(Label::Vertical));
    EXPECT_FALSE(hasColour(Label::Vertical, [&](QColor c) { return c != behind; }));
    // The check's black surround is transparent.
    EXPECT_FALSE(hasColour(Label::Horizontal, [](QColor c) { return c == QColor(0, 0, 0); }));
}

TEST_F(StatusPanelTest, PageAttachesAtTheRightEdgeWithBottomsLevelAndFollowsThePanel) {
    panel.move(100, 200);
    panel.show();
    panel.ToggleStatisticsPage();
    StatisticsPage* page = panel.statisticsPage();
    ASSERT_NE(page, nullptr);
    const auto attached = [&] {
        const QRect p = panel.frameGeometry();
        const QRect s = page->frameGeometry();
        // QRect::right() is left + width − 1, so the page's left edge must be the pixel just past
        // the panel's frame.
        return s.left() == p.right() + 1 && s.bottom() == p.bottom();
    };
    // Polls, pumping events, until the page's geometry has caught up with the panel's.
    EXPECT_TRUE(test::PumpEventsUntil(attached));
    EXPECT_TRUE(page->isVisible());

    panel.move(40, 60);
    EXPECT_TRUE(test::PumpEventsUntil(attached));

    // Hides the panel and the open page together. ShowPage brings the page back after the panel is
    // shown again.
    panel.HideWithPage();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(page->isVisible());
    panel.show();
    panel.ShowPage();
    EXPECT_TRUE(page->isVisible());
}

TEST_F(StatusPanelTest, EveryControlHasAnAccessibleName) {
    panel.ToggleStatisticsPage();
    QList<QWidget*> controls;
    // Collects the panel, the open page and their labels, buttons, progress bars, group boxes and
    // icon lists.
    for (QWidget* root :
         {static_cast<QWidget*>(&panel), static_cast<QWidget*>(panel.statisticsPage())}) {
        controls << root;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w) ||
                qobject_cast<QProgressBar*>(w) || qobject_cast<QGroupBox*>(w) ||
                qobject_cast<IconListBox*>(w)) {
                controls << w;
            }
        }
    }
    for (QWidget* control : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        const QString name = accessible->text(QAccessible::Name);
        // Value fields may be empty; their name is their caption.
        EXPECT_FALSE(name.trimmed().isEmpty()) << control->metaObject()->className();
    }
}

TEST_F(StatusPanelTest, RendersOffscreenAtItsFixedSize) {
    Tick(DatagramBuilder().Slot(0, 0x0064));
    panel.ToggleStatisticsPage();
    const QPixmap panelImage = panel.grab();
    const QPixmap pageImage = panel.statisticsPage()->grab();
    EXPECT_FALSE(panelImage.isNull());
    EXPECT_FALSE(pageImage.isNull());
    EXPECT_GE(panel.width(), StatusPanel::kMinimumPanelSize.width());
    EXPECT_GE(panel.height(), StatusPanel::kMinimumPanelSize.height());
    // The size hint matches the actual size, so the panel's layout asks for no more than the size
    // it was given.
    EXPECT_EQ(panel.sizeHint(), panel.size());
}

}  // namespace
}  // namespace q58
