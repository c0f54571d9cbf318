#pragma once

// The bed's simulated receivers, served by an event loop of their own. The console's flows block
// the thread that runs them (a command waits for its echo, a confirmation for two datagrams), as
// they block the UI thread; receivers in that same loop could not answer meanwhile.

#include <QObject>
#include <QThread>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "q58bed/test_bed.h"
#include "q58sim/simulated_receiver.h"

namespace q58::bed {

class BedReceivers {
public:
    using Setup = std::function<void(sim::SimulatedReceiver&)>;

    // Must not outlive the bed: declare it after the bed.
    explicit BedReceivers(const TestBed& bed);
    // The receivers go first, on their own thread; then the thread ends.
    ~BedReceivers();
    BedReceivers(const BedReceivers&) = delete;
    BedReceivers& operator=(const BedReceivers&) = delete;

    // A receiver on host i, as TestBed::StartReceiver makes it (MAC and address are the host's),
    // made on the receivers' thread and set up there by `setup` before it starts. Replaces one
    // that runs on that host already. False when it did not start.
    bool Start(std::size_t index, sim::ReceiverState state, const Setup& setup = {});
    bool Start(std::size_t index, const Setup& setup = {});

    // Runs f with receiver i on the receivers' thread and waits for it; false without one.
    bool With(std::size_t index, const Setup& f);
    // A copy of receiver i's state, taken on its thread (default state without one).
    sim::ReceiverState StateOf(std::size_t index);

private:
    void Run(const std::function<void()>& f);

    const TestBed& bed_;
    QThread thread_;
    QObject context_;
    // By host index; touched only on the receivers' thread.
    std::vector<std::unique_ptr<sim::SimulatedReceiver>> receivers_;
};

}  // namespace q58::bed
