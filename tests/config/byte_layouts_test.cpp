/*
 * Tests the declarative byte layouts. A small Sample struct that uses every kind of field must
 * write exact bytes in big and little order and read back unchanged, and compile-time assertions
 * check that the coverage test catches gaps, overlaps and overruns. The real layouts (network, RF,
 * PID entry, PID table, settings record, status datagram) must carry every byte through a read and
 * a write. They must also differ between the two orders only at listed 16-bit words.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "formats/command_messages.h"
#include "formats/field_list.h"
#include "formats/settings_record.h"
#include "formats/status_layout.h"

namespace q58 {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <std::size_t N>
Bytes ToBytes(const std::array<std::uint8_t, N>& array) {
    return Bytes(array.begin(), array.end());
}

struct Item {
    std::uint16_t word = 0;
    std::uint8_t byte = 0;

    friend bool operator==(const Item&, const Item&) = default;
};

struct Sample {
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
    std::uint32_t longWord = 0;
    std::uint32_t mantissa = 0;
    std::array<std::uint8_t, 3> raw{};
    std::array<std::uint16_t, 2> words{};
    std::array<Item, 2> items{};
    Item single;

    friend bool operator==(const Sample&, const Sample&) = default;
};

// clang-format off
constexpr auto kItemLayout = layout::Describe<Item, 3>(
    layout::Number(0, &Item::word),
    layout::Number(2, &Item::byte));

// 26 bytes with no gap: byte 0, word 1–2, long 3–6, 24-bit 7–9, raw 10–12, words 13–16, two 3-byte
// items 17–22, single item 23–25. CoversEachByteOnce confirms this below.
constexpr auto kSampleLayout = layout::Describe<Sample, 26>(
    layout::Number(0, &Sample::byte),
    layout::Number(1, &Sample::word),
    layout::Number(3, &Sample::longWord),
    layout::Msb24(7, &Sample::mantissa),
    layout::Bytes(10, &Sample::raw),
    layout::Numbers(13, &Sample::words),
    layout::Repeated(17, &Sample::items, kItemLayout),
    layout::Block(23, &Sample::single, kItemLayout));
// clang-format on

Sample DistinctSample() {
    // Each field has its own high nibble and counts up in the low one, so a misplaced or swapped
    // byte shows in the expected arrays.
    return Sample{.byte = 0x11,
                  .word = 0x2122,
                  .longWord = 0x31323334,
                  .mantissa = 0x414243,
                  .raw = {0x51, 0x52, 0x53},
                  .words = {0x6162, 0x6364},
                  .items = {Item{0x7172, 0x73}, Item{0x7475, 0x76}},
                  .single = Item{0x8182, 0x83}};
}

TEST(FieldList, EachKindOfFieldInBothOrders) {
    struct Case {
        ByteOrder order;
        Bytes expected;
    };
    // In little order the word 0x2122 goes out as 22 21 and the long 0x31323334 as 34 33 32 31.
    // Msb24 writes 41 42 43 in both orders.
    const Case cases[] = {
        {ByteOrder::Big,
         {0x11, 0x21, 0x22, 0x31, 0x32, 0x33, 0x34, 0x41, 0x42, 0x43, 0x51, 0x52, 0x53,
          0x61, 0x62, 0x63, 0x64, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x81, 0x82, 0x83}},
        // The 24-bit number and the bytes stand as they are; every number turns round.
        {ByteOrder::Little,
         {0x11, 0x22, 0x21, 0x34, 0x33, 0x32, 0x31, 0x41, 0x42, 0x43, 0x51, 0x52, 0x53,
          0x62, 0x61, 0x64, 0x63, 0x72, 0x71, 0x73, 0x75, 0x74, 0x76, 0x82, 0x81, 0x83}},
    };
    for (const Case& c : cases) {
        const auto written = kSampleLayout.Write(DistinctSample(), c.order);
        EXPECT_EQ(ToBytes(written), c.expected);
        // The defaulted == compares every field, so reading back must restore the struct exactly.
        EXPECT_EQ(kSampleLayout.Read(written, c.order), DistinctSample());
    }
}

TEST(FieldList, CoverageFindsGapsOverlapsAndOverruns) {
    // These are static_asserts, so a layout that fails the coverage test stops the build instead
    // of a test run.
    static_assert(kSampleLayout.CoversEachByteOnce());
    // gap leaves byte 2 of a 4-byte record to no field. overlap puts the byte at 1, inside the
    // word at 0–1. overrun puts a word at 2–3 in a 3-byte record.
    constexpr auto gap =
        layout::Describe<Item, 4>(layout::Number(0, &Item::word), layout::Number(3, &Item::byte));
    constexpr auto overlap =
        layout::Describe<Item, 3>(layout::Number(0, &Item::word), layout::Number(1, &Item::byte));
    constexpr auto overrun =
        layout::Describe<Item, 3>(layout::Number(0, &Item::byte), layout::Number(2, &Item::word));
    static_assert(!gap.CoversEachByteOnce());
    static_assert(!overlap.CoversEachByteOnce());
    static_assert(!overrun.CoversEachByteOnce());
}

// Every byte of a layout is some field's: whatever bytes come in go out unchanged, in both
// orders; and what was read is what is written back.
template <class Layout>
void ExpectEveryByteRoundTrips(const Layout& fields, const std::string& name) {
    // i*7+1 wraps modulo 256 (byte 40 holds 25), and because 7 and 256 share no factor, values
    // repeat only every 256 bytes.
    std::array<std::uint8_t, Layout::kSize> pattern{};
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    for (const ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
        const auto record = fields.Read(pattern, order);
        // Any byte the layout does not carry from read to write would differ from the pattern
        // here.
        EXPECT_EQ(fields.Write(record, order), pattern) << name;
        EXPECT_EQ(fields.Read(fields.Write(record, order), order), record) << name;
    }
}

// The offsets of the words that the two orders turn round; every other byte is the same in both.
template <class Layout>
void ExpectOnlyTheseWordsSwap(const Layout& fields, const std::set<std::size_t>& wordOffsets,
                              const std::string& name) {
    std::array<std::uint8_t, Layout::kSize> big{};
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<std::uint8_t>(i + 1);
    }
    // Reading big and writing little makes each field that turns round show as its two bytes
    // exchanged.
    const auto little = fields.Write(fields.Read(big, ByteOrder::Big), ByteOrder::Little);
    for (std::size_t i = 0; i < big.size(); ++i) {
        // For a word at w, the little image holds big[w+1] at w and big[w] at w+1. With {12, 18},
        // byte 12 must be 14 and byte 13 must be 13, and every other byte keeps its place.
        std::size_t from = i;
        if (wordOffsets.contains(i)) {
            from = i + 1;
        } else if (i > 0 && wordOffsets.contains(i - 1)) {
            from = i - 1;
        }
        EXPECT_EQ(little[i], big[from]) << name << " byte " << i;
    }
}

// Steps(82, 8) gives 82, 84, …, 96.
std::set<std::size_t> Steps(std::size_t first, std::size_t count, std::size_t step = 2) {
    std::set<std::size_t> offsets;
    for (std::size_t i = 0; i < count; ++i) {
        offsets.insert(first + i * step);
    }
    return offsets;
}

// Each entry has words 4 and 6 bytes into it, after the table's header. The count, header and
// entry sizes come from the formats headers.
std::set<std::size_t> PidTableWords(std::size_t tableOffset) {
    std::set<std::size_t> offsets;
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        offsets.insert(tableOffset + kPidHeaderSize + i * kPidEntrySize + 4);
        offsets.insert(tableOffset + kPidHeaderSize + i * kPidEntrySize + 6);
    }
    return offsets;
}

TEST(ByteLayouts, EveryByteSurvivesAReadAndAWriteInBothOrders) {
    ExpectEveryByteRoundTrips(kNetworkSettingsLayout, "network settings");
    ExpectEveryByteRoundTrips(kRfSettingsLayout, "RF settings");
    ExpectEveryByteRoundTrips(kPidEntryLayout, "PID entry");
    ExpectEveryByteRoundTrips(kPidTableLayout, "PID table image");
    ExpectEveryByteRoundTrips(kSettingsRecordLayout, "settings record");
    ExpectEveryByteRoundTrips(kStatusLayout, "status datagram");
}

TEST(ByteLayouts, OnlyTheWordsTurnRoundBetweenWireAndFile) {
    ExpectOnlyTheseWordsSwap(kNetworkSettingsLayout, {12, 18}, "network settings");
    ExpectOnlyTheseWordsSwap(kRfSettingsLayout, {0, 2}, "RF settings");
    ExpectOnlyTheseWordsSwap(kPidEntryLayout, {4, 6}, "PID entry");
    ExpectOnlyTheseWordsSwap(kPidTableLayout, PidTableWords(0), "PID table image");
    // The record's words at 12, 18, 22 and 24, then those of the PID table image that starts at
    // byte 28.
    std::set<std::size_t> recordWords = {12, 18, 22, 24};
    recordWords.merge(PidTableWords(28));
    ExpectOnlyTheseWordsSwap(kSettingsRecordLayout, recordWords, "settings record");
    // Six single words, eight words from 82 to 96 and sixteen from 100 to 130.
    std::set<std::size_t> statusWords = {32, 46, 54, 56, 58, 60};
    statusWords.merge(Steps(82, 8));
    statusWords.merge(Steps(100, 16));
    ExpectOnlyTheseWordsSwap(kStatusLayout, statusWords, "status datagram");
}

}  // namespace
}  // namespace q58
