/*
 * Saves a receiver's settings to a file and restores them from one. A save takes the network and
 * RF blocks from a fresh status and reads the PID table from the receiver. It then lets loaded or
 * applied blocks override the status and writes the record. A restore parses the file, refuses an
 * address held by another receiver, and repeats RestorePasses until the table upload succeeds. It
 * then follows the receiver to the record's address, reads the table back and checks it with the
 * next status through ReportsRecord. The front ends ask for a path and show the outcome's box.
 */
#include "session/settings_files.h"

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "config/command_channel.h"
#include "config/outcome_messages.h"
#include "config/pid_table_channel.h"
#include "config/pid_table_transfer.h"
#include "devices/address_change.h"
#include "devices/host_network_utils.h"
#include "formats/atomic_file.h"
#include "formats/command_messages.h"
#include "platform/progress_reporter.h"
#include "platform/prompts.h"
#include "session/console_operations.h"
#include "session/console_state.h"
#include "session/exit_saver.h"
#include "session/satellite_configuration.h"
#include "status/receiver_status.h"

namespace q58 {
namespace {

constexpr Procedure kSave = Procedure::SettingsSave;
constexpr Procedure kRestore = Procedure::SettingsRestore;
// A restore compares the LNB flags whole.
constexpr std::uint8_t kAllLnbFlags = 0xFF;

PidTableChannel PidChannelTo(const std::string& host, std::uint16_t port,
                             const ReceiverWait& wait) {
    PidTableChannel channel;
    channel.host = host;
    channel.port = port;
    channel.wait = wait;
    return channel;
}

// Save and restore read the table without a progress step of their own.
std::optional<PidTable> ReadPidTable(PidTableChannel channel) {
    // SilentProgress absorbs the download's steps, so none of them reach the caller's bar.
    SilentProgress silent;
    if (!DownloadPidTable(channel, silent, kNoProgressStep)) {
        return std::nullopt;
    }
    // The channel is taken by value, so the table is read from this local copy after the download.
    return channel.table;
}

// The passes of a restore. A receiver applies network settings as soon as it has echoed them, and
// from then on takes RF and table commands only at its new address: sent to the old one they
// would be lost and the table could never take.
class RestorePasses {
public:
    // Commands and the new host text are built once, so every retried pass sends the same blocks.
    RestorePasses(const SettingsRecord& record, const ReceiverLink& link)
        : record_(record),
          link_(link),
          network_(BuildNetworkSettingsCommand(record.network)),
          rf_(BuildRfSettingsCommand(record.rf)),
          newHost_(FormatIpv4(record.network.receiverIp)) {}

