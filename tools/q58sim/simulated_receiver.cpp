/*
 * Simulates one receiver on the receiver's own address: four command ports, a spare port and a
 * status socket, opened inside the host's namespace when the host gives one. Start opens the
 * sockets and arms a periodic status timer. Each command datagram is logged, filtered and possibly
 * altered by the counters in faults_, then answered later through a single-shot timer, and its
 * effect is applied only after the answer. New network settings can move the sockets to another
 * address, and a reset pauses status for resetPauseMs_ before restoring defaults_. Stop drops
 * every pending reply by replacing replyContext_.
 */
#include "q58sim/simulated_receiver.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "q58sim/command_decoder.h"
#include "q58sim/network_guard.h"

namespace q58::sim {
namespace {

constexpr std::size_t kLoggedBytes = 24;

// Shows at most kLoggedBytes bytes as space-separated hex; for example a 30-byte datagram gives 24
// pairs followed by " ...". The 4-byte buffer fits a space, two digits and the terminator.
std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    const std::size_t shown = std::min(bytes.size(), kLoggedBytes);
    for (std::size_t i = 0; i < shown; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += hex;
    }
    if (shown < bytes.size()) {
        text += " ...";
    }
    return text;
}

std::string Endpoint(const Ipv4Address& address, std::uint16_t port) {
    return FormatIpv4(address) + ":" + std::to_string(port);
}

// Formats one byte as two upper-case hex digits, for example 10 becomes "0x0A".
std::string Hex2(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Lists the PID of every used entry and marks the ones whose MPE flag is clear. For example,
// entries 256 with the flag and 512 without give "256, 512 (no MPE)". A table with no used entries
// gives "none".
std::string PidList(const PidTable& table) {
    std::string text;
    for (const PidEntry& entry : table.entries) {
        if (!entry.used()) {
            continue;
        }
        text += text.empty() ? "" : ", ";
        text += std::to_string(entry.pid());
        if ((entry.pidWord & kPidWordMpeFlag) == 0) {
            text += " (no MPE)";
        }
    }
    return text.empty() ? "none" : text;
}

// Runs `open` where the host wants the receiver's sockets to live.
bool InNamespace(const ReceiverHost& host, const std::function<bool()>& open) {
    // Without an enterNamespace hook the sockets open in the current namespace; either way the
    // result of `open` is passed through.
    return host.enterNamespace ? host.enterNamespace(open) : open();
}

}  // namespace

// defaults_ keeps the initial state so that EndReset can restore it. Each command port's handler
// captures its own port number, so OnCommand knows which port was hit.
SimulatedReceiver::SimulatedReceiver(const ReceiverState& initial, ReceiverHost host)
    : state_(initial), defaults_(initial), host_(std::move(host)) {
    statusTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&statusTimer_, &QTimer::timeout, [this] { OnStatusTimer(); });
    resetTimer_.setSingleShot(true);
    QObject::connect(&resetTimer_, &QTimer::timeout, [this] { EndReset(); });
    // commandPorts_[i] always pairs with kCommandPorts[i], and Answer relies on this to find the
    // port a command arrived on.
    for (std::size_t i = 0; i < commandPorts_.size(); ++i) {
        const std::uint16_t port = kCommandPorts[i];
        commandPorts_[i].SetHandler(
            [this, port](const CommandDatagram& datagram) { OnCommand(port, datagram); });
    }
}

SimulatedReceiver::~SimulatedReceiver() {
    Stop();
}

// Stop runs first, so calling Start on a running receiver also drops pending replies and timers.
// If the sockets fail to open, running_ stays false and nothing is left open.
bool SimulatedReceiver::Start() {
    Stop();
    if (!OpenSockets(true)) {
        return false;
    }
    running_ = true;
    Retune();
    UpdateStatusTimer();
    Log("started at " + FormatIpv4(state_.address()) + ", MAC " + FormatMac(state_.mac) +
        ", status to " + Endpoint(state_.network.statusDestIp, state_.network.statusDestPort) +
        " every " + std::to_string(statusPeriodMs_) + " ms");
    return true;
}

