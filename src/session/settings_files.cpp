#include "session/settings_files.h"

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "config/command_channel.h"
#include "config/pid_table_channel.h"
#include "config/pid_table_transfer.h"
#include "devices/host_network_utils.h"
#include "formats/atomic_file.h"
#include "formats/command_messages.h"
#include "platform/progress_reporter.h"
#include "platform/prompts.h"
#include "session/console_operations.h"
#include "session/console_state.h"
#include "session/exit_saver.h"

namespace q58 {
namespace {

constexpr const char* kNoCurrentSettingsText =
    "Unable to retrieve current settings from Q58\n\nSettings not saved";
constexpr const char* kSaveFailedText = "Error Saving Data to File";
constexpr const char* kCannotOpenText = "Unable to open settings file";
constexpr const char* kCorruptText = "Settings File Corrupt";
constexpr const char* kRestoreFailedText = "Unable to restore settings";
constexpr const char* kRestoredText = "Settings restored successfully";
constexpr int kRestorePassStep = 20;
constexpr int kRestoreConfirmStep = 20;

std::string AddressTakenText(const Ipv4Address& address) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Unable to restore settings to Q58\nThe IP address you wish to restore "
                  "(%d.%d.%d.%d) is already in use on the network",
                  address[0], address[1], address[2], address[3]);
    return text;
}

// Save and restore read the table without a progress step of their own.
std::optional<PidTable> ReadPidTable(const std::string& host) {
    PidTableChannel channel;
    channel.host = host;
    SilentProgress silent;
    if (!DownloadPidTable(channel, silent, 0)) {
        return std::nullopt;
    }
    return channel.table;
}

// One upload: the restore's passes are what is retried.
bool UploadPidTableOnce(const std::string& host, const PidTable& table) {
    PidTableChannel channel;
    channel.host = host;
    channel.table = table;
    return channel.upload();
}

bool Within(int reported, int expected, int tolerance) {
    return reported >= expected - tolerance && reported <= expected + tolerance;
}

bool SendCommand(const std::string& host, std::uint16_t port, std::span<const std::uint8_t> data) {
    CommandChannel channel;
    channel.host = host;
    channel.port = port;
    channel.data = data;
    return channel.send();
}

// The passes of a restore. A receiver applies network settings as soon as it has echoed them, and
// from then on takes RF and table commands only at its new address: sent to the old one they
// would be lost and the table could never take.
class RestorePasses {
public:
    RestorePasses(const SettingsRecord& record, std::string oldHost)
        : record_(record),
          network_(BuildNetworkSettingsCommand(record.network)),
          rf_(BuildRfSettingsCommand(record.rf)),
          oldHost_(std::move(oldHost)),
          newHost_(FormatIpv4(record.network.receiverIp)) {}

    // Network and RF blocks, then the table; only the table's upload decides the pass.
    bool Run() {
        if (SendCommand(oldHost_, kNetworkSettingsPort, network_)) {
            networkEchoed_ = true;
        }
        const std::string& host = networkEchoed_ ? newHost_ : oldHost_;
        SendCommand(host, kRfSettingsPort, rf_);
        return UploadPidTableOnce(host, record_.pidTable);
    }

private:
    const SettingsRecord& record_;
    const NetworkSettingsCommand network_;
    const RfSettingsCommand rf_;
    const std::string oldHost_;
    const std::string newHost_;
    bool networkEchoed_ = false;
};

// Closes the progress window on every way out of a procedure.
class ProgressShown {
public:
    explicit ProgressShown(ProgressReporter& progress) : progress_(progress) { progress_.Open(); }
    ~ProgressShown() { progress_.Close(); }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

    void Set(int percent) {
        percent_ = percent;
        progress_.SetProgress(percent);
    }
    void Advance(int step) { Set(percent_ + step); }

private:
    ProgressReporter& progress_;
    int percent_ = 0;
};

}  // namespace

bool SaveSettings(ConsoleState& state) {
    const auto path = AskSaveFileName(kSettingsFileFilter, kSettingsFileExtension);
    return path && SaveSettingsTo(state, *path);
}

