/*
 * Checks the byte encodings that receiver commands use. It covers how symbol rates and frequencies
 * become 16-bit units with saturation, and the order and big-endian words of the network, RF and
 * fixed commands. It also covers the 130-byte PID table image in both directions. The builders
 * return std::array, and ToBytes turns those into vectors to compare with braced byte lists.
 * Parsing is exercised on images made by BuildPidTableImage, on hand-built replies, and in one
 * full round trip.
 */
#include "formats/command_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace q58 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies any fixed-size builder result into a vector so gtest can compare it with a braced byte
// list and print the difference.
template <std::size_t N>
Bytes ToBytes(const std::array<std::uint8_t, N>& array) {
    return Bytes(array.begin(), array.end());
}

TEST(RfEncoding, SymbolRatesFromMsps) {
    struct Case {
        double msps;
        std::uint16_t ksps;
    };
    // The rate in Msps becomes kilo-symbols per second, rounded to nearest: 1.0001 gives 1000.1,
    // which rounds to 1000, while 1.00099 gives 1000.99, which rounds to 1001.
    const Case cases[] = {
        {27.5, 27500},  {1.0, 1000},     {2.4, 2400}, {45.0, 45000},
        {1.0001, 1000}, {1.00099, 1001}, {0.0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeSymbolRate(c.msps), c.ksps) << c.msps;
    }
}

TEST(RfEncoding, FrequencyFromTheSinglePrecisionValue) {
    struct Case {
        float mhz;
        std::uint16_t units;
    };
    // Units are tenths of a MHz and the fraction is dropped, so 1234.56 gives 12345. 1100.7f is
    // held as a float just below 1100.7, so ten times it is just below 11007 and truncates to
    // 11006.
    const Case cases[] = {
        {1234.56f, 12345}, {1100.7f, 11006}, {950.0f, 9500}, {2150.0f, 21500}, {0.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeFrequency(c.mhz), c.units) << c.mhz;
    }
}

// Both encoders clamp to the 16-bit range: negatives and NaN give 0, while anything above 65535
// units, infinity included, gives 65535.
TEST(RfEncoding, OutOfRangeValuesSaturate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(EncodeSymbolRate(-1.0), 0);
    EXPECT_EQ(EncodeSymbolRate(1e9), 65535);
    EXPECT_EQ(EncodeSymbolRate(inf), 65535);
    EXPECT_EQ(EncodeSymbolRate(-inf), 0);
    EXPECT_EQ(EncodeSymbolRate(nan), 0);
    EXPECT_EQ(EncodeFrequency(-5.0f), 0);
    EXPECT_EQ(EncodeFrequency(1e10f), 65535);
    EXPECT_EQ(EncodeFrequency(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(CommandLayout, NetworkSettingsInWireOrder) {
    NetworkSettings settings;
    settings.statusDestIp = {192, 168, 1, 57};
    settings.subnetMask = {255, 255, 255, 0};
    settings.defaultGateway = {192, 168, 1, 1};
    settings.destUdpPort = 9001;
    settings.receiverIp = {192, 168, 1, 20};
    settings.statusDestPort = 8309;
    settings.options = 5;
    // 22 bytes: the three IPv4 addresses, destUdpPort 9001 as big-endian 0x23 0x29, the receiver
    // address, statusDestPort 8309 as 0x20 0x75, then the code byte (5 by default here) and the
    // options byte.
    const Bytes expected = {192, 168,  1,    57,  255, 255, 255, 0,    192,  168, 1,
                            1,   0x23, 0x29, 192, 168, 1,   20,  0x20, 0x75, 5,   5};
    EXPECT_EQ(ToBytes(BuildNetworkSettingsCommand(settings)), expected);

    // A restored record sends its own constant and options bytes.
    settings.code = 7;
    settings.options = 0xFF;
    const auto restored = BuildNetworkSettingsCommand(settings);
    EXPECT_EQ(restored[20], 7);
    EXPECT_EQ(restored[21], 0xFF);
}

TEST(CommandLayout, RfSettingsInWireOrder) {
    RfSettings settings;
    settings.symbolRate = EncodeSymbolRate(27.5);
    settings.frequency = EncodeFrequency(1234.56f);
    settings.flags = 0x05;
    // 27500 is 0x6B6C and 12345 is 0x3039, both big-endian, followed by the flags and a last byte
    // that RfSettings defaults to 8.
    EXPECT_EQ(ToBytes(BuildRfSettingsCommand(settings)),
              (Bytes{0x6B, 0x6C, 0x30, 0x39, 0x05, 0x08}));
}

TEST(CommandLayout, FixedMessages) {
    EXPECT_EQ(ToBytes(BuildPidTableRequest()), (Bytes{0x00, 0x01}));
    EXPECT_EQ(ToBytes(BuildResetCommand()), (Bytes{0x34, 0x13, 0x81, 0x48}));
}

TEST(PidTableImageUpload, EmptyTable) {
    Bytes expected = {0x00, 0x02};
    // After the 0x00 0x02 header, each default entry is four zero opaque bytes, a zero word and
    // the empty PID word 0x1FFF.
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0x1F, 0xFF});
    }
    EXPECT_EQ(ToBytes(BuildPidTableImage(PidTable{})), expected);
}

