#include "ctl/change_commands.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "config/command_channel.h"
#include "config/content_configuration.h"
#include "config/pid_table_transfer.h"
#include "ctl/ctl_output.h"
#include "ctl/procedure_trace.h"
#include "ctl/receiver_choice.h"
#include "devices/device_detector.h"
#include "devices/host_network_utils.h"
#include "devices/update_port_history.h"
#include "formats/atomic_file.h"
#include "formats/number_text.h"
#include "formats/settings_record.h"
#include "session/network_configuration.h"
#include "session/receiver_reset.h"
#include "session/satellite_configuration.h"
#include "session/settings_files.h"

namespace q58::ctl {
namespace {

// The save procedure's text for a file it could not write; any other failure after a fresh
// status is the table download's.
constexpr const char* kSaveFileFailedText = "Error Saving Data to File";

std::optional<long long> ParseInteger(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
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
    return given.value_or(FormatNumberField(shown));
}

}  // namespace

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
    for (AddressOption& address : addresses) {
        if (address.text && !(address.value = ParseIpv4Text(*address.text))) {
            return run.Fail(Outcome::Usage,
                            std::string(address.name) + ": not an IPv4 address: " + *address.text);
        }
    }
    std::optional<std::uint16_t> statusPort;
    if (options.statusPort && !(statusPort = ParsePort(*options.statusPort))) {
        return run.Fail(Outcome::Usage, "--status-port: not a port number: " + *options.statusPort);
    }
    if (!HoldStatusPorts(session, run, "q58ctl set-network", status)) {
        return status;
    }
    // The console's start-up probe, before the receiver's own port is bound: the probe would
    // find that one held by ourselves.
    if (!session.ProbeStatusPorts()) {
        return run.Fail(Outcome::PortsHeld, kAllStatusPortsBusyText);
    }
    QJsonObject json;
    if (!session.Select(*index)) {
        return run.Finish(Outcome::PortsHeld, {{"receiver", SessionReceiverJson(session)}});
    }
    ConsoleState& state = session.state();
    const Ipv4Address previous = session.entry().ipAddress;
    json.insert("previousIp", QString::fromStdString(FormatIpv4(previous)));

