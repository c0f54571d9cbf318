/*
 * Builds the demo's receiver states and runs each on its own ReceiverThread. DemoStates gives
 * receiver i a MAC ending in i+1 and the address 127.0.0.(61+i), cycling through three tunings.
 * DeviceListFor turns the states into device list entries. Start launches one thread per state,
 * and Stop destroys them all; Start calls it first and again on failure.
 */
#include "q58demo/demo_receivers.h"

#include <algorithm>

namespace q58 {

std::vector<sim::ReceiverState> DemoReceivers::DemoStates(std::size_t count) {
    // Clamped to 16, so n reaches at most 16 and the last address byte at most 61 + 15 = 76.
    count = std::min(count, kMaxDemoReceivers);
    std::vector<sim::ReceiverState> states(count);
    for (std::size_t i = 0; i < count; ++i) {
        sim::ReceiverState& state = states[i];
        const auto n = static_cast<std::uint8_t>(i + 1);
        state.mac = {0x02, 0x51, 0x58, 0x00, 0x00, n};
        state.dvbMac = {0x02, 0x51, 0x58, 0x80, 0x00, n};
        state.network.receiverIp = {127, 0, 0, static_cast<std::uint8_t>(kFirstDemoHost + i)};
        state.network.statusDestIp = {127, 0, 0, 1};
        state.network.subnetMask = {255, 0, 0, 0};
        state.network.defaultGateway = {127, 0, 0, 1};
        // Three kinds of transponder, so that switching receivers shows a change.
        switch (i % 3) {
            // Receivers 1, 4, 7 and so on (i = 0, 3, 6) get this tuning and the first default
            // status port.
            case 0:
                state.network.statusDestPort = kDefaultStatusPorts[0];
                state.network.options = 0x05;
                state.rf = {.symbolRate = 27500, .frequency = 12188, .flags = 0x03};
                // Only this tuning sets a PID table entry: the third, with the MPE flag set
                // alongside 0x0200.
                state.pidTable.entries[2].pidWord = kPidWordMpeFlag | 0x0200;
                state.signalLevel = 0x70;
                break;
            case 1:
                state.network.statusDestPort = kDefaultStatusPorts[1];
                state.rf = {.symbolRate = 30000, .frequency = 11954, .flags = 0x05};
                state.codeRate = 3;
                state.signalLevel = 0x64;
                state.dspFirmware = 0x0104;
                break;
            default:
                state.network.statusDestPort = kDefaultStatusPorts[0];
                state.rf = {.symbolRate = 22000, .frequency = 10832, .flags = 0x01};
                state.codeRate = 1;
                state.signalLevel = 0xA0;
                state.berMantissa = 12;
                state.berExponent = 4;
                break;
        }
    }
    return states;
}

DeviceListFile DemoReceivers::DeviceListFor(const std::vector<sim::ReceiverState>& states) {
    DeviceListFile file;
    for (const sim::ReceiverState& state : states) {
        file.devices.Append(state.address(), state.mac, state.network.statusDestPort);
    }
    return file;
}

bool DemoReceivers::Start(const std::vector<sim::ReceiverState>& states,
                          std::uint32_t statusPeriodMs, bool moving) {
    Stop();
    // Each setup call takes the next seed from 58 up through the captured reference.
    std::uint32_t seed = 58;
    for (const sim::ReceiverState& state : states) {
        auto receiver =
            std::make_unique<sim::ReceiverThread>(state, [&](sim::SimulatedReceiver& r) {
                r.SetStatusPeriod(statusPeriodMs);
                r.SetMotion(moving);
                r.SetSeed(seed++);
            });
        // One failure stops every receiver started so far, so either all run or none does.
        if (!receiver->started()) {
            Stop();
            return false;
        }
        receivers_.push_back(std::move(receiver));
    }
    return true;
}

void DemoReceivers::Stop() {
    receivers_.clear();
}

// An index out of range is ignored, and f does not run.
void DemoReceivers::Run(std::size_t index, const sim::ReceiverThread::Setup& f) {
    if (index < receivers_.size()) {
        receivers_[index]->With(f);
    }
}

}  // namespace q58
