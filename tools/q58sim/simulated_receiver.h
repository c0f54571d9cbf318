#pragma once

// A simulated Q58 receiver in the Qt event loop of the process that hosts it: it sends its status
// datagram to its status destination, echoes every command from the port the command came to,
// answers the PID table request with its table, applies settings after the echo and reports them
// in its next datagrams. Fault knobs make it misbehave in the ways the console must survive.

#include <QObject>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/udp_socket.h"
#include "q58sim/command_port.h"
#include "q58sim/receiver_faults.h"
#include "q58sim/receiver_state.h"
#include "q58sim/signal_model.h"

namespace q58::sim {

// How a receiver sits on its host. The default is an address on this process's loopback; the
// test bed gives each receiver a network namespace of its own.
struct ReceiverHost {
    // Runs the callable with the calling thread inside the receiver's network namespace, so
    // that the sockets it opens live there. Empty: the current namespace.
    std::function<bool(const std::function<bool()>&)> enterNamespace{};
    // The command ports listen on every address of the namespace and answer from whichever
    // address a command was sent to, as a receiver on its own segment takes a datagram sent to
    // its MAC. Off: they are bound to the own address.
    bool anyAddress = false;
    // Moves the own address on the receiver's interface when it takes a new one.
    std::function<bool(const Ipv4Address& previous, const Ipv4Address& next,
                       const Ipv4Address& mask)>
        takeAddress{};
    // Addresses outside 127.0.0.0/8, for binding and as destinations; sends there still need a
    // socket in a namespace other than the initial one.
    bool allowNonLoopback = false;
    // Status to the limited broadcast address, as a receiver given the console's manual-entry
    // settings sends it, goes out on the own segment. Only with allowNonLoopback and only from a
    // socket outside the initial namespace.
    bool broadcastStatus = false;
};

class SimulatedReceiver {
public:
    using LogSink = std::function<void(const std::string&)>;

    static constexpr std::uint32_t kDefaultStatusPeriodMs = 200;
    static constexpr std::uint32_t kMinStatusPeriodMs = 10;
    static constexpr std::uint32_t kDefaultResetPauseMs = 2000;
    // Replies waiting for their delay; more commands than this in the meantime go unanswered.
    static constexpr std::size_t kMaxPendingReplies = 64;
    static constexpr std::array<std::uint16_t, 4> kCommandPorts = {
        kNetworkSettingsPort, kRfSettingsPort, kPidTablePort, kResetPort};

    explicit SimulatedReceiver(const ReceiverState& initial = {}, ReceiverHost host = {});
    ~SimulatedReceiver();
    SimulatedReceiver(const SimulatedReceiver&) = delete;
    SimulatedReceiver& operator=(const SimulatedReceiver&) = delete;

    // Opens the sockets and starts the status. False, with a log line, when a socket fails.
    bool Start();
    void Stop();
    bool running() const { return running_; }

    const ReceiverState& state() const { return state_; }
    // Takes effect at once; a new own address moves the sockets.
    void SetState(const ReceiverState& state);
    // What a reset comes back with (the own address stays). Initially the first state.
    const ReceiverState& defaults() const { return defaults_; }
    void SetDefaults(const ReceiverState& defaults) { defaults_ = defaults; }
    ReceiverFaults& faults() { return faults_; }

    // Clamped to at least kMinStatusPeriodMs.
    void SetStatusPeriod(std::uint32_t milliseconds);
    std::uint32_t statusPeriod() const { return statusPeriodMs_; }
    void SetResetPause(std::uint32_t milliseconds) { resetPauseMs_ = milliseconds; }
    // Off: every datagram reports the set values exactly. On (the default): signal, lock, BER
    // and counters move around them.
    void SetMotion(bool moving) { moving_ = moving; }
    void SetSeed(std::uint32_t seed) { model_ = SignalModel(seed); }

    void StopStatus();
    void ResumeStatus();
    bool statusRunning() const { return statusWanted_; }
    // One datagram now, outside the period; false when it could not be sent.
    bool SendStatusNow();
    // The values the next datagram would report, before any motion.
    ReceiverState ReportedState() const;

    void SetLogSink(LogSink sink) { log_ = std::move(sink); }
    std::uint64_t statusSent() const { return statusSent_; }
    std::uint64_t commandsReceived() const { return commandsReceived_; }
    bool resetting() const { return resetting_; }

private:
    bool OpenSockets(bool withCommandPorts);
    void CloseSockets();
    bool OpenSocketsHere(bool withCommandPorts);
    bool MayBind(const Ipv4Address& address) const;
    bool MaySendTo(const Ipv4Address& destination, bool fromIsolatedSocket) const;
    bool MayBroadcastStatus() const;
    void UpdateStatusTimer();
    void OnStatusTimer();
    void OnCommand(std::uint16_t port, const CommandDatagram& datagram);
    void Answer(std::uint16_t port, const CommandDatagram& datagram,
                std::vector<std::uint8_t> reply);
    void Apply(std::uint16_t port, const std::vector<std::uint8_t>& bytes);
    void ApplyNetworkSettings(const NetworkSettings& settings);
    void ApplyRfSettings(const RfSettings& settings);
    void ApplyPidTable(PidTable table);
    void BeginReset();
    void EndReset();
    void MoveTo(const Ipv4Address& previous);
    void Retune() { tunedAt_ = std::chrono::steady_clock::now(); }
    void Log(const std::string& line) const;

    ReceiverState state_;
    ReceiverState defaults_;
    ReceiverHost host_;
    ReceiverFaults faults_;
    SignalModel model_;
    LogSink log_;
    std::uint32_t statusPeriodMs_ = kDefaultStatusPeriodMs;
    std::uint32_t resetPauseMs_ = kDefaultResetPauseMs;
    bool moving_ = true;
    bool running_ = false;
    bool statusWanted_ = true;
    bool resetting_ = false;
    std::uint64_t statusSent_ = 0;
    std::uint64_t commandsReceived_ = 0;
    std::size_t pendingReplies_ = 0;
    std::chrono::steady_clock::time_point tunedAt_ = std::chrono::steady_clock::now();

    std::array<CommandPort, kCommandPorts.size()> commandPorts_;
    CommandPort otherPort_;
    UdpSocket statusSocket_;
    bool statusSocketIsolated_ = false;
    // Said once per refused destination, not every period.
    bool refusalLogged_ = false;
    QTimer statusTimer_;
    QTimer resetTimer_;
    // Context of the delayed replies; destroyed first, so none runs on a half-destroyed object.
    std::unique_ptr<QObject> replyContext_ = std::make_unique<QObject>();
};

}  // namespace q58::sim
