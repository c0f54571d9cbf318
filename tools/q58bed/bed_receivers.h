#pragma once

// The bed's simulated receivers, each served by a thread of its own (sim::ReceiverThread), since
// the console's flows block the thread that runs them.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "q58bed/test_bed.h"
#include "q58sim/receiver_thread.h"
#include "q58sim/simulated_receiver.h"

namespace q58::bed {

class BedReceivers {
public:
    using Setup = sim::ReceiverThread::Setup;

    // Must not outlive the bed: declare it after the bed.
    explicit BedReceivers(const TestBed& bed) : bed_(bed) {}
    BedReceivers(const BedReceivers&) = delete;
    BedReceivers& operator=(const BedReceivers&) = delete;

    // A receiver on host i, as TestBed::StartReceiver makes it (MAC and address are the host's),
    // made on its thread and set up there by `setup` before it starts. Replaces one that runs on
    // that host already. False when it did not start.
    bool Start(std::size_t index, sim::ReceiverState state, const Setup& setup = {});
    bool Start(std::size_t index, const Setup& setup = {});

    // Runs f with receiver i on its thread and waits for it; false without one.
    bool With(std::size_t index, const Setup& f);
    // A copy of receiver i's state, taken on its thread (default state without one).
    sim::ReceiverState StateOf(std::size_t index);

private:
    const TestBed& bed_;
    // By host index.
    std::vector<std::unique_ptr<sim::ReceiverThread>> receivers_;
};

}  // namespace q58::bed
