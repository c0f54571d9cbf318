#pragma once

// A range of the signal history as comma-separated text that spreadsheets open as they are: one
// row per slot, local time with its offset, and empty cells where the receiver said nothing.

#include <cstdint>
#include <filesystem>
#include <string>

#include "status/signal_history.h"

namespace q58 {

// Consecutive slots of one resolution, both ends included.
struct HistoryRange {
    HistoryResolution resolution = HistoryResolution::Seconds;
    std::int64_t firstSlot = 0;
    std::int64_t lastSlot = -1;
};

// The newest `slotCount` slots of a resolution, not reaching back before the history's start;
// with completedOnly, without the slot still in progress.
HistoryRange NewestRange(const SignalHistory& history, HistoryResolution resolution,
                         std::size_t slotCount, bool completedOnly = false);

// "2026-12-13T03:12:00+01:00": the host's local time of an epoch second with its offset.
std::string FormatLocalIsoTime(std::int64_t epochSecond);

// A header line, then per slot: time of the slot's start, the receiver's MAC address, the
// average strength in percent, the average Viterbi BER, the uncorrectable errors summed, and
// whether signal and lock held for the whole slot (1 or 0). Lines end in CR LF.
std::string HistoryCsvText(const SignalHistory& history, const HistoryRange& range);

// Through the crash-safe file writing: an existing file is either kept or wholly replaced.
bool WriteHistoryCsv(const std::filesystem::path& path, const SignalHistory& history,
                     const HistoryRange& range);

}  // namespace q58
