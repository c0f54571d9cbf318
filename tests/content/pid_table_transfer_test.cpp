/*
 * Drives the PID table transfer calls against a simulated receiver run by ReceiverThread, after
 * checking PidTablesMatch and ClearEntryPrefixes on plain tables. A PidTableChannel aimed at the
 * simulator's host carries OpenPidTable, SendPidTable and DownloadPidTable. SetFaults makes the
 * simulator swallow replies, strip the MPE flag or ignore an upload. RecordingProgress keeps each
 * progress step as text, so the exact order of open, percentages and close can be compared. Send
 * results are checked on the receiver's state, on the caller's table and on AppliedSettings, which
 * should change only after a verified send.
 */
#include "config/pid_table_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "q58sim/receiver_thread.h"
#include "support/recording_progress.h"

namespace q58 {
namespace {

using sim::ReceiverThread;
using test::RecordingProgress;
using Events = std::vector<std::string>;

// The port the simulated receiver is started with.
constexpr std::uint16_t kSimStatusPort = 47130;

// Fills entries from index 0 in the given order; it takes at most as many words as the table has
// entries.
PidTable TableOf(std::initializer_list<std::uint16_t> words) {
    PidTable table;
    std::size_t index = 0;
    for (const std::uint16_t word : words) {
        table.entries[index++].pidWord = word;
    }
    return table;
}

// Matching ignores where a word sits: the shuffled table holds the same two words in entries 15
// and 3 and still matches. Whole words count, so a lost 0x2000 flag, different upper bits or a
// different number of used entries breaks the match.
TEST(PidTablesMatch, ComparesUsedCountsAndWholeWordsInAnyOrder) {
    struct Case {
        const char* name;
        PidTable expected;
        PidTable downloaded;
        bool match;
    };
    PidTable shuffled = TableOf({});
    shuffled.entries[15].pidWord = 0x2100;
    shuffled.entries[3].pidWord = 0x2101;
    const Case cases[] = {
        {"same", TableOf({0x2100, 0x2101}), TableOf({0x2100, 0x2101}), true},
        {"other slots", TableOf({0x2100, 0x2101}), shuffled, true},
        {"both empty", TableOf({}), TableOf({}), true},
        {"MPE flag lost", TableOf({0x2100, 0x2101}), TableOf({0x2100, 0x0101}), false},
        {"upper bits differ", TableOf({0x2100}), TableOf({0xA100}), false},
        {"one more downloaded", TableOf({0x2100}), TableOf({0x2100, 0x2101}), false},
        {"one fewer downloaded", TableOf({0x2100, 0x2101}), TableOf({0x2100}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PidTablesMatch(c.expected, c.downloaded), c.match) << c.name;
    }
}

TEST(PidTableTransfer, ClearingPrefixesKeepsHeaderAndPidWords) {
    PidTable table = TableOf({0x2100});
    table.header = {0x12, 0x34};
    table.entries[0].opaque = {1, 2, 3, 4};
    table.entries[0].word = 0x5678;
    table.entries[7].opaque = {9, 9, 9, 9};
    // Every entry's opaque bytes and word become zero, including entry 7 whose pidWord is unset,
    // while the header and each pidWord stay.
    ClearEntryPrefixes(table);
    EXPECT_EQ(table.header, (std::array<std::uint8_t, 2>{0x12, 0x34}));
    for (const PidEntry& entry : table.entries) {
        EXPECT_EQ(entry.opaque, (std::array<std::uint8_t, 4>{}));
        EXPECT_EQ(entry.word, 0);
    }
    EXPECT_EQ(table.entries[0].pidWord, 0x2100);
}

class PidTableTransferSim : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh simulator, and the test stops here if its thread did not start.
        ASSERT_TRUE(receiver.started());
        channel.host = receiver.host();
    }

