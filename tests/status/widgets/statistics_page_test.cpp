/*
 * Tests StatisticsPage, which adds the 16-bit packet counters of each status datagram into running
 * 32-bit totals and shows them as text in Ethernet, DVB and Reserved groups. Each test builds
 * packets with PacketWith, feeds them through AddCounters and reads the result back through total,
 * totalText and reservedText. The totals and their texts are kept apart: ClearTexts blanks only
 * the texts, ResetTotals zeroes only the totals until ShowTotals runs, and each group's reset
 * button zeroes the totals and texts of its own group.
 */
#include "status/widgets/statistics_page.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "formats/byte_order.h"

namespace q58 {
namespace {

using Total = StatisticsPage::Total;

// Writes each value as a 16-bit field at offset 82 + 2 × the counter's index, so index 3 lands at
// bytes 88–89 and index 7 at 96–97. It copies the eight reserved bytes to offsets 72–79 and parses
// the result through FromDatagram.
StatusPacket PacketWith(std::initializer_list<std::pair<PacketCounter, std::uint16_t>> counters,
                        std::array<std::uint8_t, 8> reserved = {}) {
    StatusDatagram datagram{};
    for (const auto& [counter, value] : counters) {
        PutBe16(datagram, 82 + 2 * static_cast<std::size_t>(counter), value);
    }
    std::copy(reserved.begin(), reserved.end(), datagram.begin() + 72);
    return StatusPacket::FromDatagram(datagram);
}

// Page order: the five Ethernet totals come first, then the three DVB ones. The group-reset test
// splits this array at kEthernetTotals.
constexpr std::array<Total, StatisticsPage::kTotalCount> kAllTotals = {
    Total::EthTxPackets, Total::EthTxErrors, Total::EthRxPackets, Total::EthRxErrors,
    Total::EthDropped,   Total::DvbAccepted, Total::DvbFelLoss,   Total::DvbBadSync};

TEST(StatisticsPageTest, StartsWithZeroTotalsAndEmptyTexts) {
    StatisticsPage page;
    for (const Total total : kAllTotals) {
        EXPECT_EQ(page.total(total), 0u);
        EXPECT_EQ(page.totalText(total), "");
    }
    EXPECT_EQ(page.reservedText(0), "");
    EXPECT_EQ(page.reservedText(1), "");
}

TEST(StatisticsPageTest, EachCounterOfTheDatagramFeedsItsOwnTotal) {
    // Wire order of the counters (offsets 82..96) against the page's order of totals.
    const std::pair<PacketCounter, Total> cases[] = {
        {PacketCounter::EthTxPackets, Total::EthTxPackets},
        {PacketCounter::EthDropped, Total::EthDropped},
        {PacketCounter::EthRxPackets, Total::EthRxPackets},
        {PacketCounter::EthRxErrors, Total::EthRxErrors},
        {PacketCounter::EthTxErrors, Total::EthTxErrors},
        {PacketCounter::DvbAccepted, Total::DvbAccepted},
        {PacketCounter::DvbFelLoss, Total::DvbFelLoss},
        {PacketCounter::DvbBadSync, Total::DvbBadSync},
    };
    // A fresh page for each case, so only the single counter set to 0x1234 (4660) can reach a
    // total.
    for (const auto& [counter, fed] : cases) {
        StatisticsPage page;
        page.AddCounters(PacketWith({{counter, 0x1234}}));
        for (const Total total : kAllTotals) {
            const bool isFed = total == fed;
            EXPECT_EQ(page.total(total), isFed ? 0x1234u : 0u)
                << StatisticsPage::LabelOf(fed) << " / " << StatisticsPage::LabelOf(total);
            // The unfed totals read "0" rather than empty, so one datagram fills in the text of
            // every total.
            EXPECT_EQ(page.totalText(total), isFed ? "4660" : "0");
        }
    }
}

TEST(StatisticsPageTest, TotalsAddUpOverDatagrams) {
    StatisticsPage page;
    page.AddCounters(PacketWith({{PacketCounter::EthRxPackets, 100}}));
    page.AddCounters(PacketWith({{PacketCounter::EthRxPackets, 50}}));
    EXPECT_EQ(page.totalText(Total::EthRxPackets), "150");
}

TEST(StatisticsPageTest, GroupResetsZeroOnlyTheirOwnGroup) {
    StatisticsPage page;
    std::initializer_list<std::pair<PacketCounter, std::uint16_t>> all = {
        {PacketCounter::EthTxPackets, 1}, {PacketCounter::EthDropped, 2},
        {PacketCounter::EthRxPackets, 3}, {PacketCounter::EthRxErrors, 4},
        {PacketCounter::EthTxErrors, 5},  {PacketCounter::DvbAccepted, 6},
        {PacketCounter::DvbFelLoss, 7},   {PacketCounter::DvbBadSync, 8}};
    page.AddCounters(PacketWith(all));

    page.ethernetResetButton()->click();
    for (std::size_t i = 0; i < kAllTotals.size(); ++i) {
        // The first kEthernetTotals entries of kAllTotals are the Ethernet group.
        const bool ethernet = i < StatisticsPage::kEthernetTotals;
        EXPECT_EQ(page.total(kAllTotals[i]) == 0, ethernet) << i;
        EXPECT_EQ(page.totalText(kAllTotals[i]) == "0", ethernet) << i;
    }

    // Refilling makes the Ethernet totals 1–5 again and doubles the DVB totals to 12, 14 and 16,
    // so the DVB reset has non-zero values on both sides.
    page.AddCounters(PacketWith(all));
    page.dvbResetButton()->click();
    for (std::size_t i = 0; i < kAllTotals.size(); ++i) {
        const bool dvb = i >= StatisticsPage::kEthernetTotals;
        EXPECT_EQ(page.total(kAllTotals[i]) == 0, dvb) << i;
    }
}

// Reserved bytes 0–7 sit at datagram offsets 72–79. Row 0 shows bytes 4–7 and row 1 shows bytes
// 0–3, each as 0x plus two uppercase hex digits.
TEST(StatisticsPageTest, ReservedRowsShowTheUpperBytesFirst) {
    StatisticsPage page;
    page.AddCounters(PacketWith({}, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xAB}));
    EXPECT_EQ(page.reservedText(0), "0x05, 0x06, 0x07, 0xAB");
    EXPECT_EQ(page.reservedText(1), "0x01, 0x02, 0x03, 0x04");
}

TEST(StatisticsPageTest, TotalsWrapAndShowAsSigned32Bit) {
    StatisticsPage page;
    const StatusPacket big = PacketWith({{PacketCounter::DvbAccepted, 0xFFFF}});
    // 32768 x 65535 = 2147450880, still positive; one more passes 2147483647.
    for (int i = 0; i < 32768; ++i) {
        page.AddCounters(big);
    }
    EXPECT_EQ(page.totalText(Total::DvbAccepted), "2147450880");
    // The 32769th add gives 2147516415, which read as signed is 2147516415 − 4294967296 =
    // −2147450881.
    page.AddCounters(big);
    EXPECT_EQ(page.totalText(Total::DvbAccepted), "-2147450881");
    // 65537 x 65535 = 2^32 - 1, then one more wraps to 0.
    for (int i = 32769; i < 65537; ++i) {
        page.AddCounters(big);
    }
    EXPECT_EQ(page.total(Total::DvbAccepted), 0xFFFFFFFFu);
    EXPECT_EQ(page.totalText(Total::DvbAccepted), "-1");
    page.AddCounters(PacketWith({{PacketCounter::DvbAccepted, 1}}));
    EXPECT_EQ(page.totalText(Total::DvbAccepted), "0");
}

TEST(StatisticsPageTest, ClearTextsKeepsTheTotals) {
    StatisticsPage page;
    page.AddCounters(PacketWith({{PacketCounter::EthTxErrors, 7}}, {1, 2, 3, 4, 5, 6, 7, 8}));
    // Only the texts go blank. The stored totals stay for the next datagram to add to.
    page.ClearTexts();
    for (const Total total : kAllTotals) {
        EXPECT_EQ(page.totalText(total), "");
    }
    EXPECT_EQ(page.reservedText(0), "");
    EXPECT_EQ(page.reservedText(1), "");
    EXPECT_EQ(page.total(Total::EthTxErrors), 7u);
}

TEST(StatisticsPageTest, ResetTotalsZeroesAllAndTheTextsFollowLater) {
    StatisticsPage page;
    page.AddCounters(
        PacketWith({{PacketCounter::EthTxPackets, 3}, {PacketCounter::DvbBadSync, 4}}));
    page.ResetTotals();
    for (const Total total : kAllTotals) {
        EXPECT_EQ(page.total(total), 0u);
    }
    // ResetTotals leaves the old text in place until ShowTotals redraws it.
    EXPECT_EQ(page.totalText(Total::EthTxPackets), "3");
    page.ShowTotals();
    EXPECT_EQ(page.totalText(Total::EthTxPackets), "0");
}

TEST(StatisticsPageTest, LabelsStandInTheirGroupsInOrder) {
    StatisticsPage page;
    const std::pair<const char*, QStringList> groups[] = {
        {"Ethernet",
         {"Total Ethernet Packets Sent", "Ethernet Transmission Errors",
          "Total Ethernet Packets Received", "Ethernet Receive Errors",
          "Ethernet Packets Dropped"}},
        {"DVB", {"DVB Packets Accepted", "DVB Packets with FEL Loss", "DVB Packets with Bad Sync"}},
        {"Reserved", {"Reserved [0:3]", "Reserved [4:7]"}},
    };
    QStringList titles;
    // findChildren order is used here as the order of the boxes on the page.
    for (const QGroupBox* box : page.findChildren<QGroupBox*>()) {
        titles << box->title();
    }
    EXPECT_EQ(titles, (QStringList{"Ethernet", "DVB", "Reserved"}));
    for (const auto& [title, labels] : groups) {
        const QGroupBox* box = nullptr;
        // If two boxes share a title, the last one found is checked.
        for (const QGroupBox* candidate : page.findChildren<QGroupBox*>()) {
            if (candidate->title() == title) {
                box = candidate;
            }
        }
        ASSERT_NE(box, nullptr) << title;
        QStringList captions;
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            // Only caption labels have a buddy, so this filter skips the value labels.
            if (label->buddy() != nullptr) {
                captions << label->text();
            }
        }
        EXPECT_EQ(captions, labels) << title;
        const int resets = static_cast<int>(box->findChildren<QPushButton*>().size());
        // The Ethernet and DVB groups each carry one reset button. The Reserved group has none.
        EXPECT_EQ(resets, QString(title) == "Reserved" ? 0 : 1) << title;
    }
    EXPECT_STREQ(StatisticsPage::LabelOf(Total::EthTxErrors), "Ethernet Transmission Errors");
}

}  // namespace
}  // namespace q58
