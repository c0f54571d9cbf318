/*
 * Runs the q58ctl commands that change a receiver: its network and RF settings, its PID table,
 * saving, loading and resetting its settings, and moving it to a new address. Each command opens a
 * Session on the data directory and picks a receiver through the shared choosers, which set the
 * exit status when they refuse. It checks the command-line values as the console's dialog would,
 * runs the dialog's procedure with a silent progress and reports the outcome with a JSON record.
 * Where the console followed a new address, tuning was applied or an entry moved, the session's
 * files are saved.
 */
#include "ctl/change_commands.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "config/command_channel.h"
#include "config/content_configuration.h"
#include "config/outcome_messages.h"
#include "config/pid_table_transfer.h"
#include "ctl/ctl_output.h"
#include "ctl/receiver_choice.h"
#include "devices/device_detector.h"
#include "devices/host_network_utils.h"
#include "devices/update_port_history.h"
#include "formats/atomic_file.h"
#include "formats/number_text.h"
#include "formats/settings_record.h"
#include "session/console_operations.h"
#include "session/network_configuration.h"
#include "session/receiver_reset.h"
#include "session/satellite_configuration.h"
#include "session/settings_files.h"

namespace q58::ctl {
namespace {

// The Destination UDP Port as the dialog's integer field reads it: text that is no integer,
// and any integer beyond the field, reads as out of range for the procedure's own check.
int DestPortField(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return 0;
    }
    // Empty text, a plus sign, trailing characters or a number beyond long long all read 0; "-5"
    // reads 0 and any value above kMaxDestUdpPort reads kMaxDestUdpPort + 1, so such text still
    // reaches the procedure's own range check.
    return static_cast<int>(std::clamp<long long>(value, 0, kMaxDestUdpPort + 1));
}

// Decimal, or hexadecimal after 0x as the console shows status ports.
std::optional<std::uint16_t> ParsePort(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // "0x1F90" and "8080" both read 8080; "0x" alone leaves empty text, and zero, a sign or
    // anything above 65535 such as "70000" is refused.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value == 0 ||
        value > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::string NotReceivingText(const Session& session, const char* what) {
    return "Not receiving status from " + ReceiverText(session.entry()) + "; " + what;
}

// The dialogs' number fields are text, read and range-checked by the procedure itself.
std::string FieldText(const std::optional<std::string>& given, float shown) {
    // Given text goes to the procedure unchecked; without it, the value the dialog shows,
    // formatted as its field would show it.
    return given.value_or(FormatNumberField(shown));
}

}  // namespace

// The selected receiver's link, noting whether the procedure had the console follow the
// receiver: from then on the device list holds its new address, confirmed or not.
struct FollowedLink {
    explicit FollowedLink(Session& session) : link(LinkToSelected(session.console())) {
        // The follow callback records the console's answer, so the command knows afterwards
        // whether the device list changed and the files need saving. It captures this, so the
        // object must stay where it was built while the link is in use.
        link.follow = [this, &session](const Ipv4Address& address, std::uint16_t statusPort) {
            followed = FollowSelectedReceiver(session.console(), address, statusPort);
            return followed;
        };
    }

