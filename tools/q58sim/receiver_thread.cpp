/*
 * Owns a SimulatedReceiver that lives on a private QThread and gives other threads blocking access
 * to it. Every operation goes through Run, which queues a function to the context object on that
 * thread and waits for it. As a result, the receiver is created, changed, read and destroyed only
 * on that thread.
 */
#include "q58sim/receiver_thread.h"

#include "formats/address_text.h"

namespace q58::sim {
namespace {

ReceiverState ReportingTo(ReceiverState state, std::uint16_t statusPort) {
    state.network.statusDestIp = {127, 0, 0, 1};
    state.network.statusDestPort = statusPort;
    return state;
}

}  // namespace

ReceiverThread::ReceiverThread(const ReceiverState& state, const Setup& setup, ReceiverHost host) {
    thread_.setObjectName(QStringLiteral("q58 simulated receiver"));
    thread_.start();
    context_.moveToThread(&thread_);
    // Capturing by reference works because Run blocks until the lambda finishes; motion is turned
    // off before setup, so setup can turn it back on.
    Run([&] {
        receiver_ = std::make_unique<SimulatedReceiver>(state, std::move(host));
        receiver_->SetMotion(false);
        if (setup) {
            setup(*receiver_);
        }
        started_ = receiver_->Start();
    });
}

ReceiverThread::ReceiverThread(const ReceiverState& state, ReceiverHost host)
    : ReceiverThread(state, {}, std::move(host)) {}

ReceiverThread::ReceiverThread(ReceiverState state, std::uint16_t statusPort)
    : ReceiverThread(ReportingTo(std::move(state), statusPort)) {}

ReceiverThread::~ReceiverThread() {
    Run([&] { receiver_.reset(); });
    thread_.quit();
    thread_.wait();
}

void ReceiverThread::Run(const std::function<void()>& f) {
    // BlockingQueuedConnection waits for the receiver's thread, so calling Run from that thread
    // itself would deadlock.
    QMetaObject::invokeMethod(&context_, f, Qt::BlockingQueuedConnection);
}

std::string ReceiverThread::host() {
    return FormatIpv4(state().address());
}

void ReceiverThread::With(const Setup& f) {
    Run([&] { f(*receiver_); });
}

void ReceiverThread::SetFaults(const std::function<void(ReceiverFaults&)>& change) {
    // The faults are built from defaults on the caller's side, so every fault set earlier is
    // replaced.
    ReceiverFaults faults;
    if (change) {
        change(faults);
    }
    Run([&] { receiver_->faults() = faults; });
}

void ReceiverThread::ChangeState(const std::function<void(ReceiverState&)>& change) {
    // Reading, changing and writing happen in one queued call, so the receiver's own events cannot
    // interleave with them.
    Run([&] {
        ReceiverState state = receiver_->state();
        change(state);
        receiver_->SetState(state);
    });
}

ReceiverState ReceiverThread::state() {
    ReceiverState state;
    Run([&] { state = receiver_->state(); });
    return state;
}

std::uint64_t ReceiverThread::commandsReceived() {
    std::uint64_t count = 0;
    Run([&] { count = receiver_->commandsReceived(); });
    return count;
}

}  // namespace q58::sim
