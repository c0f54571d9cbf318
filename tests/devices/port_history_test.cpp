/*
 * Checks the 64-byte port history image and the rule that merges it with the ports found busy in a
 * detection run. The image is a four-byte count, ten 16-bit ports and ten 32-bit ages, all
 * little-endian. MergePortHistory takes the stored history and the run's busy list. It returns a
 * new history with busy ports at age zero followed by older survivors one run older, and appends
 * the survivors to the caller's busy list. The file tests chain read, merge and write the way one
 * run does.
 */
#include "formats/port_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "formats/atomic_file.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using Ports = std::vector<std::uint16_t>;

// Fills only the first ports.size() slots; ages must have the same length, and there can be at
// most ten ports.
PortHistory MakeHistory(const Ports& ports, const std::vector<std::uint32_t>& ages) {
    PortHistory history;
    history.count = static_cast<std::uint32_t>(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        history.ports[i] = ports[i];
        history.ages[i] = ages[i];
    }
    return history;
}

// Slicing to count makes comparisons ignore slots past it.
Ports ValidPorts(const PortHistory& history) {
    return Ports(history.ports.begin(), history.ports.begin() + history.count);
}

std::vector<std::uint32_t> ValidAges(const PortHistory& history) {
    return std::vector<std::uint32_t>(history.ages.begin(), history.ages.begin() + history.count);
}

TEST(PortHistoryLayout, FieldsAtTheirOffsets) {
    const PortHistory history = MakeHistory({8309, 18037}, {3, 0x01020304});
    const auto bytes = SerializePortHistory(history);
    ASSERT_EQ(bytes.size(), 64u);
    const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 8);
    // Count 2, then 8309 as 75 20 and 18037 as 75 46.
    EXPECT_EQ(head, (std::vector<std::uint8_t>{2, 0, 0, 0, 0x75, 0x20, 0x75, 0x46}));
    // Ages start at offset 24 = 4 + 10 * 2; the second age occupies offsets 28 to 31, lowest byte
    // first.
    EXPECT_EQ(bytes[24], 3);
    EXPECT_EQ(bytes[28], 0x04);
    EXPECT_EQ(bytes[31], 0x01);
    EXPECT_EQ(ParsePortHistory(bytes), history);
}

TEST(PortHistoryLayout, EveryByteOfAUsableImageIsWrittenBackAsRead) {
    std::vector<std::uint8_t> bytes(kPortHistorySize);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    // The count has to be 10 or less to parse; every other byte, including unused slots, must come
    // back as read.
    bytes[0] = 10;  // a count the table can hold
    bytes[1] = bytes[2] = bytes[3] = 0;
    const auto parsed = ParsePortHistory(bytes);
    ASSERT_TRUE(parsed.has_value());
    const auto written = SerializePortHistory(*parsed);
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), bytes);
}

TEST(PortHistoryLayout, ShortOrOvercountedImagesAreRejected) {
    const auto image = SerializePortHistory(MakeHistory({8309}, {0}));
    // 63 bytes is one short and is rejected.
    EXPECT_EQ(ParsePortHistory(std::span(image).first(63)), std::nullopt);

    std::vector<std::uint8_t> longer(image.begin(), image.end());
    longer.resize(80, 0xEE);
    EXPECT_EQ(ParsePortHistory(longer), MakeHistory({8309}, {0}));

    auto overcounted = image;
    // A count of 11 exceeds the ten slots and is rejected, while 10 is accepted.
    overcounted[0] = 11;
    EXPECT_EQ(ParsePortHistory(overcounted), std::nullopt);
    overcounted[0] = 10;
    EXPECT_TRUE(ParsePortHistory(overcounted).has_value());
}

TEST(PortHistoryMergeRule, PortBusyOnceStaysExcludedForFourMoreRuns) {
    PortHistory history;
    Ports busy = {8309};
    // First run: the port is busy and is recorded at age 0.
    PortHistoryMerge merge = MergePortHistory(history, busy);
    ASSERT_FALSE(merge.allPortsBusy);
    EXPECT_EQ(ValidPorts(merge.history), Ports{8309});
    EXPECT_EQ(ValidAges(merge.history), std::vector<std::uint32_t>{0});
    history = merge.history;

    for (std::uint32_t run = 2; run <= 5; ++run) {
        busy.clear();
        merge = MergePortHistory(history, busy);
        // In runs two to five the port is not busy, but the merge adds it to busy so the caller
        // still avoids it; its age rises from 1 to 4.
        EXPECT_EQ(busy, Ports{8309}) << "run " << run;
        EXPECT_EQ(ValidPorts(merge.history), Ports{8309}) << "run " << run;
        EXPECT_EQ(ValidAges(merge.history), std::vector<std::uint32_t>{run - 1}) << "run " << run;
        history = merge.history;
    }

    busy.clear();
    // Sixth run: the entry of age 4 is dropped rather than carried at 5, so busy stays empty.
    merge = MergePortHistory(history, busy);
    EXPECT_TRUE(busy.empty());
    EXPECT_EQ(merge.history.count, 0u);
}

