/*
 * Runs the reading commands, each in its own Session on the run's data directory, and hands every
 * result to CommandRun::Finish or Fail as a JSON object plus text. Detection and status first hold
 * the status ports through helpers that set the exit status on failure, while the PID table and
 * DVB MAC commands first pick a listed receiver. Events arrive only while a QEventLoop runs, so
 * detection spins a local loop for a fixed time and the status watch spins one until a signal.
 */
#include "ctl/read_commands.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>

#include "config/content_configuration.h"
#include "config/dvb_mac_configuration.h"
#include "ctl/ctl_output.h"
#include "devices/update_port_history.h"
#include "platform/kv_store.h"
#include "platform/progress_reporter.h"
#include "platform/signal_pipe.h"
#include "session/device_selector_text.h"

namespace q58::ctl {
namespace {

// As long as the console listens at start-up.
constexpr std::chrono::milliseconds kDetectionTime{4000};

// Snapshots the session's selected entry, its index, whether it is saved, the last stored packet
// and its uncorrectable total. The arrival time comes from the caller, which records it when the
// packet is stored.
StatusReport ReportOf(Session& session, const std::string& receivedAt) {
    const ReceiverStatus& status = session.state().receiverStatus();
    return {session.entry(), session.index(), session.selectedIsSaved(),
            status.packet(), receivedAt,      status.uncorrectableTotal()};
}

// Follows the receiver until a termination signal. The signals are taken before the status
// ports are held, so a signal that comes while the watch is starting still ends it cleanly.
class StatusWatch {
public:
    StatusWatch() {
        // The handler only sets a flag and quits. stopped_ lets Run skip the loop entirely when
        // the signal came before Run was reached.
        termination_.Install({SIGINT, SIGTERM, SIGHUP}, [this](int) {
            stopped_ = true;
            loop_.quit();
        });
    }