    // Network and RF blocks, then the table; only the table's upload decides the pass.
    bool Run() {
        // The echo flag lives as long as the object. Once any pass got the network echo, later
        // passes send RF and table straight to the new address.
        if (CommandChannel(link_.host, link_.ports.network, link_.wait).send(network_)) {
            networkEchoed_ = true;
        }
        const std::string& host = networkEchoed_ ? newHost_ : link_.host;
        // The RF echo is not checked; whether the RF block took is judged later from the status.
        CommandChannel(host, link_.ports.rf, link_.wait).send(rf_);
        // One upload: the passes are what is retried.
        PidTableChannel table = PidChannelTo(host, link_.ports.pidTable, link_.wait);
        table.table = record_.pidTable;
        return table.upload();
    }

private:
    const SettingsRecord& record_;
    const ReceiverLink& link_;
    const NetworkSettingsCommand network_;
    const RfSettingsCommand rf_;
    const std::string newHost_;
    bool networkEchoed_ = false;
};

std::optional<DeviceEntry> SelectedReceiver(const ConsoleState& state) {
    const DeviceEntry* entry = state.selectedEntry();
    // A copy, so the save works from the entry as it was at the call.
    return entry ? std::optional(*entry) : std::nullopt;
}

}  // namespace

Outcome SaveReceiverSettings(const std::optional<DeviceEntry>& receiver,
                             const ReceiverStatus& status, const AppliedSettings& applied,
                             const std::filesystem::path& path, const ReceiverWait& wait) {
    // No selection and a status that is not current both end as NoFreshStatus, before anything is
    // read.
    if (!receiver || !status.IsCurrent()) {
        return MakeOutcome(kSave, OutcomeKind::NoFreshStatus);
    }
    SettingsRecord record;
    // The status fills both blocks first, so every field has a value even where nothing was
    // applied.
    record.network =
        NetworkSettingsFromStatus(status.packet(), receiver->ipAddress, receiver->statusPort);
    record.rf = RfSettingsFromStatus(status.packet());
    // The table is read from the fixed PID table port at the entry's address, not through a link's
    // ports.
    const auto table =
        ReadPidTable(PidChannelTo(FormatIpv4(receiver->ipAddress), kPidTablePort, wait));
    if (!table) {
        // An unreadable table is also reported as NoFreshStatus, and no file is written.
        return MakeOutcome(kSave, OutcomeKind::NoFreshStatus);
    }
    record.pidTable = *table;

    // A loaded file or a confirmed change outranks the status for its block. The PID table always
    // comes from the receiver.
    if (applied.defaultLoaded || applied.networkApplied) {
        record.network = applied.record.network;
    }
    if (applied.defaultLoaded || applied.rfApplied) {
        record.rf = applied.record.rf;
    }
    if (!WriteSettingsFile(record, path)) {
        return MakeOutcome(kSave, OutcomeKind::FileError, Reason::CannotWriteFile);
    }
    return MakeOutcome(kSave, OutcomeKind::Applied);
}

Outcome RestoreReceiverSettings(ReceiverLink& link, const std::filesystem::path& path,
                                const std::function<bool(const Ipv4Address&)>& heldByAnother,
                                ProgressReporter& progress) {
    // Reads at most one record's worth of bytes; ParseSettingsRecord decides whether they form a
    // record.
    const auto bytes = ReadFilePrefix(path, kSettingsRecordSize);
    if (!bytes) {
        return MakeOutcome(kRestore, OutcomeKind::FileError, Reason::CannotOpenFile);
    }
    const auto record = ParseSettingsRecord(*bytes);
    if (!record) {
        return MakeOutcome(kRestore, OutcomeKind::FileError, Reason::FileCorrupt);
    }
    // The link's current host as an address, kept so its neighbour entry can be removed at the
    // end. A host that does not parse yields a default address.
    const Ipv4Address oldAddress = ParseIpv4Text(link.host).value_or(Ipv4Address{});
    const Ipv4Address& newAddress = record->network.receiverIp;
    // Without a check function every address is accepted, unlike the network change's address
    // rule.
    if (heldByAnother && heldByAnother(newAddress)) {
        return Refusal(kRestore, Reason::AddressTaken).At(newAddress);
    }

    ProgressScope shown(progress);
    RestorePasses passes(*record, link);
    // Each failed pass is retried whole. Only the table upload decides a pass, so a pass whose
    // network or RF send went unechoed can still succeed.
    if (!RetryWithProgress([&] { return passes.Run(); }, &shown, kCommandProgressStep)) {
        return MakeOutcome(kRestore, OutcomeKind::NoEcho);
    }
    // Without a follow function, or when following fails, the restore ends NotConfirmed even
    // though the passes went through.
    if (!link.follow || !link.follow(newAddress, record->network.statusDestPort)) {
        return MakeOutcome(kRestore, OutcomeKind::NotConfirmed);
    }
    link.host = FormatIpv4(newAddress);

    // Both the read-back table and a current status are needed; either one missing ends as
    // NoFreshStatus.
    const auto downloaded = ReadPidTable(PidChannelTo(link.host, link.ports.pidTable, link.wait));
    if (!downloaded || !confirmByStatus(link.status, link.wait)) {
        return MakeOutcome(kRestore, OutcomeKind::NoFreshStatus);
    }
    shown.Advance(kConfirmedProgressStep);
    // The status and the read-back table must together show the whole record.
    if (!ReportsRecord(link.status.packet(), *downloaded, *record)) {
        return MakeOutcome(kRestore, OutcomeKind::NotConfirmed);
    }
    // Whatever pointed the old address at this receiver's MAC is stale now.
    RemoveStaticArpEntry(oldAddress);
    link.applied.Restore(*record);
    return MakeOutcome(kRestore, OutcomeKind::Applied);
}

bool SaveSettings(ConsoleState& state) {
    // With no path chosen, nothing is saved and no box is shown.
    const auto path = AskSaveFileName(kSettingsFileFilter, kSettingsFileExtension);
    return path && SaveSettingsTo(state, *path);
}

bool SaveSettingsTo(ConsoleState& state, const std::filesystem::path& path) {
    const Outcome outcome =
        SaveReceiverSettings(SelectedReceiver(state), state.receiverStatus(),
                             state.appliedSettings(), path, state.SelectedLink().wait);
    ShowOutcome(outcome);
    return outcome.applied();
}

bool RestoreSettings(ConsoleOperations& console, ProgressReporter& progress) {
    const auto path = AskOpenFileName(kSettingsFileFilter, kSettingsFileExtension);
    return path && RestoreSettingsFrom(console, *path, progress);
}

bool RestoreSettingsFrom(ConsoleOperations& console, const std::filesystem::path& path,
                         ProgressReporter& progress) {
    // The link starts at the selected receiver; its follow is set below so that the selector is
    // rebuilt too.
    ReceiverLink link = LinkToSelected(console);
    // The console's selector shows the receiver where it went.
    link.follow = [&console](const Ipv4Address& address, std::uint16_t statusPort) {
        // A failed follow returns false before the selector is rebuilt, which ends the restore as
        // NotConfirmed.
        if (!FollowSelectedReceiver(console, address, statusPort)) {
            return false;
        }
        console.RebuildDeviceSelector();
        return true;
    };
    const ConsoleState& state = console.state();
    // The check reads the console state at the moment it is asked.
    const auto heldByAnother = [&state](const Ipv4Address& address) {
        return state.IsAddressOfAnotherReceiver(address);
    };
    return RunAndShow(progress,
                      [&](ProgressReporter& shown) {
                          return RestoreReceiverSettings(link, path, heldByAnother, shown);
                      })
        .applied();
}

bool ReportsRecord(const StatusPacket& status, const PidTable& downloaded,
                   const SettingsRecord& record) {
    const RfSettings& rf = record.rf;
    // The network block must match as StatusShowsSettings judges it, and the tuning must fall
    // within tolerance with all LNB flag bits compared. The read-back table must then match the
    // record's table.
    return StatusShowsSettings(status, record.network) &&
           StatusShowsTuning(status, rf.symbolRate, rf.frequency, rf.flags, kAllLnbFlags) &&
           PidTablesMatch(record.pidTable, downloaded);
}

}  // namespace q58