TEST(PortHistoryMergeRule, PortBusyAgainRestartsAtAgeZero) {
    Ports busy = {8309};
    // 8309 is busy again and moves to the front at age 0. 8565 follows at age 1 + 1 = 2 and is
    // appended to busy.
    const PortHistoryMerge merge = MergePortHistory(MakeHistory({8565, 8309}, {1, 3}), busy);
    EXPECT_EQ(ValidPorts(merge.history), (Ports{8309, 8565}));
    EXPECT_EQ(ValidAges(merge.history), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(busy, (Ports{8309, 8565}));
}

TEST(PortHistoryMergeRule, SurvivorsAreCarriedOnlyWhileAllOfThemFit) {
    const PortHistory old = MakeHistory({17525, 17781, 18037}, {0, 1, 2});

    // Seven busy ports plus three survivors would make ten; none are carried and the busy list
    // stays at seven.
    Ports seven = {6516, 8309, 8565, 8821, 9077, 9333, 13429};
    const PortHistoryMerge dropped = MergePortHistory(old, seven);
    EXPECT_FALSE(dropped.allPortsBusy);
    EXPECT_EQ(ValidPorts(dropped.history), (Ports{6516, 8309, 8565, 8821, 9077, 9333, 13429}));
    EXPECT_EQ(ValidAges(dropped.history), std::vector<std::uint32_t>(7, 0));
    EXPECT_EQ(seven.size(), 7u);

    Ports six = {6516, 8309, 8565, 8821, 9077, 9333};
    // Six plus three make nine, so all are carried, with ages 0, 1, 2 becoming 1, 2, 3, and busy
    // grows to match the history.
    const PortHistoryMerge carried = MergePortHistory(old, six);
    EXPECT_EQ(ValidPorts(carried.history),
              (Ports{6516, 8309, 8565, 8821, 9077, 9333, 17525, 17781, 18037}));
    EXPECT_EQ(ValidAges(carried.history), (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(six, ValidPorts(carried.history));
}

TEST(PortHistoryMergeRule, AllTenBusyWritesNothing) {
    Ports busy(kDefaultStatusPorts.begin(), kDefaultStatusPorts.end());
    // Busy holds all ten default ports, so the merge flags allPortsBusy and busy stays at ten.
    const PortHistoryMerge merge = MergePortHistory(MakeHistory({8309}, {1}), busy);
    EXPECT_TRUE(merge.allPortsBusy);
    EXPECT_EQ(busy.size(), 10u);
}

TEST(PortHistoryMergeRule, HolesStaleSlotsAndCorruptAgesAreNotCarried) {
    // Port 0 is a hole, an age of 0xFFFFFFFF is not carried, and age 4 expires, so only 8309
    // survives, aged to 1.
    PortHistory old = MakeHistory({0, 8309, 8565, 8821}, {0, 0, 0xFFFFFFFF, 4});
    old.ports[4] = 9077;  // beyond count: not part of the history
    Ports busy;
    const PortHistoryMerge merge = MergePortHistory(old, busy);
    EXPECT_EQ(ValidPorts(merge.history), Ports{8309});
    EXPECT_EQ(ValidAges(merge.history), std::vector<std::uint32_t>{1});
    EXPECT_EQ(busy, Ports{8309});
}

TEST(PortHistoryMergeRule, OvercountedHistoryLooksAtTenSlotsOnly) {
    PortHistory old = MakeHistory({8309}, {0});
    // Although the count is far beyond ten, the merge reads only the ten slots; the slots past the
    // first hold port 0 and are skipped.
    old.count = 0xFFFFFFFF;
    Ports busy;
    const PortHistoryMerge merge = MergePortHistory(old, busy);
    EXPECT_EQ(ValidPorts(merge.history), Ports{8309});
}

class PortHistoryFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path path = dir / kPortHistoryFileName;

    // One detection run's use of ports.cfg.
    Ports Run(Ports busy) {
        // A missing or unusable file reads as an empty history, so the first run starts clean.
        const PortHistoryMerge merge = MergePortHistory(ReadPortHistoryFile(path), busy);
        EXPECT_FALSE(merge.allPortsBusy);
        EXPECT_TRUE(WritePortHistoryFile(merge.history, path));
        return busy;
    }
};

TEST_F(PortHistoryFileTest, MissingFileIsAnEmptyHistory) {
    EXPECT_EQ(ReadPortHistoryFile(path), PortHistory{});
}

TEST_F(PortHistoryFileTest, HistoryAcrossSixRuns) {
    // The ages carry over between runs through the file: run one records 8309, runs two to five
    // still return it, and run six drops it.
    EXPECT_EQ(Run({8309}), Ports{8309});
    for (std::uint32_t run = 2; run <= 5; ++run) {
        EXPECT_EQ(Run({}), Ports{8309}) << "run " << run;
        EXPECT_EQ(ReadPortHistoryFile(path), MakeHistory({8309}, {run - 1})) << "run " << run;
    }
    EXPECT_EQ(Run({}), Ports{});
    EXPECT_EQ(ReadPortHistoryFile(path).count, 0u);
}

TEST_F(PortHistoryFileTest, ShortFileIsEmptyAndOverwrittenWhole) {
    const auto image = SerializePortHistory(MakeHistory({8565}, {1}));
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), 63);
    }
    // The 63-byte file reads as empty, and the next run overwrites it with a full 64-byte image.
    EXPECT_EQ(ReadPortHistoryFile(path), PortHistory{});
    EXPECT_EQ(Run({8309}), Ports{8309});
    EXPECT_EQ(std::filesystem::file_size(path), 64u);
    EXPECT_EQ(ReadPortHistoryFile(path), MakeHistory({8309}, {0}));
}

TEST_F(PortHistoryFileTest, OvercountedFileIsAnEmptyHistory) {
    auto image = SerializePortHistory(MakeHistory({8565}, {1}));
    // WriteFileAtomically stores the count of 11 as given, and reading it back yields an empty
    // history.
    image[0] = 11;
    ASSERT_TRUE(WriteFileAtomically(path, image));
    EXPECT_EQ(ReadPortHistoryFile(path), PortHistory{});
}

}  // namespace
}  // namespace q58