void SimulatedReceiver::Stop() {
    // Destroying the old context object cancels every queued reply lambda bound to it, which is
    // why the counter can be reset to zero here.
    replyContext_ = std::make_unique<QObject>();
    pendingReplies_ = 0;
    resetTimer_.stop();
    resetting_ = false;
    statusTimer_.stop();
    CloseSockets();
    running_ = false;
}

bool SimulatedReceiver::MayBind(const Ipv4Address& address) const {
    return IsLoopback(address) || host_.allowNonLoopback;
}

// The destination must be a single host, judged against the receiver's own address and mask.
// Loopback is always allowed, and any other address only when non-loopback is allowed and the
// sending socket sits in an isolated namespace.
bool SimulatedReceiver::MaySendTo(const Ipv4Address& destination, bool fromIsolatedSocket) const {
    if (!IsUnicastDestination(destination, state_.address(), state_.network.subnetMask)) {
        return false;
    }
    return IsLoopback(destination) || (host_.allowNonLoopback && fromIsolatedSocket);
}

// All four conditions must hold. Only the limited broadcast address qualifies, and the
// SO_BROADCAST option is set only in the same isolated case.
bool SimulatedReceiver::MayBroadcastStatus() const {
    return host_.broadcastStatus && host_.allowNonLoopback && statusSocketIsolated_ &&
           state_.network.statusDestIp == Ipv4Address{255, 255, 255, 255};
}

// With withCommandPorts false, only the status socket is reopened and the command ports keep their
// bindings. On any refusal or failure, every socket is closed, command ports included.
bool SimulatedReceiver::OpenSockets(bool withCommandPorts) {
    if (withCommandPorts) {
        CloseSockets();
    } else {
        statusSocket_.Close();
        statusSocketIsolated_ = false;
    }
    if (!MayBind(state_.address())) {
        Log("refusing to bind " + FormatIpv4(state_.address()) +
            ": outside 127.0.0.0/8 and non-loopback addresses are not allowed");
        CloseSockets();
        return false;
    }
    const bool opened = InNamespace(host_, [&] { return OpenSocketsHere(withCommandPorts); });
    if (!opened) {
        CloseSockets();
    }
    return opened;
}