TEST(PidTableImageUpload, HeaderIsAlwaysTwoAndWordsBigEndian) {
    PidTable table;
    table.header = {0xAB, 0xCD};
    // PID 100 with the 0x2000 flag is 0x2064, which must appear as 0x20 0x64 at offset 2 + 3 * 8,
    // after the opaque bytes and the word 0x1234 as 0x12 0x34. The table's own header 0xAB 0xCD is
    // replaced by 0x00 0x02.
    table.entries[3] = PidEntry{{1, 2, 3, 4}, 0x1234, 0x2000 | 100};
    const PidTableImage image = BuildPidTableImage(table);
    EXPECT_EQ(image[0], 0x00);
    EXPECT_EQ(image[1], 0x02);
    const Bytes entry(image.begin() + 2 + 3 * 8, image.begin() + 2 + 4 * 8);
    EXPECT_EQ(entry, (Bytes{1, 2, 3, 4, 0x12, 0x34, 0x20, 0x64}));
}

TEST(PidTableImageReply, OnlyExactlyOneHundredThirtyBytes) {
    const PidTableImage image = BuildPidTableImage(PidTable{});
    Bytes bytes(image.begin(), image.end());
    EXPECT_TRUE(ParsePidTableImage(bytes).has_value());
    // Sizes on both sides of 130, the header alone and a doubled image are all rejected; only the
    // exact size parses.
    for (const std::size_t size : {0u, 2u, 129u, 131u, 260u}) {
        Bytes resized = bytes;
        resized.resize(size);
        EXPECT_EQ(ParsePidTableImage(resized), std::nullopt) << size;
    }
}

TEST(PidTableImageReply, WordsToHostOrderAndEmptyEntriesNormalised) {
    Bytes reply = {0x12, 0x34};
    // A PID word whose low 13 bits are all ones reads as empty whatever its top three bits, so
    // 0xFFFF, 0x3FFF and 0x9FFF become 0x1FFF. Every other word here keeps its high bits, so
    // 0xE064 stays as it is and its PID is 100.
    const std::uint16_t pidWords[kPidEntryCount] = {
        0xFFFF, 0x3FFF, 0x1FFF, 0xE064, 0x2000 | 8190, 0x0000, 0x1FFE, 0x9FFF,
        0x1FFF, 0x1FFF, 0x1FFF, 0x1FFF, 0x1FFF,        0x1FFF, 0x1FFF, 0x1FFF};
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        const auto tag = static_cast<std::uint8_t>(i);
        // Each entry gets opaque bytes tagged with its index and the word 0x80 followed by the
        // index, so a misplaced or swapped field shows up in that entry.
        reply.insert(reply.end(),
                     {tag, 0xA0, 0xB0, 0xC0, 0x80, tag, static_cast<std::uint8_t>(pidWords[i] >> 8),
                      static_cast<std::uint8_t>(pidWords[i])});
    }
    const auto table = ParsePidTableImage(reply);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->header, (std::array<std::uint8_t, 2>{0x12, 0x34}));

    const std::uint16_t expected[kPidEntryCount] = {
        0x1FFF, 0x1FFF, 0x1FFF, 0xE064, 0x2000 | 8190, 0x0000, 0x1FFE, 0x1FFF,
        0x1FFF, 0x1FFF, 0x1FFF, 0x1FFF, 0x1FFF,        0x1FFF, 0x1FFF, 0x1FFF};
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        const PidEntry& entry = table->entries[i];
        EXPECT_EQ(entry.pidWord, expected[i]) << "entry " << i;
        EXPECT_EQ(entry.word, 0x8000 | i) << "entry " << i;
        EXPECT_EQ(entry.opaque,
                  (std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(i), 0xA0, 0xB0, 0xC0}));
    }
    // Entry 0 was 0xFFFF on the wire and is now empty, so it is not used; entry 3 keeps PID 100
    // from the low 13 bits of 0xE064.
    EXPECT_FALSE(table->entries[0].used());
    EXPECT_TRUE(table->entries[3].used());
    EXPECT_EQ(table->entries[3].pid(), 100);
}

TEST(PidTableImageReply, UploadedTableReadsBackAsSent) {
    PidTable table;
    // The header is set to 0x00 0x02 because the image always carries that value, and only then
    // can the parsed table equal the original.
    table.header = {0x00, 0x02};
    table.entries[0] = PidEntry{{}, 0, 0x2000 | 256};
    table.entries[15] = PidEntry{{9, 8, 7, 6}, 0xBEEF, 0x2000 | 8190};
    const PidTableImage image = BuildPidTableImage(table);
    EXPECT_EQ(ParsePidTableImage(image), table);
}

}  // namespace
}  // namespace q58
