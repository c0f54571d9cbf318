/*
 * Sets up the demo's receivers on the namespace bed. It removes leftover namespaces, brings the
 * bed up with one host per receiver, and starts each receiver with the bed's network identity
 * overlaid with DemoReceivers' tuning. Last, it moves the calling thread onto the console host,
 * where it stays for as long as the DemoBed lives. Each step that fails returns false with a
 * message in error.
 */
#include "q58demo/demo_bed.h"

#include "q58demo/demo_receivers.h"
#include "q58sim/simulated_receiver.h"

namespace q58 {

bool DemoBed::Start(std::size_t count, std::uint32_t statusPeriodMs, std::string& error) {
    // Namespaces of earlier demos or test runs that ended without removing theirs.
    bed::TestBed::RemoveLeftovers();
    if (!bed_.Up(count)) {
        error = bed_.error();
        return false;
    }
    // Built on the bed only once Up has succeeded.
    receivers_ = std::make_unique<bed::BedReceivers>(bed_);
    const std::vector<sim::ReceiverState> tuned = DemoReceivers::DemoStates(count);
    // The setup lambda captures seed by reference, so the receivers get seeds 58, 59, 60 and so on
    // in start order, as DemoReceivers::Start gives them.
    std::uint32_t seed = 58;
    for (std::size_t i = 0; i < tuned.size(); ++i) {
        // The demo's tuning and ports on the bed's host: its MAC, address, mask and console.
        sim::ReceiverState state = bed_.StateFor(i);
        const sim::ReceiverState& demo = tuned[i];
        state.network.statusDestPort = demo.network.statusDestPort;
        state.network.options = demo.network.options;
        state.rf = demo.rf;
        state.codeRate = demo.codeRate;
        state.signalLevel = demo.signalLevel;
        state.dspFirmware = demo.dspFirmware;
        state.berMantissa = demo.berMantissa;
        state.berExponent = demo.berExponent;
        state.pidTable = demo.pidTable;
        const bool started = receivers_->Start(i, state, [&](sim::SimulatedReceiver& receiver) {
            receiver.SetStatusPeriod(statusPeriodMs);
            receiver.SetMotion(true);
            receiver.SetSeed(seed++);
        });
        if (!started) {
            error = "simulated receiver " + std::to_string(i + 1) + " did not start on its host";
            return false;
        }
        states_.push_back(state);
    }
    // The console namespace is entered only after every receiver has started; onConsoleHost_ holds
    // the ScopedNetns, so the thread stays there until the DemoBed is destroyed.
    onConsoleHost_.emplace(bed_.EnterConsole());
    if (!onConsoleHost_->entered()) {
        error = "cannot enter the console host's namespace";
        return false;
    }
    return true;
}

}  // namespace q58
