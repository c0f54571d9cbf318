#pragma once

// Whole-file reads and crash-safe whole-file writes for the console's fixed-size record files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace q58 {

// Reads at most maxBytes from the start of the file; nullopt when it does not open or a read
// fails. A short file comes back short: the caller decides what its length means.
std::optional<std::vector<std::uint8_t>> ReadFilePrefix(const std::filesystem::path& path,
                                                        std::size_t maxBytes);

// Writes a sibling temporary file, flushes and syncs it, then renames it over the target, so a
// crash, a kill or a full disk leaves either the old file or the new one, never a short one.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace q58
