#pragma once

// Simulated receivers on loopback addresses for the demo, the screenshots and the console's
// tests. Each runs on a thread of its own (sim::ReceiverThread), because the console blocks its
// thread while it waits for a receiver's answer.

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/device_list.h"
#include "q58sim/receiver_state.h"
#include "q58sim/receiver_thread.h"

namespace q58 {

class DemoReceivers {
public:
    DemoReceivers() = default;
    DemoReceivers(const DemoReceivers&) = delete;
    DemoReceivers& operator=(const DemoReceivers&) = delete;

    static constexpr std::size_t kMaxDemoReceivers = 16;
    static constexpr std::uint8_t kFirstDemoHost = 61;

    // Receivers at 127.0.0.61 and up, sending to 127.0.0.1 on the first or second default
    // status port, tuned to three different transponders in turn. At most kMaxDemoReceivers.
    static std::vector<sim::ReceiverState> DemoStates(std::size_t count = 3);
    // The device list that names the given receivers, the first one selected.
    static DeviceListFile DeviceListFor(const std::vector<sim::ReceiverState>& states);

    // Starts one receiver per state with the status period and motion given; false when one
    // did not start (its sockets are taken), in which case none runs.
    bool Start(const std::vector<sim::ReceiverState>& states, std::uint32_t statusPeriodMs = 200,
               bool moving = true);
    void Stop();
    std::size_t count() const { return receivers_.size(); }

    // Runs f with receiver `index` on its thread and waits for it.
    void Run(std::size_t index, const sim::ReceiverThread::Setup& f);

private:
    std::vector<std::unique_ptr<sim::ReceiverThread>> receivers_;
};

}  // namespace q58
