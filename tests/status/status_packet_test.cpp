/*
 * Checks StatusPacket and the panel helpers. FromDatagram stores a 138-byte wire datagram with
 * exactly the listed 16-bit words swapped, and its accessors then return host values. Slots and
 * counters out of range read as empty or zero, and an empty PID slot is recognised by its low 13
 * bits. The remaining tests pin the Viterbi BER value and its text, the code-rate names, the
 * symbol-rate and frequency texts, and the strength-bar position table.
 */
#include "formats/status_packet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace q58 {
namespace {

// Distinct bytes everywhere, so that a swap at a wrong offset or a missed one shows.
StatusDatagram PatternDatagram() {
    StatusDatagram datagram{};
    for (std::size_t i = 0; i < datagram.size(); ++i) {
        datagram[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return datagram;
}

// Writes in wire order, high byte first, as the receiver sends it.
void PutWire16(StatusDatagram& datagram, std::size_t offset, std::uint16_t value) {
    datagram[offset] = static_cast<std::uint8_t>(value >> 8);
    datagram[offset + 1] = static_cast<std::uint8_t>(value);
}

// Lists the first byte of each word FromDatagram must swap. These are the firmware, port, RF
// report, firmware, symbol rate and frequency words, then the eight counters at 82 to 96 and the
// sixteen PID slots at 100 to 130.
std::set<std::size_t> ConvertedOffsets() {
    std::set<std::size_t> offsets = {32, 46, 54, 56, 58, 60};
    for (std::size_t offset = 82; offset <= 96; offset += 2) {
        offsets.insert(offset);
    }
    for (std::size_t offset = 100; offset <= 130; offset += 2) {
        offsets.insert(offset);
    }
    return offsets;
}

TEST(StatusPacketDecoding, SwapsExactlyTheWireWordsAndKeepsEveryOtherByte) {
    const StatusDatagram datagram = PatternDatagram();
    const StatusPacket packet = StatusPacket::FromDatagram(datagram);
    const auto& stored = packet.bytes();
    const std::set<std::size_t> converted = ConvertedOffsets();
    for (std::size_t i = 0; i < kStatusPacketSize; ++i) {
        if (converted.count(i) != 0) {
            // A converted word must hold its two wire bytes swapped. The ++i below skips the
            // word's second byte, which has just been checked.
            EXPECT_EQ(stored[i], datagram[i + 1]) << "offset " << i;
            EXPECT_EQ(stored[i + 1], datagram[i]) << "offset " << i + 1;
            ++i;
        } else {
            // Each other byte, including the three mantissa bytes at 66 to 68, must be stored as
            // it came.
            EXPECT_EQ(stored[i], datagram[i]) << "offset " << i;
        }
    }
}

TEST(StatusPacketDecoding, FieldsReadBackInHostOrder) {
    StatusDatagram datagram{};
    PutWire16(datagram, 32, 0x0123);
    const std::uint8_t addresses[] = {10, 0, 0, 1, 255, 255, 255, 0, 10, 0, 0, 254};
    std::copy(std::begin(addresses), std::end(addresses), datagram.begin() + 34);
    PutWire16(datagram, 46, 9001);
    const std::uint8_t mac[] = {0x02, 0x51, 0x58, 0xAA, 0xBB, 0xCC};
    std::copy(std::begin(mac), std::end(mac), datagram.begin() + 48);
    // Byte 54 is the high byte of the RF report word, which rfReportHigh returns after the swap.
    datagram[54] = kRfReportValid;
    datagram[55] = 0x99;
    PutWire16(datagram, 56, 0x0456);
    PutWire16(datagram, 58, 27500);
    PutWire16(datagram, 60, 12345);
    datagram[62] = kLnbPowerOn | kLnbHighBand;
    datagram[63] = 4;
    datagram[64] = 0x80;
    datagram[65] = kLockSignal | kLockLocked;
    datagram[66] = 0x12;
    datagram[67] = 0x34;
    datagram[68] = 0x56;
    datagram[69] = 9;
    datagram[70] = 200;
    // One loop fills both the eight reserved bytes at 72 and the eight wire counters at 82, using
    // the same values DistinctFields uses in the layout test.
    for (std::uint8_t i = 0; i < 8; ++i) {
        datagram[72 + i] = static_cast<std::uint8_t>(0xA0 + i);
        PutWire16(datagram, 82 + 2 * i, static_cast<std::uint16_t>(0x1000 * i + 0x0102));
    }
    datagram[98] = kNetIgmpFilter;
    datagram[99] = 5;
    for (std::uint8_t i = 0; i < kPidSlotCount; ++i) {
        PutWire16(datagram, 100 + 2 * i, static_cast<std::uint16_t>(0x2000 | (i * 300)));
    }
    const std::uint8_t dvbMac[] = {0x01, 0x00, 0x5E, 0x01, 0x02, 0x03};
    std::copy(std::begin(dvbMac), std::end(dvbMac), datagram.begin() + 132);

    const StatusPacket packet = StatusPacket::FromDatagram(datagram);
    EXPECT_EQ(packet.dspFirmware(), 0x0123);
    EXPECT_EQ(packet.statusDestIp(), (Ipv4Address{10, 0, 0, 1}));
    EXPECT_EQ(packet.subnetMask(), (Ipv4Address{255, 255, 255, 0}));
    EXPECT_EQ(packet.defaultGateway(), (Ipv4Address{10, 0, 0, 254}));
    EXPECT_EQ(packet.destUdpPort(), 9001);
    EXPECT_EQ(packet.receiverMac(), (MacAddress{0x02, 0x51, 0x58, 0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(packet.rfReportHigh(), kRfReportValid);
    EXPECT_EQ(packet.ucFirmware(), 0x0456);
    EXPECT_EQ(packet.symbolRate(), 27500);
    EXPECT_EQ(packet.frequency(), 12345);
    EXPECT_EQ(packet.lnbFlags(), kLnbPowerOn | kLnbHighBand);
    EXPECT_EQ(packet.codeRate(), 4);
    EXPECT_EQ(packet.signalLevel(), 0x80);
    EXPECT_EQ(packet.lockFlags(), kLockSignal | kLockLocked);
    EXPECT_EQ(packet.berMantissa(), 0x123456u);
    EXPECT_EQ(packet.berExponent(), 9);
    EXPECT_EQ(packet.uncorrectable(), 200);
    EXPECT_EQ(packet.reservedBytes(),
              (std::array<std::uint8_t, 8>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
    for (std::size_t i = 0; i < kPacketCounterCount; ++i) {
        EXPECT_EQ(packet.counter(static_cast<PacketCounter>(i)), 0x1000 * i + 0x0102) << i;
    }
    EXPECT_EQ(packet.netFlags(), kNetIgmpFilter);
    EXPECT_EQ(packet.netCode(), 5);
    for (std::size_t i = 0; i < kPidSlotCount; ++i) {
        EXPECT_EQ(packet.pidSlot(i), 0x2000 | (i * 300)) << i;
    }
    EXPECT_EQ(packet.dvbMac(), (MacAddress{0x01, 0x00, 0x5E, 0x01, 0x02, 0x03}));
    // ReceiverMacOf reads the MAC from the raw datagram and must agree with the decoded packet.
    EXPECT_EQ(ReceiverMacOf(datagram), packet.receiverMac());
}

TEST(StatusPacketDecoding, OutOfRangeIndexesReadAsNothing) {
    const StatusPacket packet = StatusPacket::FromDatagram(PatternDatagram());
    // An index one past the end returns the empty marker or zero instead of reading beyond the
    // packet.
    EXPECT_EQ(packet.pidSlot(kPidSlotCount), kEmptyPid);
    EXPECT_EQ(packet.counter(static_cast<PacketCounter>(kPacketCounterCount)), 0);
}

TEST(StatusPacketDecoding, DefaultPacketIsAllZero) {
    const StatusPacket packet;
    for (const std::uint8_t byte : packet.bytes()) {
        EXPECT_EQ(byte, 0);
    }
}

TEST(PidSlots, EmptyMarkerIgnoresTheTopBits) {
    // A slot counts as empty when its low 13 bits are all set, whatever the top three bits hold.
    EXPECT_TRUE(IsEmptyPidSlot(0x1FFF));
    EXPECT_TRUE(IsEmptyPidSlot(0xFFFF));
    EXPECT_FALSE(IsEmptyPidSlot(0x1FFE));
    EXPECT_FALSE(IsEmptyPidSlot(0xE000 | 100));
    // PidOfSlot keeps only the low 13 bits, so 0xE064 gives 100.
    EXPECT_EQ(PidOfSlot(0xE000 | 100), 100);
}

TEST(ViterbiBer, MantissaOverPowerOfTen) {
    StatusDatagram datagram{};
    // With bytes 66 and 67 zero, the mantissa is 0x19 = 25. With exponent 6 the BER is 25 × 10^-6.
    datagram[68] = 0x19;
    datagram[69] = 6;
    const StatusPacket packet = StatusPacket::FromDatagram(datagram);
    EXPECT_DOUBLE_EQ(packet.viterbiBer(), 25e-6);
    // The text has two decimals and a signed three-digit exponent.
    EXPECT_EQ(FormatBer(packet.viterbiBer()), "2.50e-005");

    // A zero mantissa gives exactly 0.0, whatever the exponent.
    EXPECT_EQ(StatusPacket::FromDatagram(StatusDatagram{}).viterbiBer(), 0.0);
}

TEST(ViterbiBer, TextHasASignAndThreeExponentDigits) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {25e-6, "2.50e-005"},         {0.0, "0.00e+000"},     {1.0, "1.00e+000"},
        {16777215.0, "1.68e+007"},  // largest mantissa, exponent 0
        {1e-255, "1.00e-255"},      // smallest exponent step the receiver can send
        {16777215e-255, "1.68e-248"}, {1.5e300, "1.50e+300"}, {-2.5e-5, "-2.50e-005"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatBer(c.value), c.text) << c.value;
    }
}

TEST(ViterbiBer, NonFiniteValuesDoNotCrash) {
    // Only a non-empty text is required for non-finite values; the exact text is left open.
    EXPECT_FALSE(FormatBer(std::numeric_limits<double>::infinity()).empty());
    EXPECT_FALSE(FormatBer(-std::numeric_limits<double>::infinity()).empty());
    EXPECT_FALSE(FormatBer(std::numeric_limits<double>::quiet_NaN()).empty());
}

TEST(PanelTexts, CodeRates) {
    // Codes 0 to 4 have their own names, and the out-of-range codes 9 and 255 read as 7/8, the
    // same name as code 3.
    const char* const expected[] = {"1/2", "2/3", "3/4", "7/8", "5/6", "7/8", "7/8"};
    const std::uint8_t codes[] = {0, 1, 2, 3, 4, 9, 255};
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_STREQ(CodeRateText(codes[i]), expected[i]) << int{codes[i]};
    }
}

TEST(PanelTexts, SymbolRateAndFrequency) {
    // The symbol rate is divided by 1000 with three decimals in a six-character field. So 1000
    // gains a leading space.
    EXPECT_EQ(FormatSymbolRate(27500), "27.500");
    EXPECT_EQ(FormatSymbolRate(1000), " 1.000");
    EXPECT_EQ(FormatSymbolRate(65535), "65.535");
    // The frequency is in tenths with one decimal, again six characters wide. So 9500 gives "
    // 950.0".
    EXPECT_EQ(FormatFrequency(12345), "1234.5");
    EXPECT_EQ(FormatFrequency(9500), " 950.0");
    EXPECT_EQ(FormatFrequency(0), "   0.0");
}

TEST(StrengthBarPositionTest, FollowsTheLevelTable) {
    const std::pair<std::uint8_t, int> cases[] = {
        {0xFF, 0}, {0, 110},  {94, 110}, {95, 100}, {96, 98},  {100, 90}, {105, 80},
        {106, 77}, {112, 65}, {113, 64}, {150, 50}, {200, 30}, {254, 10},
    };
    for (const auto& [level, position] : cases) {
        EXPECT_EQ(StrengthBarPosition(level), position) << "level " << int(level);
    }
}

}  // namespace
}  // namespace q58