    ReceiverThread receiver{sim::ReceiverState{}, kSimStatusPort};
    PidTableChannel channel;
    RecordingProgress progress;
};

TEST_F(PidTableTransferSim, OpeningDownloadAnswersEachChoice) {
    PidTable current;
    current.header = {0xAB, 0xCD};
    current.entries[2].pidWord = 0x2222;

    struct Case {
        PidDownloadChoice choice;
        bool gives;
    };
    for (const Case c :
         {Case{PidDownloadChoice::Abort, false}, Case{PidDownloadChoice::Ignore, true}}) {
        // Four swallowed replies make the download fail once after recording 25 to 100. The
        // callback is asked exactly once, and its choice alone decides the result.
        receiver.SetFaults([](sim::ReceiverFaults& f) { f.swallowReplies = 4; });
        progress.steps.clear();
        int asked = 0;
        const auto table = OpenPidTable(channel, progress, current, [&] {
            ++asked;
            return c.choice;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(progress.steps, (Events{"open", "25", "50", "75", "100", "close"}));
        ASSERT_EQ(table.has_value(), c.gives);
        if (table) {
            // Ignore: a new empty list under the header held before.
            EXPECT_EQ(table->header, current.header);
            EXPECT_EQ(CountUsedEntries(*table), 0);
            for (const PidEntry& entry : table->entries) {
                EXPECT_EQ(entry.pidWord, kPidWordEmpty);
            }
        }
    }

    // Retry starts again from 0 and then gets the receiver's table.
    receiver.SetFaults([](sim::ReceiverFaults& f) { f.swallowReplies = 5; });
    progress.steps.clear();
    const auto table =
        OpenPidTable(channel, progress, current, [] { return PidDownloadChoice::Retry; });
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->entries, receiver.state().pidTable.entries);
    EXPECT_EQ(progress.steps, (Events{"open", "25", "50", "75", "100", "0", "25", "50", "close"}));
}

TEST_F(PidTableTransferSim, SendUploadsVerifiesAndPassesTheEntriesOn) {
    PidTable table = TableOf({0x2100, 0x3FFE});
    table.header = {0x00, 0x07};
    table.entries[0].opaque = {1, 2, 3, 4};
    table.entries[0].word = 0x0506;
    AppliedSettings applied;
    applied.record.pidTable.header = {0x55, 0x66};

    // A verified send records open, 20, 40 and close.
    EXPECT_EQ(SendPidTable(channel, table, progress, applied), PidSendOutcome::Verified);
    EXPECT_EQ(progress.steps, (Events{"open", "20", "40", "close"}));
    // The entry prefixes of the caller's table are cleared before upload, and the receiver ends
    // with exactly those entries.
    EXPECT_EQ(table.entries[0].opaque, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(table.entries[0].word, 0);
    EXPECT_EQ(receiver.state().pidTable.entries, table.entries);
    EXPECT_TRUE(applied.pidApplied);
    // The applied record takes the sent entries but keeps its own header 0x55 0x66.
    EXPECT_EQ(applied.record.pidTable.entries, table.entries);
    EXPECT_EQ(applied.record.pidTable.header, (std::array<std::uint8_t, 2>{0x55, 0x66}));
    // The dialog's table keeps the header it was downloaded with.
    EXPECT_EQ(table.header, (std::array<std::uint8_t, 2>{0x00, 0x07}));
}

TEST_F(PidTableTransferSim, SendFailuresLeaveAppliedSettingsAlone) {
    struct Case {
        const char* name;
        std::function<void(sim::ReceiverFaults&)> fault;
        PidSendOutcome outcome;
        Events progress;
    };
    // Swallowed echoes run progress to 80 and give UploadFailed. A stripped flag or an ignored
    // upload is caught after upload as Mismatch.
    const Case cases[] = {
        {"no echo",
         [](sim::ReceiverFaults& f) { f.swallowReplies = 4; },
         PidSendOutcome::UploadFailed,
         {"open", "20", "40", "60", "80", "close"}},
        {"MPE flag dropped",
         [](sim::ReceiverFaults& f) { f.stripMpeFlag = true; },
         PidSendOutcome::Mismatch,
         {"open", "20", "40", "close"}},
        {"not applied",
         [](sim::ReceiverFaults& f) { f.ignorePidUpload = true; },
         PidSendOutcome::Mismatch,
         {"open", "20", "40", "close"}},
    };
    for (const Case& c : cases) {
        receiver.SetFaults(c.fault);
        progress.steps.clear();
        // These tables start with zero prefixes, so clearing them cannot show in the comparison
        // with edited.
        PidTable table = TableOf({0x2200, 0x2201, 0x2202});
        const PidTable edited = table;
        AppliedSettings applied;
        EXPECT_EQ(SendPidTable(channel, table, progress, applied), c.outcome) << c.name;
        EXPECT_EQ(progress.steps, c.progress) << c.name;
        EXPECT_FALSE(applied.pidApplied) << c.name;
        // No failure may touch AppliedSettings, which must stay equal to a default record.
        EXPECT_EQ(applied.record, SettingsRecord{}) << c.name;
        EXPECT_EQ(table, edited) << c.name;
    }
}

TEST_F(PidTableTransferSim, AnEmptiedTableGoesOutAsSixteenEmptyEntries) {
    PidTable table = TableOf({});
    AppliedSettings applied;
    // An empty table still verifies: the receiver ends with no used entries and pidApplied is set.
    EXPECT_EQ(SendPidTable(channel, table, progress, applied), PidSendOutcome::Verified);
    EXPECT_EQ(CountUsedEntries(receiver.state().pidTable), 0);
    EXPECT_TRUE(applied.pidApplied);
}

TEST_F(PidTableTransferSim, AnAllOnesEntryDownloadsAsEmpty) {
    receiver.ChangeState([](sim::ReceiverState& state) {
        state.pidTable.entries[0].pidWord = 0xFFFF;
        state.pidTable.entries[5].pidWord = 0xDFFF;
    });
    // With 0 as the last argument no progress steps are recorded, and the downloaded table lands
    // in channel.table.
    ASSERT_TRUE(DownloadPidTable(channel, progress, 0));
    EXPECT_TRUE(progress.steps.empty());
    // Both 0xFFFF and 0xDFFF read back as kPidWordEmpty, which leaves one used entry.
    EXPECT_EQ(channel.table.entries[0].pidWord, kPidWordEmpty);
    EXPECT_EQ(channel.table.entries[5].pidWord, kPidWordEmpty);
    EXPECT_EQ(CountUsedEntries(channel.table), 1);
}

}  // namespace
}  // namespace q58
