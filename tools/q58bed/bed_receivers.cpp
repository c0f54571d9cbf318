#include "q58bed/bed_receivers.h"

namespace q58::bed {

BedReceivers::BedReceivers(const TestBed& bed) : bed_(bed) {
    thread_.start();
    context_.moveToThread(&thread_);
}

BedReceivers::~BedReceivers() {
    // Timers and socket notifiers may only be stopped on the thread that made them.
    Run([&] { receivers_.clear(); });
    thread_.quit();
    thread_.wait();
}

void BedReceivers::Run(const std::function<void()>& f) {
    QMetaObject::invokeMethod(&context_, f, Qt::BlockingQueuedConnection);
}

bool BedReceivers::Start(std::size_t index, const Setup& setup) {
    return Start(index, bed_.StateFor(index), setup);
}

bool BedReceivers::Start(std::size_t index, sim::ReceiverState state, const Setup& setup) {
    if (index >= bed_.hostCount()) {
        return false;
    }
    state.mac = bed_.host(index).mac;
    state.address() = bed_.host(index).address;
    sim::ReceiverHost host = bed_.ReceiverHostFor(index);
    bool started = false;
    Run([&] {
        if (receivers_.size() <= index) {
            receivers_.resize(index + 1);
        }
        receivers_[index].reset();
        auto receiver = std::make_unique<sim::SimulatedReceiver>(state, std::move(host));
        if (setup) {
            setup(*receiver);
        }
        started = receiver->Start();
        if (started) {
            receivers_[index] = std::move(receiver);
        }
    });
    return started;
}

bool BedReceivers::With(std::size_t index, const Setup& f) {
    bool found = false;
    Run([&] {
        if (index < receivers_.size() && receivers_[index]) {
            found = true;
            f(*receivers_[index]);
        }
    });
    return found;
}

sim::ReceiverState BedReceivers::StateOf(std::size_t index) {
    sim::ReceiverState state;
    With(index, [&](sim::SimulatedReceiver& receiver) { state = receiver.state(); });
    return state;
}

}  // namespace q58::bed
