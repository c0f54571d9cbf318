/*
 * Holds a PID table and edits it by the dialog's rules: parsing the field's text, adding into the
 * first unused entry, changing the selected entry in edit mode, and deleting. A selected row is
 * identified by its PID, which FindEntry maps back to the first used entry holding it. editMode_
 * is set by BeginEdit and cleared by EndEdit, or by an Add that changes the entry or finds the
 * selection gone.
 */
#include "formats/pid_table_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace q58 {

std::optional<std::uint16_t> ParsePidField(std::string_view text) {
    const std::string terminated(text);
    // Example: "0x1FF" reads 511 in base 16, while "0X1FF" reads as decimal 0, stopping at the X.
    const int base = terminated.starts_with("0x") ? 16 : 10;
    char* end = nullptr;
    const long value = std::strtol(terminated.c_str(), &end, base);
    // No digit at all is not a PID of 0: the user typed something else.
    if (end == terminated.c_str() || value < 0 || value > kHighestPid) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::string PidRowText(std::uint16_t pid) {
    char text[32];
    std::snprintf(text, sizeof text, "%d (0x%04X)", pid, pid);
    return text;
}

std::optional<std::uint16_t> PidOfRowText(std::string_view rowText) {
    const std::string terminated(rowText);
    char* end = nullptr;
    // Example: "511 (0x01FF)" stops at the space and gives 511.
    const long value = std::strtol(terminated.c_str(), &end, 10);
    if (end == terminated.c_str() || value < 0 || value > kHighestPid) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::vector<std::uint16_t> PidTableEditor::ListedPids() const {
    std::vector<std::uint16_t> pids;
    for (const PidEntry& entry : table_.entries) {
        if (entry.used()) {
            pids.push_back(entry.pid());
        }
    }
    return pids;
}

std::optional<std::size_t> PidTableEditor::FindEntry(std::uint16_t pid) const {
    const auto found = std::ranges::find_if(table_.entries, [pid](const PidEntry& entry) {
        return entry.used() && entry.pid() == pid;
    });
    if (found == table_.entries.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - table_.entries.begin());
}

PidEditResult PidTableEditor::Add(std::string_view fieldText,
                                  std::optional<std::uint16_t> selectedPid) {
    // Length is checked before emptiness and parsing, so seven characters are TooLong even when
    // they start with a valid PID.
    if (fieldText.size() > kPidFieldMaxChars) {
        return PidEditResult::TooLong;
    }
    if (fieldText.empty()) {
        return PidEditResult::Unchanged;
    }
    const auto pid = ParsePidField(fieldText);
    if (!pid) {
        return PidEditResult::InvalidValue;
    }
    const auto holder = FindEntry(*pid);
    const std::uint16_t word = *pid | kPidWordMpeFlag;

    if (editMode_) {
        const auto edited = selectedPid ? FindEntry(*selectedPid) : std::nullopt;
        if (!edited) {
            editMode_ = false;
            return PidEditResult::EditLeft;
        }
        // Typing the edited entry's own PID again is allowed; only another entry holding it is a
        // duplicate, and edit mode stays on then.
        if (holder && *holder != *edited) {
            return PidEditResult::Duplicate;
        }
        table_.entries[*edited].pidWord = word;
        editMode_ = false;
        return PidEditResult::Changed;
    }

    if (holder) {
        return PidEditResult::Duplicate;
    }
    // Searched in table order, so the lowest unused index is filled first.
    const auto empty =
        std::ranges::find_if(table_.entries, [](const PidEntry& entry) { return !entry.used(); });
    if (empty == table_.entries.end()) {
        return PidEditResult::TableFull;
    }
    empty->pidWord = word;
    return PidEditResult::Added;
}

bool PidTableEditor::Delete(std::optional<std::uint16_t> selectedPid) {
    const auto entry = selectedPid ? FindEntry(*selectedPid) : std::nullopt;
    if (!entry) {
        return false;
    }
    table_.entries[*entry].pidWord = kPidWordEmpty;
    return true;
}

void PidTableEditor::DeleteAll() {
    for (PidEntry& entry : table_.entries) {
        entry.pidWord = kPidWordEmpty;
    }
}

}  // namespace q58
