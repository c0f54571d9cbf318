#pragma once

// Saving a receiver's whole configuration to a settings file, and bringing a file's
// configuration back to a receiver, which may move it to the file's address: whoever runs it
// follows the receiver there, and every setting is proven from the receiver's own reports. Each
// is a headless procedure that returns its outcome, with the console's run of it beside it.

#include <filesystem>
#include <functional>
#include <optional>

#include "config/outcome.h"
#include "config/receiver_link.h"
#include "formats/device_list.h"
#include "formats/settings_record.h"
#include "formats/status_packet.h"

namespace q58 {

class ConsoleOperations;
class ConsoleState;
class ProgressReporter;
class ReceiverStatus;

inline constexpr const char* kSettingsFileFilter = "Q58 Configuration Files (*.Q58);;All Files (*)";
inline constexpr const char* kSettingsFileExtension = "Q58";

// Needs a current status of the receiver and its PID table, read from it at its address; the
// network and RF blocks of the receiver's last confirmed changes replace what the status says.
// The file is replaced whole or not at all. Applied, NoFreshStatus (no receiver, no current
// status, or no table) or FileError.
Outcome SaveReceiverSettings(const std::optional<DeviceEntry>& receiver,
                             const ReceiverStatus& status, const AppliedSettings& applied,
                             const std::filesystem::path& path, const ReceiverWait& wait = {});

// Sends the file's settings to link.host, has link.follow take the receiver to the file's address
// and status port once the PID table upload took, and compares what it reports and holds.
// heldByAnother tells whether another listed receiver has an address (a refusal then, before
// anything is sent). Applied: the old address's neighbour entry is gone and link.applied holds
// the file's record.
Outcome RestoreReceiverSettings(ReceiverLink& link, const std::filesystem::path& path,
                                const std::function<bool(const Ipv4Address&)>& heldByAnother,
                                ProgressReporter& progress);

// The console's "Save": asks for the file name, then saves the selected receiver; cancelling
// ends silently. True when a file was written.
bool SaveSettings(ConsoleState& state);
// Each failure ends in its one box; success shows none.
bool SaveSettingsTo(ConsoleState& state, const std::filesystem::path& path);

// The console's "Load": asks for the file name, then restores; cancelling ends silently. True
// when confirmed.
bool RestoreSettings(ConsoleOperations& console, ProgressReporter& progress);
// To the selected receiver, the console's selector following it; ends in one box.
bool RestoreSettingsFrom(ConsoleOperations& console, const std::filesystem::path& path,
                         ProgressReporter& progress);

// What the receiver reports and holds matches the record: addresses, destination port, network
// code and IGMP bit exactly, tuning within its tolerances, LNB flags exactly, and the same used
// PID entries (the downloaded table may hold them in any slot).
bool ReportsRecord(const StatusPacket& status, const PidTable& downloaded,
                   const SettingsRecord& record);

}  // namespace q58
