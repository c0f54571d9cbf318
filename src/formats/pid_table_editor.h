#pragma once

// The rules by which the user edits a PID table: the PID field's text, additions into the lowest
// empty entry, changes of a listed PID, deletions. Plain values in, outcomes out; whoever shows
// the table turns outcomes into messages.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/command_messages.h"

namespace q58 {

inline constexpr std::size_t kPidFieldMaxChars = 6;
inline constexpr int kHighestPid = 8190;

// "0x" (lower case) starts hexadecimal, anything else is decimal; reading stops at the first
// character that does not belong to the number, as C's strtol reads. Nothing for text without a
// single digit or a value outside 0..8190.
std::optional<std::uint16_t> ParsePidField(std::string_view text);

// A listed PID: "%d (0x%04X)".
std::string PidRowText(std::uint16_t pid);
// The PID of a listed row, read as the decimal number it starts with.
std::optional<std::uint16_t> PidOfRowText(std::string_view rowText);

enum class PidEditResult {
    Unchanged,     // empty field, or nothing to act on
    Added,         // into the lowest empty entry
    Changed,       // the listed PID took the new value
    EditLeft,      // the edited row no longer matches an entry; edit mode left
    TooLong,       // more than six characters
    InvalidValue,  // not a PID
    Duplicate,     // another entry holds the PID
    TableFull,
};

class PidTableEditor {
public:
    PidTableEditor() = default;
    explicit PidTableEditor(const PidTable& table) : table_(table) {}

    const PidTable& table() const { return table_; }
    PidTable& table() { return table_; }
    void SetTable(const PidTable& table) { table_ = table; }

    // The PIDs of the used entries in table order: the list's rows.
    std::vector<std::uint16_t> ListedPids() const;

    bool editMode() const { return editMode_; }
    // A double-clicked row is being changed.
    void BeginEdit() { editMode_ = true; }
    // A new selection ends a change.
    void EndEdit() { editMode_ = false; }

    // "Add -->" with the field's text and the selected row's PID, if a row is selected. Every
    // added or changed PID gets the MPE flag and loses the upper bits.
    PidEditResult Add(std::string_view fieldText, std::optional<std::uint16_t> selectedPid);
    // The first entry holding the selected row's PID becomes empty; false when there is none.
    bool Delete(std::optional<std::uint16_t> selectedPid);
    void DeleteAll();

private:
    // Index of the first used entry holding pid.
    std::optional<std::size_t> FindEntry(std::uint16_t pid) const;

    PidTable table_;
    bool editMode_ = false;
};

}  // namespace q58