// Stops at the first socket that fails; the caller then closes the ones already opened. The spare
// port binds port 0, so the system picks it; it serves the replyFromOtherPort fault.
bool SimulatedReceiver::OpenSocketsHere(bool withCommandPorts) {
    const Ipv4Address& own = state_.address();
    for (std::size_t i = 0; withCommandPorts && i < commandPorts_.size(); ++i) {
        if (!commandPorts_[i].Open(own, kCommandPorts[i], host_.anyAddress)) {
            Log("cannot open command port " + Endpoint(own, kCommandPorts[i]));
            return false;
        }
    }
    if (withCommandPorts && !otherPort_.Open(own, 0, host_.anyAddress)) {
        Log("cannot open a spare port on " + FormatIpv4(own));
        return false;
    }
    if (!statusSocket_.OpenBoundTo(FormatIpv4(own), 0)) {
        Log("cannot open the status socket on " + FormatIpv4(own));
        return false;
    }
    // Isolation is judged from the status socket's own namespace. If the namespace cannot be
    // determined, the socket counts as not isolated, which blocks non-loopback sends.
    const auto ns = NamespaceOfSocket(statusSocket_.descriptor());
    statusSocketIsolated_ = ns && IsOutsideInitialNamespace(*ns);
    if (host_.broadcastStatus && statusSocketIsolated_) {
        const int on = 1;
        if (::setsockopt(statusSocket_.descriptor(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) !=
            0) {
            Log("cannot allow broadcast status on " + FormatIpv4(own));
            return false;
        }
    }
    return true;
}

void SimulatedReceiver::CloseSockets() {
    for (CommandPort& port : commandPorts_) {
        port.Close();
    }
    otherPort_.Close();
    statusSocket_.Close();
    statusSocketIsolated_ = false;
}

// Sockets are reopened only when the receiver address changed; other fields take effect on the
// next status datagram or command.
void SimulatedReceiver::SetState(const ReceiverState& state) {
    const Ipv4Address previous = state_.address();
    state_ = state;
    if (previous != state_.address()) {
        MoveTo(previous);
    }
}

// Does nothing until Start has succeeded. A failed takeAddress is only logged, and the sockets are
// reopened anyway.
void SimulatedReceiver::MoveTo(const Ipv4Address& previous) {
    if (!running_) {
        return;
    }
    if (host_.takeAddress &&
        !host_.takeAddress(previous, state_.address(), state_.network.subnetMask)) {
        Log("could not put " + FormatIpv4(state_.address()) + " on the interface");
    }
    // Ports on every address stay open: closing them would lose what is queued on them.
    if (OpenSockets(!host_.anyAddress)) {
        Log("moved from " + FormatIpv4(previous) + " to " + FormatIpv4(state_.address()));
    } else {
        Log("lost the network at " + FormatIpv4(state_.address()));
    }
}

void SimulatedReceiver::SetStatusPeriod(std::uint32_t milliseconds) {
    // Clamped from below, so a period of 0 becomes kMinStatusPeriodMs.
    statusPeriodMs_ = std::max(milliseconds, kMinStatusPeriodMs);
    UpdateStatusTimer();
}

void SimulatedReceiver::StopStatus() {
    statusWanted_ = false;
    UpdateStatusTimer();
}

void SimulatedReceiver::ResumeStatus() {
    statusWanted_ = true;
    UpdateStatusTimer();
}

void SimulatedReceiver::UpdateStatusTimer() {
    if (running_ && statusWanted_ && !resetting_) {
        // start() restarts a running timer, so a new period takes effect at once.
        statusTimer_.start(static_cast<int>(statusPeriodMs_));
    } else {
        statusTimer_.stop();
    }
}

// Faults alter only this copy, never state_. The 16-bit casts wrap; for example frequency 65530
// plus an offset of 10 reports 4.
ReceiverState SimulatedReceiver::ReportedState() const {
    ReceiverState report = state_;
    if (faults_.reportedNetCode) {
        report.network.code = *faults_.reportedNetCode;
    }
    if (faults_.reportedGateway) {
        report.network.defaultGateway = *faults_.reportedGateway;
    }
    if (faults_.flipIgmpReport) {
        report.network.options ^= kNetIgmpFilter;
    }
    report.rf.symbolRate =
        static_cast<std::uint16_t>(report.rf.symbolRate + faults_.symbolRateOffset);
    report.rf.frequency = static_cast<std::uint16_t>(report.rf.frequency + faults_.frequencyOffset);
    return report;
}

void SimulatedReceiver::OnStatusTimer() {
    SendStatusNow();
}

// Returns false when the status socket is closed, the destination port is 0, the destination is
// not allowed, or sending fails. A refusal is logged once, until a later send is allowed again.
bool SimulatedReceiver::SendStatusNow() {
    if (!statusSocket_.isOpen()) {
        return false;
    }
    const Ipv4Address& destination = state_.network.statusDestIp;
    if (state_.network.statusDestPort == 0) {
        return false;
    }
    if (!MayBroadcastStatus() && !MaySendTo(destination, statusSocketIsolated_)) {
        if (!refusalLogged_) {
            Log("not sending status to " + FormatIpv4(destination) +
                ": only single hosts in 127.0.0.0/8, or in a test namespace when allowed");
            refusalLogged_ = true;
        }
        return false;
    }
    refusalLogged_ = false;
    ReceiverState report = ReportedState();
    if (moving_) {
        // Time since tuning is clamped to 32 bits of milliseconds before the model moves the
        // reported values.
        const auto sinceTune = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - tunedAt_);
        model_.Move(report, static_cast<std::uint32_t>(
                                std::min<std::int64_t>(sinceTune.count(), 0xFFFFFFFF)));
    }
    const StatusDatagram full = BuildStatusDatagram(report);
    std::vector<std::uint8_t> datagram(full.begin(), full.end());
    // Zero-pads or truncates the datagram to statusLength, so a fault can send short or long
    // status datagrams.
    datagram.resize(faults_.statusLength, 0);
    if (!statusSocket_.SendTo(FormatIpv4(destination), state_.network.statusDestPort, datagram)) {
        return false;
    }
    ++statusSent_;
    return true;
}

