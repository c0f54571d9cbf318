#pragma once

// A simulated receiver with its own event loop in a thread of its own. The console's channels
// block the calling thread for a whole exchange, as they block the UI thread, so the receiver
// cannot share that thread's loop. Header only: tests that use it link q58_sim.

#include <QObject>
#include <QThread>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/address_text.h"
#include "q58sim/simulated_receiver.h"

namespace q58::test {

class ReceiverThread {
public:
    // Status goes to 127.0.0.1 at statusPort.
    ReceiverThread(sim::ReceiverState state, std::uint16_t statusPort) : address_(state.address()) {
        state.network.statusDestIp = {127, 0, 0, 1};
        state.network.statusDestPort = statusPort;
        thread_.start();
        context_.moveToThread(&thread_);
        Run([&] {
            receiver_ = std::make_unique<sim::SimulatedReceiver>(state);
            receiver_->SetMotion(false);
            started_ = receiver_->Start();
        });
    }
    ~ReceiverThread() {
        Run([&] { receiver_.reset(); });
        thread_.quit();
        thread_.wait();
    }
    ReceiverThread(const ReceiverThread&) = delete;
    ReceiverThread& operator=(const ReceiverThread&) = delete;

    bool started() const { return started_; }
    std::string host() const { return FormatIpv4(address_); }

    // Runs f on the receiver's thread and waits for it.
    void Run(const std::function<void()>& f) {
        QMetaObject::invokeMethod(&context_, f, Qt::BlockingQueuedConnection);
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
    // Changes the receiver's state as `change` says.
    void ChangeState(const std::function<void(sim::ReceiverState&)>& change) {
        Run([&] {
            sim::ReceiverState state = receiver_->state();
            change(state);
            receiver_->SetState(state);
        });
    }

private:
    Ipv4Address address_;
    QThread thread_;
    QObject context_;
    std::unique_ptr<sim::SimulatedReceiver> receiver_;
    bool started_ = false;
};

}  // namespace q58::test
