/*
 * Exercises the PID field parser, the row text helpers and PidTableEditor, which adds, changes and
 * deletes the PID words of a PidTable. Each editor test builds a table with a helper, drives the
 * editor through Add, BeginEdit and Delete, and then checks the stored pidWord values and
 * ListedPids. Add takes the field text plus the PID of the row being edited, or nullopt when no
 * change is open. Its PidEditResult says which case applied, and every refused Add is expected to
 * leave the table as it was.
 */
#include "formats/pid_table_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace q58 {
namespace {

using Pids = std::vector<std::uint16_t>;

// The cases show the parse reads a leading number and stops at the first non-digit, so "12abc"
// gives 12 while "abc" gives nothing. It reads hexadecimal only after "0x" and rejects anything
// above 8190.
TEST(PidField, ReadsTheWayTheFieldIsTyped) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> pid;
    };
    const Case cases[] = {
        {"0", 0},
        {"8190", 8190},
        {"0x1FFE", 8190},
        {"0x1ffe", 8190},
        {"0x10", 16},
        {"0X10", 0},  // only a lower-case x means hexadecimal
        {"12abc", 12},
        {"0100", 100},  // a leading zero is not octal
        {" 42", 42},
        {"8191", std::nullopt},
        {"-1", std::nullopt},
        {"0x2000", std::nullopt},
        {"0x1FFF", std::nullopt},
        {"99999", std::nullopt},
        {"abc", std::nullopt},  // not a single digit: not PID 0
        {"x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // The input text is streamed into the failure message so a failing case names itself.
        EXPECT_EQ(ParsePidField(c.text), c.pid) << c.text;
    }
}

// Rows show the decimal PID and then four upper-case hex digits, so 256 gives "256 (0x0100)".
// PidOfRowText reads the decimal part back, and empty text gives nothing.
TEST(PidField, RowsShowDecimalAndFourHexDigitsAndReadBackAsDecimal) {
    EXPECT_EQ(PidRowText(0), "0 (0x0000)");
    EXPECT_EQ(PidRowText(256), "256 (0x0100)");
    EXPECT_EQ(PidRowText(8190), "8190 (0x1FFE)");
    EXPECT_EQ(PidOfRowText("8190 (0x1FFE)"), 8190);
    EXPECT_EQ(PidOfRowText(""), std::nullopt);
}

// Sets only the listed entries and leaves the rest default; each index must be below
// kPidEntryCount.
PidTable TableWith(std::initializer_list<std::pair<std::size_t, std::uint16_t>> words) {
    PidTable table;
    for (const auto& [index, word] : words) {
        table.entries[index].pidWord = word;
    }
    return table;
}

// Every entry carries the MPE flag and entry i holds PID 100 + i, so entry 15 holds 115, the row
// the full-table change edits.
PidTable FullTable() {
    PidTable table;
    for (std::uint16_t i = 0; i < kPidEntryCount; ++i) {
        table.entries[i].pidWord = kPidWordMpeFlag | static_cast<std::uint16_t>(100 + i);
    }
    return table;
}

TEST(PidTableEditor, AddsIntoTheLowestEmptyEntryWithTheMpeFlag) {
    // Entry 1 is the first entry not in use, so "7" lands there as 0x2007, which is PID 7 with the
    // flag bit 0x2000 added. The next add skips entry 2 and takes entry 3, where 8190 becomes
    // 0x3FFE.
    PidTableEditor editor(TableWith({{0, 0x2100}, {2, 0x0200}}));
    EXPECT_EQ(editor.Add("7", std::nullopt), PidEditResult::Added);
    EXPECT_EQ(editor.table().entries[1].pidWord, 0x2007);
    EXPECT_EQ(editor.Add("0x1FFE", std::nullopt), PidEditResult::Added);
    EXPECT_EQ(editor.table().entries[3].pidWord, 0x3FFE);
    // ListedPids gives PIDs in entry order with the upper bits removed: 0x2100 lists as 0x100.
    EXPECT_EQ(editor.ListedPids(), (Pids{0x100, 7, 0x200, 8190}));
}