    ReceiverLink link;
    bool followed = false;
};

int SetNetwork(CommandRun& run) {
    Session session(run.DataDirectory());
    int status = 0;
    const auto index = ChooseListed(session, run, status);
    if (!index) {
        return status;
    }
    const NetworkOptions& options = run.request().network;
    struct AddressOption {
        const std::optional<std::string>& text;
        const char* name;
        std::optional<Ipv4Address> value;
    };
    AddressOption addresses[] = {{options.ip, "--ip", {}},
                                 {options.mask, "--mask", {}},
                                 {options.gateway, "--gateway", {}},
                                 {options.statusDest, "--status-dest", {}}};
    // Every given address is parsed before anything else; the first bad one ends the command with
    // a usage exit, before any port is held.
    for (AddressOption& address : addresses) {
        if (address.text && !(address.value = ParseIpv4Text(*address.text))) {
            return run.Fail(Exit::Usage,
                            std::string(address.name) + ": not an IPv4 address: " + *address.text);
        }
    }
    std::optional<std::uint16_t> statusPort;
    if (options.statusPort && !(statusPort = ParsePort(*options.statusPort))) {
        return run.Fail(Exit::Usage, "--status-port: not a port number: " + *options.statusPort);
    }
    if (!HoldStatusPorts(session, run, "q58ctl set-network", status)) {
        return status;
    }
    // The console's start-up probe, before the receiver's own port is bound: the probe would
    // find that one held by ourselves.
    if (!session.ProbeStatusPorts()) {
        return run.Fail(Exit::PortsHeld, kAllStatusPortsBusyText);
    }
    if (!session.Select(*index)) {
        return run.Finish(Exit::PortsHeld, {{"receiver", SessionReceiverJson(session)}});
    }
    ConsoleState& state = session.state();
    const DeviceEntry current = session.entry();
    QJsonObject json{{"receiver", SessionReceiverJson(session)},
                     {"previousIp", QString::fromStdString(FormatIpv4(current.ipAddress))}};

    // The dialog opens from the fresh status, else from the last confirmed settings; its
    // defaults stand for nothing the receiver said and are not sent unseen.
    const bool allGiven = options.ip && options.mask && options.gateway && options.statusDest &&
                          options.statusPort && options.destPort && options.igmp;
    const AppliedSettings& applied = state.appliedSettings();
    // With every option given nothing unseen is sent, so the short-circuit skips the wait.
    // Otherwise the fresh status is waited for first; settings loaded as default or applied before
    // suffice only when none arrives.
    if (!allGiven && !session.WaitForFreshStatus() &&
        !(applied.defaultLoaded || applied.networkApplied)) {
        return run.Fail(Exit::NoFreshStatus,
                        NotReceivingText(session, "give every option to send without it"), json);
    }
    NetworkFields fields = NetworkFieldsOnOpening(state);
    // Each given option replaces the dialog's opening value; the others keep what the dialog would
    // have shown.
    if (addresses[0].value) {
        fields.receiverIp = addresses[0].value;
    }
    fields.subnetMask = addresses[1].value.value_or(fields.subnetMask);
    fields.defaultGateway = addresses[2].value.value_or(fields.defaultGateway);
    fields.statusDestIp = addresses[3].value.value_or(fields.statusDestIp);
    fields.igmpFilter = options.igmp.value_or(fields.igmpFilter);
    if (options.destPort) {
        // Text that is no port still goes in, as 0 or one past the maximum, for the procedure to
        // refuse.
        fields.destUdpPort = DestPortField(*options.destPort);
    }
    // The dialog offers only the usable ports; another cannot be chosen there.
    const NetworkTarget target{
        current.macAddress, current.ipAddress, state.statusPorts(),
        [&state](const Ipv4Address& address) { return state.IsAddressAvailable(address); }};
    if (statusPort) {
        const auto& usable = target.statusPorts;
        // The port's position among the usable ports becomes the dialog's choice: with usable
        // ports 5000, 5001 and 5002, --status-port 5001 gives index 1.
        const auto found = std::find(usable.begin(), usable.end(), *statusPort);
        if (found == usable.end()) {
            std::string ports;
            for (const std::uint16_t port : usable) {
                // The refusal lists every usable port comma-separated, each written as the
                // dialog's choice writes it.
                ports += (ports.empty() ? "" : ", ") + FormatStatusPortForChoice(port);
            }
            return run.Fail(Exit::Refused,
                            "Status Destination Port must be one of the status ports no other "
                            "program holds: " +
                                ports,
                            json);
        }
        fields.statusPortIndex = static_cast<std::size_t>(found - usable.begin());
    }
    // The settings to be sent are recorded only when a port index is set and lies within the
    // usable ports; otherwise the record has no "sent".
    if (fields.statusPortIndex && *fields.statusPortIndex < target.statusPorts.size()) {
        json.insert("sent", NetworkSettingsJson(NetworkSettingsFromFields(
                                fields, target.statusPorts[*fields.statusPortIndex])));
    }

    SilentProgress progress;
    FollowedLink followed(session);
    const Outcome outcome = ChangeNetworkSettings(followed.link, target, fields, progress);
    // Taken again after the change, since the selected entry may now hold the address the console
    // followed.
    json.insert("receiver", SessionReceiverJson(session));
    if (followed.followed) {
        session.SaveFiles();
    }
    return run.Report(outcome, json);
}

int SetRf(CommandRun& run) {
    Session session(run.DataDirectory());
    int status = 0;
    if (!SelectListening(session, run, "q58ctl set-rf", status)) {
        return status;
    }
    ConsoleState& state = session.state();
    const RfOptions& options = run.request().rf;
    QJsonObject json{{"receiver", SessionReceiverJson(session)}};
    // The dialog opens from the last confirmed settings, else from the fresh status; its
    // defaults stand for nothing the receiver said and are not sent unseen.
    const bool allGiven = options.symbolRate && options.frequency && options.lnbPower &&
                          options.horizontal && options.highBand;
    const AppliedSettings& applied = state.appliedSettings();
    // Here the last confirmed or default settings come first, so the wait for a fresh status
    // happens only without them, and a full set of options skips it.
    if (!allGiven && !(applied.defaultLoaded || applied.rfApplied) &&
        !session.WaitForFreshStatus()) {
        return run.Fail(Exit::NoFreshStatus,
                        NotReceivingText(session, "give every option to send without it"), json);
    }
    const SatelliteValues shown = SatelliteValuesOnOpening(state);
    // Options not given take the dialog's opening values; the check returns either the values to
    // send or the refusal the dialog would show, reported as the outcome with no "sent".
    const auto checked = CheckSatelliteFields({FieldText(options.symbolRate, shown.symbolRateMsps),
                                               FieldText(options.frequency, shown.frequencyMhz),
                                               options.lnbPower.value_or(shown.lnbPower),
                                               options.horizontal.value_or(shown.horizontal),
                                               options.highBand.value_or(shown.highBand)});
    if (const auto* refusal = std::get_if<Outcome>(&checked)) {
        return run.Report(*refusal, json);
    }
    const SatelliteValues& values = std::get<SatelliteValues>(checked);
    json.insert("sent", RfSettingsJson(RfSettingsFromValues(values)));
    SilentProgress progress;
    ReceiverLink link = LinkToSelected(session.console());
    const Outcome outcome = ChangeTuning(link, values, progress);
    // A refused or failed change leaves the files as they were.
    if (outcome.applied()) {
        session.SaveFiles();
    }
    return run.Report(outcome, json);
}

int PidsSet(CommandRun& run) {
    Session session(run.DataDirectory());
    int status = 0;
    auto listed = ChooseListedEntry(session, run, status);
    if (!listed) {
        return status;
    }
    const DeviceEntry& entry = listed->entry;
    QJsonObject& json = listed->json;
    const PidOptions& options = run.request().pids;
    // Each text as the PID field takes it, before anything is sent. A table built from empty is
    // judged whole: duplicates and a seventeenth PID are known before the download.
    const bool fromEmpty = options.clear || !options.pids.empty();
    // The checks build their tables on a scratch record, not on the session's applied settings.
    AppliedSettings scratch;
    ContentConfiguration emptyTable(scratch);
    // Each removal is checked alone. With --clear or --pids, additions and --pids texts go into
    // one shared empty table, so duplicates among them are refused here; otherwise each addition
    // is checked alone and a clash with the receiver's table shows only after the download.
    for (const auto* texts : {&options.remove, &options.add, &options.pids}) {
        for (const std::string& text : *texts) {
            const bool intoEmptyTable = fromEmpty && texts != &options.remove;
            ContentConfiguration single(scratch);
            ContentConfiguration& check = intoEmptyTable ? emptyTable : single;
            if (check.Add(text, std::nullopt) != PidEditResult::Added) {
                return run.Finish(Exit::Refused, json);
            }
        }
    }
    ContentConfiguration content(session.state().appliedSettings());
    SilentProgress quiet;
    // Downloads the receiver's table; without an answer the command ends with nothing sent.
    if (!content.Open(FormatIpv4(entry.ipAddress), quiet)) {
        return run.Finish(Exit::NoAnswer, json);
    }
    PidTableEditor& editor = content.editor();
    // Edits run in the order clear, removals, additions, then --pids, under the same condition
    // that made fromEmpty choose a shared empty table.
    if (options.clear || !options.pids.empty()) {
        editor.DeleteAll();
    }
    for (const std::string& text : options.remove) {
        const auto pid = ParsePidField(text);
        // The first PID not in the downloaded table refuses the whole command before anything is
        // sent.
        if (!editor.Delete(pid)) {
            return run.Fail(Exit::Refused, "PID " + std::to_string(*pid) + " is not in the table",
                            json);
        }
    }
    for (const auto* texts : {&options.add, &options.pids}) {
        for (const std::string& text : *texts) {
            if (content.Add(text, std::nullopt) != PidEditResult::Added) {
                return run.Finish(Exit::Refused, json);
            }
        }
    }
    // Sent only once every edit succeeded; the record and the text show the edited table whatever
    // the outcome.
    const Outcome outcome = content.Send(quiet);
    Merge(json, PidTableJson(editor.table()));
    return run.Report(outcome, json, PidTableText(editor.table()));
}

int Save(CommandRun& run) {
    Session session(run.DataDirectory());
    int status = 0;
    if (!SelectListening(session, run, "q58ctl save", status)) {
        return status;
    }
    const std::filesystem::path path =
        WithDefaultExtension(run.request().file, kSettingsFileExtension);
    QJsonObject json{{"receiver", SessionReceiverJson(session)},
                     {"file", QString::fromStdString(path.string())}};
    // The existence check is on the path with the default extension applied, the file that would
    // be written; only --yes replaces it.
    if (std::filesystem::exists(path) && !run.request().yes) {
        return run.Fail(Exit::Refused, path.string() + " already exists; --yes replaces it", json);
    }
    // The console has been listening all along; q58ctl waits for the status it would have.
    session.WaitForFreshStatus();
    const ConsoleState& state = session.state();
    // The wait's result is not checked: the save goes ahead from whatever status the state holds.
    const Outcome outcome = SaveReceiverSettings(session.entry(), state.receiverStatus(),
                                                 state.appliedSettings(), path);
    return run.Report(outcome, json, "Saved to " + path.string() + "\n");
}

int Load(CommandRun& run) {
    Session session(run.DataDirectory());
    int status = 0;
    if (!SelectListening(session, run, "q58ctl load", status)) {
        return status;
    }
    const std::filesystem::path path = run.request().file;
    ConsoleState& state = session.state();
    SilentProgress progress;
    FollowedLink followed(session);
    const Outcome outcome = RestoreReceiverSettings(
        followed.link, path,
        [&state](const Ipv4Address& address) { return state.IsAddressOfAnotherReceiver(address); },
        progress);
    if (followed.followed) {
        session.SaveFiles();
    }
    return run.Report(outcome, {{"receiver", SessionReceiverJson(session)},
                                {"file", QString::fromStdString(path.string())}});
}

int Reset(CommandRun& run) {
    Session session(run.DataDirectory());
    int status = 0;
    if (!SelectListening(session, run, "q58ctl reset", status)) {
        return status;
    }
    SilentProgress progress;
    ReceiverLink link = LinkToSelected(session.console());
    return run.Report(ResetReceiver(link, progress), {{"receiver", SessionReceiverJson(session)}});
}

namespace {

// The address change dialog's part, answered from the command line; the outcome of the change
// that follows is kept for the exit status.
class MoveDialogs final : public DetectorDialogs {
public:
    explicit MoveDialogs(const Ipv4Address& address) : address_(address) {}