    int Run(CommandRun& run, Session& session) {
        ReceiverStatus& status = session.state().receiverStatus();
        const bool json = run.request().json;
        // The observer holds session and json by reference, which stay valid while Run is inside
        // the loop. It prints one line per stored packet and flushes, so a reader on a pipe gets
        // each line as it arrives.
        status.SetStoreObserver([&](const StatusPacket&, std::uint32_t) {
            const StatusReport report = ReportOf(session, NowIsoText());
            const std::string line = json ? JsonText(StatusJson(report), true) : StatusLine(report);
            std::fputs(line.c_str(), stdout);
            std::fflush(stdout);
        });
        // A signal taken during SelectListening has already set stopped_, so the watch ends
        // without waiting, and ending by signal still reports Done.
        if (!stopped_) {
            loop_.exec();
        }
        return ExitStatus(Exit::Done);
    }

private:
    QEventLoop loop_;
    bool stopped_ = false;
    SignalPipe termination_;
};

}  // namespace

int List(CommandRun& run) {
    Session session(run.DataDirectory());
    session.LoadDeviceList();
    const DeviceListFile& list = session.savedList();
    return run.Finish(Exit::Done, DeviceListJson(list), DeviceListText(list));
}

int Detect(CommandRun& run) {
    Session session(run.DataDirectory());
    const bool hadList = session.LoadDeviceList();
    int status = 0;
    // On failure the helper has already reported the problem and left the exit status in status.
    if (!HoldStatusPorts(session, run, "q58ctl detect", status)) {
        return status;
    }
    ConsoleState& state = session.state();
    // Holds the MAC of the entry selected before detection, or a default MacAddress when no list
    // loaded. It is used afterwards to select that same receiver in the new list.
    const MacAddress previouslySelected =
        hadList && state.selectedEntry() ? state.selectedEntry()->macAddress : MacAddress{};
    if (!state.detector().Start()) {
        return run.Fail(Exit::PortsHeld, kAllStatusPortsBusyText);
    }
    // The detector hears receivers through the event loop, as the console's timer lets it.
    QEventLoop loop;
    QTimer::singleShot(kDetectionTime, &loop, &QEventLoop::quit);
    loop.exec();
    // Its checks warn through the prompts; moving a receiver is 'q58ctl move', and manual entry
    // has no command line: the busy-port question is answered No.
    state.detector().Finish(false);
    state.TakeDetectorResults(true);
    state.SetSelectedIndex(SelectedIndexForMac(state.devices(), previouslySelected));

    const DeviceListFile found{state.selectedIndex(), state.devices()};
    QJsonObject json = DeviceListJson(found);
    QJsonArray busy;
    // busyPorts are those the detector could not open, and statusPorts are the ports the state
    // keeps after taking the results.
    for (const std::uint16_t port : state.detector().busyPorts()) {
        busy.append(port);
    }
    QJsonArray usable;
    for (const std::uint16_t port : state.statusPorts()) {
        usable.append(port);
    }
    json.insert("busyPorts", busy);
    json.insert("statusPorts", usable);
    std::string text = DeviceListText(found);
    for (const std::uint16_t port : state.detector().busyPorts()) {
        text += "Status port " + FormatStatusPortForList(port) + " is held by another program\n";
    }

    bool saved = false;
    if (run.request().save) {
        // An empty list is not written: it would stand for receivers that were only silent.
        if (found.devices.valid().empty()) {
            // Saving nothing is not a failure: the command still ends Done, with saved false.
            run.prompts().Error("No receiver answered; DeviceList.cfg is left as it was");
        } else if (WriteDeviceListFile(found, state.FilePath(kDeviceListFileName))) {
            saved = true;
            text += "Saved to " + state.FilePath(kDeviceListFileName).string() + "\n";
        } else {
            // Even when the write fails, the JSON still carries the detected list.
            json.insert("saved", false);
            return run.Fail(Exit::Failed,
                            "Cannot write " + state.FilePath(kDeviceListFileName).string(), json);
        }
    }
    json.insert("saved", saved);
    return run.Finish(Exit::Done, json, text);
}

int Status(CommandRun& run) {
    Session session(run.DataDirectory());
    int status = 0;
    const bool watch = run.request().watch;
    // The watch, and with it the signal handlers, is built before SelectListening holds the ports,
    // as the class comment requires.
    std::optional<StatusWatch> watching;
    if (watch) {
        watching.emplace();
    }
    if (!SelectListening(session, run, watch ? "q58ctl status --watch" : "q58ctl status", status)) {
        return status;
    }
    if (watching) {
        return watching->Run(run, session);
    }
    std::string receivedAt;
    // For a single read, the observer only records when the latest packet was stored; the report
    // reads the packet itself from the status afterwards.
    session.state().receiverStatus().SetStoreObserver(
        [&receivedAt](const StatusPacket&, std::uint32_t) { receivedAt = NowIsoText(); });
    if (!session.WaitForFreshStatus()) {
        return run.Fail(Exit::NoFreshStatus,
                        "Not receiving status from " + ReceiverText(session.entry()),
                        {{"receiver", SessionReceiverJson(session)}});
    }
    const StatusReport report = ReportOf(session, receivedAt);
    return run.Finish(Exit::Done, StatusJson(report), StatusText(report));
}

int PidsGet(CommandRun& run) {
    Session session(run.DataDirectory());
    int status = 0;
    auto listed = ChooseListedEntry(session, run, status);
    if (!listed) {
        return status;
    }
    const DeviceEntry& entry = listed->entry;
    QJsonObject& json = listed->json;
    ContentConfiguration content(session.state().appliedSettings());
    SilentProgress progress;
    // The PID table is read from the receiver at the entry's address with silent progress. When
    // that fails, the output carries only the receiver JSON, with NoAnswer.
    if (!content.Open(FormatIpv4(entry.ipAddress), progress)) {
        return run.Finish(Exit::NoAnswer, json);
    }
    const PidTable& table = content.editor().table();
    Merge(json, PidTableJson(table));
    return run.Finish(Exit::Done, json, PidTableText(table));
}

int DvbMac(CommandRun& run) {
    Session session(run.DataDirectory());
    int status = 0;
    auto listed = ChooseListedEntry(session, run, status);
    if (!listed) {
        return status;
    }
    const DeviceEntry& entry = listed->entry;
    // The settings come from the host's store for this address and MAC pair, so get needs no
    // answer from the receiver.
    const DvbMacConfiguration configuration(KvStorePath(), entry.ipAddress, entry.macAddress);
    DvbMacForm form = configuration.Load();
    QJsonObject& json = listed->json;
    if (run.request().command == Command::DvbMacSet) {
        // Only the options given change the loaded form, and the rest keep their stored values.
        // For example, --hub alone leaves mode and staticMac as they were.
        const DvbMacOptions& options = run.request().dvbMac;
        if (options.mode) {
            form.mode = DvbMacModeFromText(*options.mode);
        }
        if (options.staticMac) {
            form.staticMac = *options.staticMac;
        }
        if (options.hub) {
            const auto hub = ParseIpv4Text(*options.hub);
            if (!hub) {
                return run.Fail(Exit::Usage, "--hub: not an IPv4 address: " + *options.hub, json);
            }
            form.hubAddress = *hub;
        }
        switch (configuration.SaveAndReport(form)) {
            case DvbMacSaveResult::Saved:
                break;
            case DvbMacSaveResult::InvalidMac:
                return run.Finish(Exit::Refused, json);
            case DvbMacSaveResult::Failed:
                return run.Finish(Exit::Failed, json);
        }
        // The form is reloaded after saving, so the output shows what the store now holds rather
        // than the form as edited.
        form = configuration.Load();
    }
    Merge(json, DvbMacJson(form, entry.macAddress, entry.ipAddress));
    return run.Finish(Exit::Done, json, DvbMacText(form, entry.macAddress, entry.ipAddress));
}

}  // namespace q58::ctl
