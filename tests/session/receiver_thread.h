#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

#include "q58sim/simulated_receiver.h"

namespace q58::test {

// A simulated receiver served by an event loop of its own: the console's procedures block the
// test's thread for whole exchanges and waits, as they block the UI thread.
class ReceiverThread {
public:
    explicit ReceiverThread(const sim::ReceiverState& state, sim::ReceiverHost host = {}) {
        thread_.start();
        context_.moveToThread(&thread_);
        Run([&] {
            receiver_ = std::make_unique<sim::SimulatedReceiver>(state, std::move(host));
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

    // Runs f with the receiver on its thread and waits for it.
    void With(const std::function<void(sim::SimulatedReceiver&)>& f) {
        Run([&] { f(*receiver_); });
    }
    sim::ReceiverState state() {
        sim::ReceiverState state;
        With([&](sim::SimulatedReceiver& r) { state = r.state(); });
        return state;
    }
    std::uint64_t commandsReceived() {
        std::uint64_t count = 0;
        With([&](sim::SimulatedReceiver& r) { count = r.commandsReceived(); });
        return count;
    }

private:
    void Run(const std::function<void()>& f) {
        QMetaObject::invokeMethod(&context_, f, Qt::BlockingQueuedConnection);
    }

    QThread thread_;
    QObject context_;
    std::unique_ptr<sim::SimulatedReceiver> receiver_;
    bool started_ = false;
};

}  // namespace q58::test
