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
#include "formats/field_list.h"

namespace q58 {

inline constexpr std::size_t kSettingsNetworkBlockSize = kNetworkSettingsSize;
inline constexpr std::size_t kSettingsRfBlockSize = kRfSettingsSize;
inline constexpr std::size_t kSettingsPidBlockSize = kPidTableImageSize;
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

// The blocks in file order, each in the layout of its command.
// clang-format off
inline constexpr auto kSettingsRecordLayout =
    layout::Describe<SettingsRecord, kSettingsRecordSize>(
        layout::Block(0, &SettingsRecord::network, kNetworkSettingsLayout),
        layout::Block(22, &SettingsRecord::rf, kRfSettingsLayout),
        layout::Block(28, &SettingsRecord::pidTable, kPidTableLayout));
static_assert(kSettingsRecordLayout.CoversEachByteOnce());
// clang-format on

using SettingsNetworkBlock = std::array<std::uint8_t, kSettingsNetworkBlockSize>;
// The network block as the record holds it.
SettingsNetworkBlock SerializeNetworkBlock(const NetworkSettings& network);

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