bool SaveSettingsTo(ConsoleState& state, const std::filesystem::path& path) {
    const DeviceEntry* entry = state.selectedEntry();
    if (entry == nullptr || !state.receiverStatus.IsCurrent()) {
        ShowError(kNoCurrentSettingsText);
        return false;
    }
    const StatusPacket& status = state.receiverStatus.packet();
    SettingsRecord record;
    record.network = NetworkSettingsFromStatus(status, entry->ipAddress, entry->statusPort);
    record.rf = RfSettingsFromStatus(status);
    const auto table = ReadPidTable(FormatIpv4(entry->ipAddress));
    if (!table) {
        ShowError(kNoCurrentSettingsText);
        return false;
    }
    record.pidTable = *table;

    const AppliedSettings& applied = state.appliedSettings;
    if (applied.defaultLoaded || applied.networkApplied) {
        record.network = applied.record.network;
    }
    if (applied.defaultLoaded || applied.rfApplied) {
        record.rf = applied.record.rf;
    }
    if (!WriteSettingsFile(record, path)) {
        ShowError(kSaveFailedText);
        return false;
    }
    return true;
}

bool RestoreSettings(ConsoleOperations& console, ProgressReporter& progress) {
    const auto path = AskOpenFileName(kSettingsFileFilter, kSettingsFileExtension);
    return path && RestoreSettingsFrom(console, *path, progress);
}

bool RestoreSettingsFrom(ConsoleOperations& console, const std::filesystem::path& path,
                         ProgressReporter& progress) {
    const auto bytes = ReadFilePrefix(path, kSettingsRecordSize);
    if (!bytes) {
        ShowError(kCannotOpenText);
        return false;
    }
    const auto record = ParseSettingsRecord(*bytes);
    if (!record) {
        ShowError(kCorruptText);
        return false;
    }
    ConsoleState& state = console.state();
    const DeviceEntry* entry = state.selectedEntry();
    const Ipv4Address oldAddress = entry ? entry->ipAddress : Ipv4Address{};
    const Ipv4Address& newAddress = record->network.receiverIp;
    if (state.IsAddressOfAnotherReceiver(newAddress)) {
        ShowError(AddressTakenText(newAddress));
        return false;
    }

    ProgressShown shown(progress);
    RestorePasses passes(*record, entry ? FormatIpv4(oldAddress) : std::string());
    const bool uploaded = RetryExchange(
        kExchangeAttempts, [&] { return passes.Run(); },
        [&](int) { shown.Advance(kRestorePassStep); });
    if (!uploaded || !FollowSelectedReceiver(console, newAddress, record->network.statusDestPort)) {
        ShowError(kRestoreFailedText);
        return false;
    }
    console.RebuildDeviceSelector();

    const auto downloaded = ReadPidTable(FormatIpv4(newAddress));
    if (!downloaded || !confirmByStatus(state.receiverStatus)) {
        ShowError(kRestoreFailedText);
        return false;
    }
    shown.Advance(kRestoreConfirmStep);
    if (!ReportsRecord(state.receiverStatus.packet(), *downloaded, *record)) {
        ShowError(kRestoreFailedText);
        return false;
    }
    // Whatever pointed the old address at this receiver's MAC is stale now.
    RemoveStaticArpEntry(oldAddress);
    state.appliedSettings.Restore(*record);
    ShowSuccess(kRestoredText);
    return true;
}

bool ReportsRecord(const StatusPacket& status, const PidTable& downloaded,
                   const SettingsRecord& record) {
    const NetworkSettings& network = record.network;
    const RfSettings& rf = record.rf;
    return status.statusDestIp() == network.statusDestIp &&
           status.subnetMask() == network.subnetMask &&
           status.defaultGateway() == network.defaultGateway &&
           status.destUdpPort() == network.destUdpPort && status.netCode() == network.code &&
           (status.netFlags() & kNetIgmpFilter) == (network.options & kNetIgmpFilter) &&
           Within(status.symbolRate(), rf.symbolRate, kSymbolRateTolerance) &&
           Within(status.frequency(), rf.frequency, kFrequencyTolerance) &&
           status.lnbFlags() == rf.flags && PidTablesMatch(record.pidTable, downloaded);
}

}  // namespace q58
