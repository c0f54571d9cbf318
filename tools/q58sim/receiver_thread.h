#pragma once

// A simulated receiver served by an event loop on a thread of its own. The console's exchanges
// block the thread that runs them (a command waits for its echo, a confirmation for two status
// datagrams), as they block the UI thread; a receiver in that same loop could not answer.
//
// The receiver sends only where SimulatedReceiver lets it (loopback, or inside a namespace the
// host made), and only while this object lives.

#include <QObject>
#include <QThread>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "q58sim/receiver_faults.h"
#include "q58sim/receiver_state.h"
#include "q58sim/simulated_receiver.h"

namespace q58::sim {

class ReceiverThread {
public:
    using Setup = std::function<void(SimulatedReceiver&)>;

    // Makes the receiver on its thread with its signal holding still (every datagram reports
    // the set values exactly), lets `setup` change it there, and starts it.
    explicit ReceiverThread(const ReceiverState& state, const Setup& setup = {},
                            ReceiverHost host = {});
    // On a host of its own making, e.g. answering on every address.
    ReceiverThread(const ReceiverState& state, ReceiverHost host);
    // Status goes to 127.0.0.1 at statusPort.
    ReceiverThread(ReceiverState state, std::uint16_t statusPort);
    // The receiver goes first, on its thread, where its timers and sockets were made; then the
    // thread ends.
    ~ReceiverThread();
    ReceiverThread(const ReceiverThread&) = delete;
    ReceiverThread& operator=(const ReceiverThread&) = delete;

    // False when its sockets did not open.
    bool started() const { return started_; }
    // Where it is now: a network change may have moved it.
    std::string host();

    // Runs f with the receiver on its thread and waits for it.
    void With(const Setup& f);
    // Replaces the receiver's faults with the defaults as changed by `change`.
    void SetFaults(const std::function<void(ReceiverFaults&)>& change = nullptr);
    // Changes the receiver's state as `change` says.
    void ChangeState(const std::function<void(ReceiverState&)>& change);
    ReceiverState state();
    std::uint64_t commandsReceived();

private:
    void Run(const std::function<void()>& f);

    QThread thread_;
    // Lives on the thread; calls queued to it run there.
    QObject context_;
    std::unique_ptr<SimulatedReceiver> receiver_;
    bool started_ = false;
};

}  // namespace q58::sim