    // The dialog opens from the fresh status, else from the last confirmed settings; its
    // defaults stand for nothing the receiver said and are not sent unseen.
    const bool allGiven = options.ip && options.mask && options.gateway && options.statusDest &&
                          options.statusPort && options.destPort && options.igmp;
    const AppliedSettings& applied = state.appliedSettings;
    if (!allGiven && !session.WaitForFreshStatus() &&
        !(applied.defaultLoaded || applied.networkApplied)) {
        json.insert("receiver", SessionReceiverJson(session));
        return run.Fail(Outcome::NoFreshStatus,
                        NotReceivingText(session, "give every option to send without it"), json);
    }
    NetworkFields fields = NetworkFieldsOnOpening(state);
    if (addresses[0].value) {
        fields.receiverIp = addresses[0].value;
    }
    fields.subnetMask = addresses[1].value.value_or(fields.subnetMask);
    fields.defaultGateway = addresses[2].value.value_or(fields.defaultGateway);
    fields.statusDestIp = addresses[3].value.value_or(fields.statusDestIp);
    fields.igmpFilter = options.igmp.value_or(fields.igmpFilter);
    const auto usable = std::span(state.statusPorts).first(state.statusPortCount);
    if (statusPort) {
        const auto found = std::find(usable.begin(), usable.end(), *statusPort);
        if (found == usable.end()) {
            std::string ports;
            for (const std::uint16_t port : usable) {
                ports += (ports.empty() ? "" : ", ") + FormatStatusPortForChoice(port);
            }
            json.insert("receiver", SessionReceiverJson(session));
            return run.Fail(Outcome::Refused,
                            "Status Destination Port must be one of the status ports no other "
                            "program holds: " +
                                ports,
                            json);
        }
        fields.statusPortIndex = static_cast<std::size_t>(found - usable.begin());
    }
    if (options.destPort) {
        const auto port = ParseInteger(*options.destPort);
        if (!port) {
            json.insert("receiver", SessionReceiverJson(session));
            ShowWarning(IntegerRangeText(kMinDestUdpPort, kMaxDestUdpPort));
            return run.Finish(Outcome::Refused, json);
        }
        // Out of range stays out of range for the procedure's own check.
        fields.destUdpPort = static_cast<int>(std::clamp<long long>(
            *port, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    if (fields.statusPortIndex && *fields.statusPortIndex < usable.size()) {
        json.insert("sent", NetworkSettingsJson(NetworkSettingsFromFields(
                                fields, usable[*fields.statusPortIndex])));
    }

    ProgressTrace progress;
    FollowingConsole console(session.console());
    NetworkConfiguration change(console);
    const bool confirmed = change.Send(fields, progress);
    json.insert("receiver", SessionReceiverJson(session));
    // The list keeps the receiver's new address, confirmed or not: it may have moved.
    if (console.followed()) {
        session.SaveFiles();
    }
    if (confirmed) {
        return run.Finish(Outcome::Done, json);
    }
    if (!progress.opened()) {
        return run.Finish(Outcome::Refused, json);
    }
    return run.Finish(console.followed() ? Outcome::NotConfirmed : Outcome::NoAnswer, json);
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
    const AppliedSettings& applied = state.appliedSettings;
    if (!allGiven && !(applied.defaultLoaded || applied.rfApplied) &&
        !session.WaitForFreshStatus()) {
        return run.Fail(Outcome::NoFreshStatus,
                        NotReceivingText(session, "give every option to send without it"), json);
    }
    const SatelliteValues shown = SatelliteValuesOnOpening(state);
    const auto values = ReadSatelliteFields({FieldText(options.symbolRate, shown.symbolRateMsps),
                                             FieldText(options.frequency, shown.frequencyMhz),
                                             options.lnbPower.value_or(shown.lnbPower),
                                             options.horizontal.value_or(shown.horizontal),
                                             options.highBand.value_or(shown.highBand)});
    if (!values) {
        return run.Finish(Outcome::Refused, json);
    }
    json.insert("sent", RfSettingsJson(RfSettingsFromValues(*values)));

    ProgressTrace progress;
    const std::uint32_t heardBefore = state.receiverStatus.receivedAt();
    SatelliteConfiguration change(state);
    if (change.Send(*values, progress)) {
        session.SaveFiles();
        return run.Finish(Outcome::Done, json);
    }
    // The tries stop at the echo, and only an echo is followed by a status being stored.
    const bool echoed = state.receiverStatus.receivedAt() != heardBefore ||
                        progress.steps().size() != static_cast<std::size_t>(kExchangeAttempts);
    return run.Finish(echoed ? Outcome::NotConfirmed : Outcome::NoAnswer, json);
}

int PidsSet(CommandRun& run) {
    Session session(run.DataDirectory());
    int status = 0;
    const auto index = ChooseListed(session, run, status);
    if (!index) {
        return status;
    }
    const DeviceEntry entry = session.savedList().devices.entries[*index];
    QJsonObject json{{"receiver", ReceiverJson(entry, *index, *index == session.index())}};
    const PidOptions& options = run.request().pids;
    // Each text as the PID field takes it, before anything is sent. A table built from empty is
    // judged whole: duplicates and a seventeenth PID are known before the download.
    const bool fromEmpty = options.clear || !options.pids.empty();
    AppliedSettings scratch;
    ContentConfiguration emptyTable(scratch);
    for (const auto* texts : {&options.remove, &options.add, &options.pids}) {
        for (const std::string& text : *texts) {
            const bool intoEmptyTable = fromEmpty && texts != &options.remove;
            ContentConfiguration single(scratch);
            ContentConfiguration& check = intoEmptyTable ? emptyTable : single;
            if (check.Add(text, std::nullopt) != PidEditResult::Added) {
                return run.Finish(Outcome::Refused, json);
            }
        }
    }
    ContentConfiguration content(session.state().appliedSettings);
    SilentProgress quiet;
    if (!content.Open(FormatIpv4(entry.ipAddress), quiet)) {
        return run.Finish(Outcome::NoAnswer, json);
    }
    PidTableEditor& editor = content.editor();
    if (options.clear || !options.pids.empty()) {
        editor.DeleteAll();
    }
    for (const std::string& text : options.remove) {
        const auto pid = ParsePidField(text);
        if (!editor.Delete(pid)) {
            return run.Fail(Outcome::Refused,
                            "PID " + std::to_string(*pid) + " is not in the table", json);
        }
    }
    for (const auto* texts : {&options.add, &options.pids}) {
        for (const std::string& text : *texts) {
            if (content.Add(text, std::nullopt) != PidEditResult::Added) {
                return run.Finish(Outcome::Refused, json);
            }
        }
    }
    ProgressTrace progress;
    const PidSendOutcome sent =
        SendPidTable(content.channel(), editor.table(), progress, session.state().appliedSettings);
    Merge(json, PidTableJson(editor.table()));
    switch (sent) {
        case PidSendOutcome::Verified:
            ShowSuccess(kPidUploadSuccessText);
            return run.Finish(Outcome::Done, json, PidTableText(editor.table()));
        case PidSendOutcome::UploadFailed:
            ShowError(kPidUploadErrorText);
            return run.Finish(Outcome::NoAnswer, json);
        case PidSendOutcome::VerifyDownloadFailed:
        case PidSendOutcome::Mismatch:
            break;
    }
    ShowError(kPidUploadErrorText);
    return run.Finish(Outcome::NotConfirmed, json);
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
    if (std::filesystem::exists(path) && !run.request().yes) {
        return run.Fail(Outcome::Refused, path.string() + " already exists; --yes replaces it",
                        json);
    }
    const bool fresh = session.WaitForFreshStatus();
    if (SaveSettingsTo(session.state(), path)) {
        return run.Finish(Outcome::Done, json, "Saved to " + path.string() + "\n");
    }
    if (!fresh) {
        return run.Finish(Outcome::NoFreshStatus, json);
    }
    const auto& shown = run.prompts().shown();
    const bool fileFailed = !shown.empty() && shown.back().text == kSaveFileFailedText;
    return run.Finish(fileFailed ? Outcome::Failed : Outcome::NoAnswer, json);
}

int Load(CommandRun& run) {
    Session session(run.DataDirectory());
    int status = 0;
    if (!SelectListening(session, run, "q58ctl load", status)) {
        return status;
    }
    const std::filesystem::path path = run.request().file;
    QJsonObject json{{"file", QString::fromStdString(path.string())}};
    ProgressTrace progress;
    FollowingConsole console(session.console());
    const bool confirmed = RestoreSettingsFrom(console, path, progress);
    json.insert("receiver", SessionReceiverJson(session));
    if (console.followed()) {
        session.SaveFiles();
    }
    if (confirmed) {
        return run.Finish(Outcome::Done, json);
    }
    if (!progress.opened()) {
        // A file that reads whole was refused for its address; else the file failed.
        const auto bytes = ReadFilePrefix(path, kSettingsRecordSize);
        const bool readable = bytes && ParseSettingsRecord(*bytes);
        return run.Finish(readable ? Outcome::Refused : Outcome::Failed, json);
    }
    return run.Finish(console.followed() ? Outcome::NotConfirmed : Outcome::NoAnswer, json);
}

int Reset(CommandRun& run) {
    Session session(run.DataDirectory());
    int status = 0;
    if (!SelectListening(session, run, "q58ctl reset", status)) {
        return status;
    }
    const QJsonObject json{{"receiver", SessionReceiverJson(session)}};
    ProgressTrace progress;
    if (ResetReceiver(session.state(), progress)) {
        return run.Finish(Outcome::Done, json);
    }
    // The tries advance in steps of kResetAttemptStep; only an echo leads to the other steps.
    const auto& steps = progress.steps();
    const bool echoed = std::any_of(steps.begin(), steps.end(),
                                    [](int step) { return step % kResetAttemptStep != 0; });
    return run.Finish(echoed ? Outcome::NotConfirmed : Outcome::NoAnswer, json);
}

namespace {

// The address change dialog's part, answered from the command line.
class MoveDialogs final : public DetectorDialogs {
public:
    explicit MoveDialogs(const Ipv4Address& address) : address_(address) {}

    bool AskNewAddress(DeviceDetector& detector, const MacAddress& mac,
                       const Ipv4Address&) override {
        accepted_ = detector.AcceptAddress(address_, mac);
        return accepted_;
    }
    bool AskManualDevice(DeviceDetector&) override { return false; }

    bool accepted() const { return accepted_; }

private:
    Ipv4Address address_;
    bool accepted_ = false;
};

}  // namespace

int Move(CommandRun& run) {
    const auto mac = ParseMacArgument(run.request().mac);
    if (!mac) {
        return run.Fail(Outcome::Usage,
                        "MAC must read like 02-51-58-00-00-01, not '" + run.request().mac + "'");
    }
    const auto address = ParseIpv4Text(run.request().newIp);
    if (!address) {
        return run.Fail(Outcome::Usage, "IP: not an IPv4 address: " + run.request().newIp);
    }
    Session session(run.DataDirectory());
    session.LoadDeviceList();
    ConsoleState& state = session.state();
    const auto index = state.devices.FindByMac(*mac);
    if (!index) {
        return run.Fail(Outcome::Usage, "No receiver " + FormatMac(*mac) + " in the device list");
    }
    int status = 0;
    if (!HoldStatusPorts(session, run, "q58ctl move", status)) {
        return status;
    }
    const Ipv4Address previous = state.devices.entries[*index].ipAddress;
    DeviceDetector& detector = state.detector;
    detector.devices() = state.devices;
    HostAddressList hosts;
    ReadHostAddresses(hosts);
    detector.SetHostAddresses(hosts);
    MoveDialogs dialogs(*address);
    detector.SetDialogs(&dialogs);
    const std::size_t shownBefore = run.prompts().shown().size();
    detector.ChangeDeviceAddress(*mac, previous, *index);
    detector.SetDialogs(nullptr);

    QJsonObject json{{"previousIp", QString::fromStdString(FormatIpv4(previous))}};
    if (!dialogs.accepted()) {
        json.insert("receiver", ReceiverJson(state.devices.entries[*index], *index,
                                             *index == state.selectedIndex));
        return run.Finish(Outcome::Refused, json);
    }
    // Without a neighbour entry for it the flow ends before the entry changes, after its box.
    if (detector.devices().entries[*index].ipAddress == previous) {
        json.insert("receiver", ReceiverJson(state.devices.entries[*index], *index,
                                             *index == state.selectedIndex));
        return run.Finish(Outcome::Failed, json);
    }
    // The list takes the new address at once, whatever the receiver does.
    state.devices = detector.devices();
    session.SaveFiles();
    const DeviceEntry& moved = state.devices.entries[*index];
    json.insert("receiver", ReceiverJson(moved, *index, *index == state.selectedIndex));
    if (run.prompts().shown().size() != shownBefore) {
        return run.Finish(Outcome::NoAnswer, json);
    }
    return run.Finish(Outcome::Done, json, "Moved " + ReceiverText(moved) + "\n");
}

}  // namespace q58::ctl