TEST(PidTableEditor, RefusesWhatItCannotAdd) {
    struct Case {
        const char* name;
        PidTable table;
        const char* text;
        PidEditResult result;
    };
    // Length is judged first: "0x00001" is TooLong although it would parse. Empty text is
    // Unchanged rather than InvalidValue, and "66" collides with entry 5's 0x0042.
    const Case cases[] = {
        {"seven characters", PidTable{}, "0x00001", PidEditResult::TooLong},
        {"empty field", PidTable{}, "", PidEditResult::Unchanged},
        {"out of range", PidTable{}, "8191", PidEditResult::InvalidValue},
        {"already there", TableWith({{5, 0x0042}}), "66", PidEditResult::Duplicate},
        {"seventeenth", FullTable(), "7", PidEditResult::TableFull},
        // The duplicate is named before the full table.
        {"already there and full", FullTable(), "100", PidEditResult::Duplicate},
    };
    for (const Case& c : cases) {
        PidTableEditor editor(c.table);
        EXPECT_EQ(editor.Add(c.text, std::nullopt), c.result) << c.name;
        // A refusal must leave the table equal to the one the editor was built with.
        EXPECT_EQ(editor.table(), c.table) << c.name;
    }
}

TEST(PidTableEditor, ChangesTheEditedRowOnly) {
    PidTableEditor editor(TableWith({{0, 0x0100}, {1, 0xC101}, {2, 0x2102}}));

    // Its own value: the entry takes the MPE flag and loses the upper bits.
    editor.BeginEdit();
    // The second argument names the row under change, so matching its own value is no duplicate.
    // The word is rebuilt from the flag and the PID alone, which turns 0xC101 into 0x2101, and a
    // successful change ends edit mode.
    EXPECT_EQ(editor.Add("257", std::uint16_t{257}), PidEditResult::Changed);
    EXPECT_EQ(editor.table().entries[1].pidWord, 0x2101);
    EXPECT_FALSE(editor.editMode());

    // Another row's value is a duplicate, and the change stays open.
    editor.BeginEdit();
    // 0x102 is 258, held by entry 2, so this is refused and edit mode stays on for another try.
    EXPECT_EQ(editor.Add("0x102", std::uint16_t{256}), PidEditResult::Duplicate);
    EXPECT_TRUE(editor.editMode());

    EXPECT_EQ(editor.Add("300", std::uint16_t{256}), PidEditResult::Changed);
    // 300 is 0x12C, so entry 0, the row that held 256, becomes 0x212C.
    EXPECT_EQ(editor.table().entries[0].pidWord, 0x212C);
    EXPECT_EQ(editor.ListedPids(), (Pids{300, 257, 258}));

    // The row vanished under the change: nothing changes and the change ends.
    editor.BeginEdit();
    const PidTable before = editor.table();
    // No entry holds 999, so EditLeft writes nothing. The following Add, given nullopt, then adds
    // as usual.
    EXPECT_EQ(editor.Add("400", std::uint16_t{999}), PidEditResult::EditLeft);
    EXPECT_EQ(editor.Add("401", std::nullopt), PidEditResult::Added);
    EXPECT_NE(editor.table(), before);
    EXPECT_FALSE(editor.editMode());

    // A full table does not stop a change.
    PidTableEditor full(FullTable());
    full.BeginEdit();
    // A change reuses its own entry, so TableFull never applies here. Entry 15 held 115 and now
    // holds 5 with the flag.
    EXPECT_EQ(full.Add("5", std::uint16_t{115}), PidEditResult::Changed);
    EXPECT_EQ(full.table().entries[15].pidWord, 0x2005);
}

TEST(PidTableEditor, DeletesTheSelectedRowOrEverything) {
    PidTableEditor editor(TableWith({{3, 0x2010}, {9, 0x2011}}));
    editor.table().entries[3].opaque = {1, 2, 3, 4};

    // Delete takes a PID, not an entry index: nullopt or a PID that no entry holds gives false.
    EXPECT_FALSE(editor.Delete(std::nullopt));
    EXPECT_FALSE(editor.Delete(std::uint16_t{99}));
    // 0x10 is entry 3's PID, so entry 3 becomes kPidWordEmpty even though its opaque bytes were
    // set.
    EXPECT_TRUE(editor.Delete(std::uint16_t{0x10}));
    EXPECT_EQ(editor.table().entries[3].pidWord, kPidWordEmpty);
    EXPECT_EQ(editor.ListedPids(), (Pids{0x11}));

    editor.BeginEdit();
    editor.DeleteAll();
    EXPECT_TRUE(editor.ListedPids().empty());
    // Neither deletion touches a change in progress.
    EXPECT_TRUE(editor.editMode());
    for (const PidEntry& entry : editor.table().entries) {
        EXPECT_EQ(entry.pidWord, kPidWordEmpty);
    }
    // A default-built editor has no PID to delete.
    EXPECT_FALSE(PidTableEditor().Delete(std::uint16_t{1}));
}

}  // namespace
}  // namespace q58
