#pragma once

// A simulated receiver with an event loop of its own. The console's exchanges block the thread
// that runs them, as they block the UI thread; a receiver in that same loop could not answer.
// Header only: the support library does not link the simulator, the tests that use this do.

#include <QObject>
#include <QThread>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "formats/address_text.h"
#include "q58sim/simulated_receiver.h"

namespace q58::test {

class ReceiverThread {
public:
    // `setup` runs on the receiver's thread before it starts.
    explicit ReceiverThread(const sim::ReceiverState& state,
                            const std::function<void(sim::SimulatedReceiver&)>& setup = {},
                            sim::ReceiverHost host = {}) {
        thread_.start();
        context_.moveToThread(&thread_);
        Run([&] {
            receiver_ = std::make_unique<sim::SimulatedReceiver>(state, std::move(host));
            receiver_->SetMotion(false);
            if (setup) {
                setup(*receiver_);
            }
            started_ = receiver_->Start();
        });
    }
    // On a host of its own making, e.g. answering on every address.
    ReceiverThread(const sim::ReceiverState& state, sim::ReceiverHost host)
        : ReceiverThread(state, {}, std::move(host)) {}
    // Status goes to 127.0.0.1 at statusPort.
    ReceiverThread(sim::ReceiverState state, std::uint16_t statusPort)
        : ReceiverThread(ReportingTo(std::move(state), statusPort)) {}
    ~ReceiverThread() {
        Run([&] { receiver_.reset(); });
        thread_.quit();
        thread_.wait();
    }
    ReceiverThread(const ReceiverThread&) = delete;
    ReceiverThread& operator=(const ReceiverThread&) = delete;

    bool started() const { return started_; }
    // Where it is now: a network change may have moved it.
    std::string host() { return FormatIpv4(state().address()); }

    // Runs f on the receiver's thread and waits for it.
    void Run(const std::function<void()>& f) {
        QMetaObject::invokeMethod(&context_, f, Qt::BlockingQueuedConnection);
    }
    void With(const std::function<void(sim::SimulatedReceiver&)>& f) {
        Run([&] { f(*receiver_); });
    }
    // Replaces the receiver's faults with the defaults as changed by `change`.
    void SetFaults(const std::function<void(sim::ReceiverFaults&)>& change = nullptr) {
        sim::ReceiverFaults faults;
        if (change) {
            change(faults);
        }
        Run([&] { receiver_->faults() = faults; });
    }
    sim::ReceiverState state() {
        sim::ReceiverState state;
        Run([&] { state = receiver_->state(); });
        return state;
    }
    std::uint64_t commandsReceived() {
        std::uint64_t count = 0;
        Run([&] { count = receiver_->commandsReceived(); });
        return count;
    }

    // Changes the receiver's state as `change` says.
    void ChangeState(const std::function<void(sim::ReceiverState&)>& change) {
        Run([&] {
            sim::ReceiverState state = receiver_->state();
            change(state);
            receiver_->SetState(state);
        });
    }

private:
    static sim::ReceiverState ReportingTo(sim::ReceiverState state, std::uint16_t statusPort) {
        state.network.statusDestIp = {127, 0, 0, 1};
        state.network.statusDestPort = statusPort;
        return state;
    }

    QThread thread_;
    QObject context_;
    std::unique_ptr<sim::SimulatedReceiver> receiver_;
    bool started_ = false;
};

}  // namespace q58::test
