/*
 * Turns a stretch of the signal history into spreadsheet text and writes it to a file. NewestRange
 * chooses slot numbers from the history's newest and oldest slots. HistoryCsvText walks that range
 * one slot at a time, taking each slot from the history (a gap where nothing is held), and
 * AppendRow writes it as one line under the header. WriteHistoryCsv hands the finished text to the
 * atomic file writer.
 */
#include "status/history_csv.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <span>

#include "formats/atomic_file.h"

namespace q58 {
namespace {

constexpr const char* kHeader =
    "Time,MAC Address,Strength (%),Viterbi BER,Uncorrectable Errors,Signal,Lock\r\n";

// Locale-free: the console runs under the user's locale, whose decimal comma would split a
// cell in two.
void AppendNumber(std::string& out, double value, std::chars_format format, int precision) {
    char text[32];
    // Fixed with precision 1 gives strength as "87.5"; scientific with precision 2 gives BER as
    // "1.23e-04". If the conversion fails, the cell stays empty rather than holding part of a
    // number.
    const auto result = std::to_chars(text, text + sizeof text, value, format, precision);
    if (result.ec == std::errc{}) {
        out.append(text, result.ptr);
    }
}

void AppendFlag(std::string& out, bool held) {
    out += held ? '1' : '0';
}

void AppendRow(std::string& out, std::int64_t epochSecond, const std::string& macText,
               const HistorySlot& slot) {
    out += FormatLocalIsoTime(epochSecond);
    out += ',';
    out += macText;
    out += ',';
    if (const auto strength = slot.strengthAverage()) {
        AppendNumber(out, *strength, std::chars_format::fixed, 1);
    }
    out += ',';
    if (const auto ber = slot.berAverage()) {
        AppendNumber(out, *ber, std::chars_format::scientific, 2);
    }
    out += ',';
    // Without an RF report the last three cells stay empty: the comma before this branch and the
    // two here keep the line at the header's seven columns.
    if (slot.hasRf()) {
        out += std::to_string(slot.uncorrectable);
        out += ',';
        // A 1 only when every RF datagram of the slot had the bit set.
        AppendFlag(out, !slot.lostSignal());
        out += ',';
        AppendFlag(out, !slot.lostLock());
    } else {
        out += ",,";
    }
    out += "\r\n";
}

}  // namespace

HistoryRange NewestRange(const SignalHistory& history, HistoryResolution resolution,
                         std::size_t slotCount, bool completedOnly) {
    HistoryRange range{resolution, 0, -1};
    if (!history.started() || slotCount == 0) {
        return range;
    }
    // The newest slot may still take datagrams, so completedOnly stops one slot earlier.
    range.lastSlot = history.newestSlot(resolution) - (completedOnly ? 1 : 0);
    // For example, lastSlot 1000 with slotCount 60 starts at 941, unless the history began later.
    // The default range of 0 to -1 makes the row loop run no times.
    range.firstSlot = std::max(range.lastSlot - static_cast<std::int64_t>(slotCount) + 1,
                               history.oldestSlot(resolution));
    return range;
}

std::string FormatLocalIsoTime(std::int64_t epochSecond) {
    const auto time = static_cast<std::time_t>(epochSecond);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) {
        return {};
    }
    // tm_gmtoff is in seconds east of UTC: 3600 becomes "+01:00" and -16200 becomes "-04:30".
    const int offsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    const int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offsetMinutes < 0 ? '-' : '+', (offset / 60) % 100,
                  offset % 60);
    return text;
}

std::string HistoryCsvText(const SignalHistory& history, const HistoryRange& range) {
    std::string out = kHeader;
    if (!history.started()) {
        return out;
    }
    const std::string macText = FormatMac(history.mac());
    const std::int64_t slotSeconds = InfoOf(range.resolution).slotSeconds;
    // A slot number times its length gives its first epoch second, e.g. minute slot 29000000
    // starts at 1740000000.
    for (std::int64_t slot = range.firstSlot; slot <= range.lastSlot; ++slot) {
        AppendRow(out, slot * slotSeconds, macText, history.At(range.resolution, slot));
    }
    return out;
}

bool WriteHistoryCsv(const std::filesystem::path& path, const SignalHistory& history,
                     const HistoryRange& range) {
    const std::string text = HistoryCsvText(history, range);
    return WriteFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace q58
