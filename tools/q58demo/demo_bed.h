#pragma once

// The demo's receivers on their own hosts: network namespaces on a bridge, one per receiver, and
// the console's thread on the bridge's console host. There the address rules accept them, so the
// demo can show the network settings, manual entry and address changes. Needs root.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "q58bed/bed_receivers.h"
#include "q58bed/network_namespace.h"
#include "q58bed/test_bed.h"
#include "q58sim/receiver_state.h"

namespace q58 {

class DemoBed {
public:
    DemoBed() = default;
    // The console's thread leaves the console host first, then the receivers stop, then every
    // namespace goes.
    ~DemoBed() = default;
    DemoBed(const DemoBed&) = delete;
    DemoBed& operator=(const DemoBed&) = delete;

    // Empty when the bed can be made here; otherwise why not.
    static std::string UnavailableReason() { return bed::TestBed::UnavailableReason(); }

    // The demo's receivers (as DemoReceivers::DemoStates tunes them) at 10.58.1.10 and up,
    // reporting to the console host at 10.58.1.1, which the calling thread then stays on. False
    // with a reason when something could not be made; what was made is removed again.
    bool Start(std::size_t count, std::uint32_t statusPeriodMs, std::string& error);
    const std::vector<sim::ReceiverState>& states() const { return states_; }

private:
    bed::TestBed bed_;
    std::unique_ptr<bed::BedReceivers> receivers_;
    std::optional<bed::ScopedNetns> onConsoleHost_;
    std::vector<sim::ReceiverState> states_;
};

}  // namespace q58