void SimulatedReceiver::OnCommand(std::uint16_t port, const CommandDatagram& datagram) {
    ++commandsReceived_;
    Log("command on port " + std::to_string(port) + " to " + FormatIpv4(datagram.destination) +
        " from " + Endpoint(datagram.source, datagram.sourcePort) + ", " +
        std::to_string(datagram.bytes.size()) + " bytes: " + HexBytes(datagram.bytes));
    if (resetting_) {
        Log("restarting after a reset: not answered");
        return;
    }
    // Only an address assignment may come to an address that is not the receiver's own yet.
    if (datagram.destination != state_.address() && port != kNetworkSettingsPort) {
        Log("not for this receiver's address: ignored");
        return;
    }
    // A swallowed command gets no reply. If applySwallowed is set, it is applied at once, without
    // the reply delay.
    if (faults_.swallowReplies > 0) {
        --faults_.swallowReplies;
        Log("reply swallowed (" + std::to_string(faults_.swallowReplies) + " more to swallow)");
        if (faults_.applySwallowed) {
            Apply(port, datagram.bytes);
        }
        return;
    }
    // By default a reply echoes the command. A PID table request is answered with the table image
    // instead.
    std::vector<std::uint8_t> reply = datagram.bytes;
    if (port == kPidTablePort && IsPidTableRequest(datagram.bytes)) {
        const PidTableImage image = BuildPidTableImage(state_.pidTable);
        reply.assign(image.begin(), image.end());
    }
    if (faults_.corruptReplies > 0 && !reply.empty()) {
        --faults_.corruptReplies;
        // The offset is clamped to the last byte; for example corruptOffset 100 on an 8-byte reply
        // flips byte 7.
        reply[std::min(faults_.corruptOffset, reply.size() - 1)] ^= 0xFF;
        Log("reply corrupted");
    }
    if (faults_.shortReplies > 0 && !reply.empty()) {
        --faults_.shortReplies;
        reply.pop_back();
        Log("reply one byte short");
    }
    if (faults_.longReplies > 0) {
        --faults_.longReplies;
        reply.push_back(0);
        Log("reply one byte long");
    }
    // This cap is checked after the fault counters above have been consumed, so a reply dropped
    // here still uses them up.
    if (pendingReplies_ >= kMaxPendingReplies) {
        Log("too many replies waiting: not answered");
        return;
    }
    ++pendingReplies_;
    // Never from inside the socket's notification: applying may move the sockets.
    QTimer::singleShot(std::chrono::milliseconds(faults_.replyDelayMs), replyContext_.get(),
                       [this, port, datagram, reply = std::move(reply)]() mutable {
                           --pendingReplies_;
                           Answer(port, datagram, std::move(reply));
                       });
}

// The command is applied whether the reply was refused, failed or sent. Because this happens after
// sending, a reply to new network settings still leaves from the old address.
void SimulatedReceiver::Answer(std::uint16_t port, const CommandDatagram& datagram,
                               std::vector<std::uint8_t> reply) {
    const auto index = static_cast<std::size_t>(
        std::find(kCommandPorts.begin(), kCommandPorts.end(), port) - kCommandPorts.begin());
    CommandPort& from = faults_.replyFromOtherPort ? otherPort_ : commandPorts_[index];
    if (!MaySendTo(datagram.source, from.isolated())) {
        Log("not answering " + FormatIpv4(datagram.source) + ": destination not allowed");
    } else if (!from.SendFrom(datagram.destination, datagram.source, datagram.sourcePort, reply)) {
        Log("reply to " + Endpoint(datagram.source, datagram.sourcePort) + " failed");
    } else if (faults_.replyFromOtherPort) {
        Log("replied from port " + std::to_string(from.localPort()));
    }
    Apply(port, datagram.bytes);
}

