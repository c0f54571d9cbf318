#pragma once

// Moves the live fields of a receiver's report the way a real one drifts: the signal level
// wanders around its set value, lock is found again after every retune, the bit error rate
// scatters around its set value and the counters around their set increments, with a rare error.

#include <cstdint>
#include <random>

#include "q58sim/receiver_state.h"

namespace q58::sim {

class SignalModel {
public:
    // The time a retune takes: first no signal, then signal without lock, then lock.
    static constexpr std::uint32_t kSignalAfterMs = 400;
    static constexpr std::uint32_t kLockAfterMs = 1000;

    explicit SignalModel(std::uint32_t seed = 58) : random_(seed) {}

    // Overwrites signalLevel, lockFlags, the BER, uncorrectable and the counters of `report`,
    // whose values are the set ones, for one datagram `msSinceTune` after the last retune.
    void Move(ReceiverState& report, std::uint32_t msSinceTune);

private:
    int Uniform(int low, int high);
    bool Chance(double probability);

    std::mt19937 random_;
    int levelDrift_ = 0;
};

}  // namespace q58::sim
