#pragma once

// A receiver's complete configuration as one 158-byte record: the content of every settings
// file and of the console's last applied settings.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "formats/command_messages.h"

namespace q58 {

inline constexpr std::size_t kSettingsNetworkBlockSize = 22;
inline constexpr std::size_t kSettingsRfBlockSize = 6;
inline constexpr std::size_t kSettingsPidBlockSize = 130;
inline constexpr std::size_t kSettingsRecordSize =
    kSettingsNetworkBlockSize + kSettingsRfBlockSize + kSettingsPidBlockSize;  // 158
inline constexpr const char* kDefaultSettingsFileName = "Default.Q58";

// The three blocks mirror the command layouts, little-endian. The network options are reduced
// to the IGMP bit when the record is filled from a confirmed change; the record itself keeps
// whatever byte it was given.
struct SettingsRecord {
    NetworkSettings network;
    RfSettings rf;
    PidTable pidTable;

    friend bool operator==(const SettingsRecord&, const SettingsRecord&) = default;
};

using SettingsNetworkBlock = std::array<std::uint8_t, kSettingsNetworkBlockSize>;
using SettingsRfBlock = std::array<std::uint8_t, kSettingsRfBlockSize>;
using SettingsPidBlock = std::array<std::uint8_t, kSettingsPidBlockSize>;

SettingsNetworkBlock SerializeNetworkBlock(const NetworkSettings& network);
SettingsRfBlock SerializeRfBlock(const RfSettings& rf);
SettingsPidBlock SerializePidBlock(const PidTable& table);
NetworkSettings ParseNetworkBlock(std::span<const std::uint8_t, kSettingsNetworkBlockSize> bytes);
RfSettings ParseRfBlock(std::span<const std::uint8_t, kSettingsRfBlockSize> bytes);
PidTable ParsePidBlock(std::span<const std::uint8_t, kSettingsPidBlockSize> bytes);

std::array<std::uint8_t, kSettingsRecordSize> SerializeSettingsRecord(const SettingsRecord& record);
// Needs at least 158 bytes; more are ignored.
std::optional<SettingsRecord> ParseSettingsRecord(std::span<const std::uint8_t> bytes);

// The file is read in its three pieces; a piece that comes back short makes the whole read
// fail, and nothing of it is used.
std::optional<SettingsRecord> ReadSettingsFile(const std::filesystem::path& path);
bool WriteSettingsFile(const SettingsRecord& record, const std::filesystem::path& path);

// The configuration last confirmed or restored since start-up, with what is known of it.
struct AppliedSettings {
    SettingsRecord record;
    bool defaultLoaded = false;   // the whole record came from Default.Q58
    bool networkApplied = false;  // bytes 0..21 hold the last confirmed network settings
    bool rfApplied = false;       // bytes 22..27 hold the last confirmed RF settings
    bool pidApplied = false;      // bytes 30..157 hold the last verified PID entries

    // Each rewrites its own block only and sets its flag. The network block keeps the sent
    // values with the options reduced to the IGMP bit.
    void ApplyNetwork(const NetworkSettings& network);
    void ApplyRf(const RfSettings& rf);
    // The entries only: the header keeps what it held.
    void ApplyPidEntries(const std::array<PidEntry, kPidEntryCount>& entries);
    // A restore overwrites the whole record and leaves the flags as they are.
    void Restore(const SettingsRecord& restored) { record = restored; }
};

}  // namespace q58