// Each port decodes only its own command type. Bytes that decode to nothing fall through to the
// "echoed only" log and change no state.
void SimulatedReceiver::Apply(std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
    switch (port) {
        case kNetworkSettingsPort:
            if (const auto settings = DecodeNetworkSettings(bytes)) {
                ApplyNetworkSettings(*settings);
                return;
            }
            break;
        case kRfSettingsPort:
            if (const auto settings = DecodeRfSettings(bytes)) {
                ApplyRfSettings(*settings);
                return;
            }
            break;
        case kPidTablePort:
            if (IsPidTableRequest(bytes)) {
                Log("sent the PID table");
                return;
            }
            if (const auto table = DecodePidTableUpload(bytes)) {
                ApplyPidTable(*table);
                return;
            }
            break;
        case kResetPort:
            if (IsResetCommand(bytes)) {
                BeginReset();
                return;
            }
            break;
        default:
            break;
    }
    Log("not a command for port " + std::to_string(port) + ": echoed only");
}

// Replaces the whole network block. The sockets move only if the receiver address itself changed.
void SimulatedReceiver::ApplyNetworkSettings(const NetworkSettings& settings) {
    if (faults_.ignoreNetworkSettings) {
        Log("network settings ignored");
        return;
    }
    const Ipv4Address previous = state_.address();
    state_.network = settings;
    Log("applied network settings: address " + FormatIpv4(settings.receiverIp) + ", status to " +
        Endpoint(settings.statusDestIp, settings.statusDestPort) + ", mask " +
        FormatIpv4(settings.subnetMask) + ", gateway " + FormatIpv4(settings.defaultGateway) +
        ", destination UDP port " + std::to_string(settings.destUdpPort) + ", code " +
        std::to_string(settings.code) + ", options " + Hex2(settings.options));
    if (previous != state_.address()) {
        MoveTo(previous);
    }
}

void SimulatedReceiver::ApplyRfSettings(const RfSettings& settings) {
    if (faults_.ignoreRfSettings) {
        Log("RF settings ignored");
        return;
    }
    state_.rf = settings;
    Retune();
    // Frequency is shown in tenths of MHz; for example 12345 prints as "1234.5 MHz".
    Log("applied RF settings: symbol rate " + std::to_string(settings.symbolRate) +
        " ksym/s, frequency " + std::to_string(settings.frequency / 10) + "." +
        std::to_string(settings.frequency % 10) + " MHz, LNB flags " + Hex2(settings.flags));
}

void SimulatedReceiver::ApplyPidTable(PidTable table) {
    if (faults_.ignorePidUpload) {
        Log("PID table ignored");
        return;
    }
    // Clears the MPE flag on the first used entry only; later entries keep theirs.
    if (faults_.stripMpeFlag) {
        const auto used = std::find_if(table.entries.begin(), table.entries.end(),
                                       [](const PidEntry& entry) { return entry.used(); });
        if (used != table.entries.end()) {
            used->pidWord &= static_cast<std::uint16_t>(~kPidWordMpeFlag);
        }
    }
    state_.pidTable = table;
    Log("applied PID table: " + PidList(table));
}

// While resetting_ is set, status stops and every command is left unanswered until the single-shot
// reset timer fires.
void SimulatedReceiver::BeginReset() {
    resetting_ = true;
    UpdateStatusTimer();
    resetTimer_.start(static_cast<int>(resetPauseMs_));
    Log("reset: status pauses for " + std::to_string(resetPauseMs_) + " ms");
}

// Restores the defaults but keeps the current address, so the sockets need no move after a reset.
void SimulatedReceiver::EndReset() {
    const Ipv4Address own = state_.address();
    state_ = defaults_;
    state_.address() = own;
    resetting_ = false;
    Retune();
    UpdateStatusTimer();
    Log("back from the reset with the default settings");
}

// Without a log_ callback, logging does nothing.
void SimulatedReceiver::Log(const std::string& line) const {
    if (log_) {
        log_(line);
    }
}

}  // namespace q58::sim
