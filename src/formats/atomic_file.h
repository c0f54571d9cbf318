#pragma once

// Whole-file reads and crash-safe whole-file writes for the console's fixed-size record files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace q58 {

// Reads at most maxBytes from the start of the file; nullopt when it does not open or a read
// fails. A short file comes back short: the caller decides what its length means. Temporary
// files a killed writer left beside it are removed first.
std::optional<std::vector<std::uint8_t>> ReadFilePrefix(const std::filesystem::path& path,
                                                        std::size_t maxBytes);

// Writes an unnamed temporary file (a named sibling where the file system cannot), syncs it,
// gives it a sibling name and renames it over the target, so a crash, a kill or a full disk
// leaves either the old file or the new one, never a short one. A kill can leave at most the
// named sibling, which the next read or write of the same file removes.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The points a write passes, in order; a writer killed right after any of them leaves the
// target whole.
enum class AtomicWriteStep { Opened, Written, Synced, Named, Renamed };
using AtomicWriteObserver = std::function<void(AtomicWriteStep)>;

// As above, telling the observer each step as it is passed (lets tests kill a writer there).
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         const AtomicWriteObserver& observer);

// Removes the siblings ".NAME.tmp.PID.N" of the target whose writing process no longer runs;
// a live writer's file is left alone. Returns how many were removed.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& path);

}  // namespace q58