    bool AskNewAddress(DeviceDetector& detector, const MacAddress& mac,
                       const Ipv4Address&) override {
        // Answers the address prompt with the command's address instead of asking; the detector's
        // own acceptance decides, and its answer is kept for the exit status.
        accepted_ = detector.AcceptAddress(address_, mac);
        return accepted_;
    }
    // The command line offers no manual entry, so that prompt is declined.
    bool AskManualDevice(DeviceDetector&) override { return false; }
    // A later report replaces an earlier one; only the last is kept.
    void Report(const Outcome& outcome) override { outcome_ = outcome; }

    bool accepted() const { return accepted_; }
    const std::optional<Outcome>& outcome() const { return outcome_; }

private:
    Ipv4Address address_;
    bool accepted_ = false;
    std::optional<Outcome> outcome_;
};

}  // namespace

int Move(CommandRun& run) {
    const auto mac = ParseMacArgument(run.request().mac);
    if (!mac) {
        return run.Fail(Exit::Usage,
                        "MAC must read like 02-51-58-00-00-01, not '" + run.request().mac + "'");
    }
    const auto address = ParseIpv4Text(run.request().newIp);
    if (!address) {
        return run.Fail(Exit::Usage, "IP: not an IPv4 address: " + run.request().newIp);
    }
    Session session(run.DataDirectory());
    session.LoadDeviceList();
    ConsoleState& state = session.state();
    // The receiver is found in the device list by MAC, not through the selection the other
    // commands use.
    const auto index = state.devices().FindByMac(*mac);
    if (!index) {
        return run.Fail(Exit::Usage, "No receiver " + FormatMac(*mac) + " in the device list");
    }
    int status = 0;
    if (!HoldStatusPorts(session, run, "q58ctl move", status)) {
        return status;
    }
    const Ipv4Address previous = state.devices().entries[*index].ipAddress;
    DeviceDetector& detector = state.detector();
    // The detector works on a copy of the state's list with the host's current addresses; the
    // state takes the detector's list back only once a change outcome was reported.
    detector.devices() = state.devices();
    HostAddressList hosts;
    ReadHostAddresses(hosts);
    detector.SetHostAddresses(hosts);
    MoveDialogs dialogs(*address);
    // The dialogs are set only around the change, so no later detector call reaches this object
    // after it is gone.
    detector.SetDialogs(&dialogs);
    detector.ChangeDeviceAddress(*mac, previous, *index);
    detector.SetDialogs(nullptr);

    QJsonObject json{{"previousIp", QString::fromStdString(FormatIpv4(previous))}};
    const auto receiverJson = [&] {
        return ReceiverJson(state.devices().entries[*index], *index,
                            *index == state.selectedIndex());
    };
    if (!dialogs.accepted()) {
        // The state's list was not replaced, so the record shows the entry as it was.
        json.insert("receiver", receiverJson());
        return run.Finish(Exit::Refused, json);
    }
    // Without a neighbour entry for the address the flow ends after its box, before it starts.
    if (!dialogs.outcome()) {
        json.insert("receiver", receiverJson());
        return run.Finish(Exit::Failed, json);
    }
    // The list takes the new address at once, whatever the receiver does.
    state.SetDevices(detector.devices());
    session.SaveFiles();
    json.insert("receiver", receiverJson());
    // The text names the entry as the list now holds it.
    return run.Report(*dialogs.outcome(), json,
                      "Moved " + ReceiverText(state.devices().entries[*index]) + "\n");
}

}  // namespace q58::ctl
