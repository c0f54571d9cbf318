#pragma once

// The busy-port memory of ports.cfg: default status ports that another program held in a recent
// detection run, kept out of the usable ports until they have been free for five runs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "formats/device_list.h"

namespace q58 {

inline constexpr std::size_t kPortHistorySize = 64;
inline constexpr std::uint32_t kPortForgetAge = 5;
inline constexpr const char* kPortHistoryFileName = "ports.cfg";

struct PortHistory {
    std::uint32_t count = 0;
    std::array<std::uint16_t, kDefaultStatusPortCount> ports{};
    std::array<std::uint32_t, kDefaultStatusPortCount> ages{};

    friend bool operator==(const PortHistory&, const PortHistory&) = default;
};

std::array<std::uint8_t, kPortHistorySize> SerializePortHistory(const PortHistory& history);
// Needs 64 bytes (more are ignored) and a count of at most 10.
std::optional<PortHistory> ParsePortHistory(std::span<const std::uint8_t> bytes);

// A missing, short or malformed file reads as an empty history.
PortHistory ReadPortHistoryFile(const std::filesystem::path& path = kPortHistoryFileName);
bool WritePortHistoryFile(const PortHistory& history,
                          const std::filesystem::path& path = kPortHistoryFileName);

struct PortHistoryMerge {
    PortHistory history;  // what to write back
    // True when this run found all ten default ports busy; nothing is to be written then.
    bool allPortsBusy = false;
};

// The history rule of one detection run: forget ports busy again, age the rest, start with this
// run's busy ports, and carry survivors over only while everything fits in ten slots. Survivors
// that are carried over are appended to `busy`, so they stay out of this run's usable ports.
PortHistoryMerge MergePortHistory(const PortHistory& old, std::vector<std::uint16_t>& busy);

}  // namespace q58
