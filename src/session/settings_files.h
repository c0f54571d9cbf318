#pragma once

// Saving the selected receiver's whole configuration to a settings file, and bringing a file's
// configuration back to the selected receiver, which may move it to the file's address: the
// console follows it there and proves every setting from the receiver's own reports.

#include <filesystem>

#include "formats/settings_record.h"
#include "formats/status_packet.h"

namespace q58 {

class ConsoleOperations;
class ConsoleState;
class ProgressReporter;

inline constexpr const char* kSettingsFileFilter = "Q58 Configuration Files (*.Q58);;All Files (*)";
inline constexpr const char* kSettingsFileExtension = "Q58";

// The receiver's reported tuning may drift this far from the restored one, bounds included.
inline constexpr int kSymbolRateTolerance = 10;  // ksym/s
inline constexpr int kFrequencyTolerance = 100;  // 100 kHz units

// Asks for the file name, then saves; cancelling ends silently. True when a file was written.
bool SaveSettings(ConsoleState& state);
// Needs a current status and the receiver's PID table; blocks the receiver's last confirmed
// changes replace what the status says. Each failure ends in its one box; success shows none.
// The file is replaced whole or not at all.
bool SaveSettingsTo(ConsoleState& state, const std::filesystem::path& path);

// Asks for the file name, then restores; cancelling ends silently. True when confirmed.
bool RestoreSettings(ConsoleOperations& console, ProgressReporter& progress);
// Sends the file's settings to the selected receiver's present address, follows the receiver to
// the file's address and status port once the PID table upload took, and compares what it
// reports. Ends in one box.
bool RestoreSettingsFrom(ConsoleOperations& console, const std::filesystem::path& path,
                         ProgressReporter& progress);

// What the receiver reports and holds matches the record: addresses, destination port, network
// code and IGMP bit exactly, tuning within its tolerances, LNB flags exactly, and the same used
// PID entries (the downloaded table may hold them in any slot).
bool ReportsRecord(const StatusPacket& status, const PidTable& downloaded,
                   const SettingsRecord& record);

}  // namespace q58
