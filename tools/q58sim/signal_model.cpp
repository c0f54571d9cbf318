/*
 * Randomises one datagram's live fields from a seeded Mersenne twister, starting from the set
 * values in the report. Signal and lock follow from LNB power, the set lock flags and the time
 * since the last retune. The level follows a bounded random walk kept in levelDrift_ across calls.
 * BER and uncorrectable move only while locked, and the counters scatter around their set values.
 */
#include "q58sim/signal_model.h"

#include <algorithm>

namespace q58::sim {
namespace {

constexpr std::uint8_t kNoReading = 0xFF;
constexpr int kMaxLevelDrift = 10;

bool IsErrorCounter(std::size_t index) {
    switch (static_cast<PacketCounter>(index)) {
        case PacketCounter::EthDropped:
        case PacketCounter::EthRxErrors:
        case PacketCounter::EthTxErrors:
        case PacketCounter::DvbFelLoss:
        case PacketCounter::DvbBadSync:
            return true;
        default:
            return false;
    }
}

bool CarriesTraffic(std::size_t index) {
    const auto which = static_cast<PacketCounter>(index);
    return which == PacketCounter::EthTxPackets || which == PacketCounter::DvbAccepted;
}

}  // namespace

int SignalModel::Uniform(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
}

bool SignalModel::Chance(double probability) {
    return std::bernoulli_distribution(probability)(random_);
}

void SignalModel::Move(ReceiverState& report, std::uint32_t msSinceTune) {
    const std::uint8_t faultBit = report.lockFlags & kLockLnbFault;
    const bool powered = (report.rf.flags & kLnbPowerOn) != 0;
    const bool signalSet = (report.lockFlags & kLockSignal) != 0;
    // For example, 700 ms after a retune with signal and lock both set, signal is true but lock is
    // not, so the BER is zeroed and the traffic counters read zero.
    const bool signal = powered && signalSet && msSinceTune >= kSignalAfterMs;
    const bool locked =
        signal && (report.lockFlags & kLockLocked) != 0 && msSinceTune >= kLockAfterMs;

    // The walk advances on every call, with or without signal, in steps of -2 to 2 and never
    // beyond ±10; the level is clamped to 0..0xFE, so it never equals the no-reading value.
    levelDrift_ = std::clamp(levelDrift_ + Uniform(-2, 2), -kMaxLevelDrift, kMaxLevelDrift);
    if (signal) {
        report.signalLevel =
            static_cast<std::uint8_t>(std::clamp(report.signalLevel + levelDrift_, 0, 0xFE));
    } else {
        report.signalLevel = kNoReading;
    }
    report.lockFlags = static_cast<std::uint8_t>((signal ? kLockSignal : 0) |
                                                 (locked ? kLockLocked : 0) | faultBit);

    if (locked) {
        // The scatter is ±25% of the mantissa: 25 gives a quarter of 6 and a result from 19 to 31.
        const auto spread = static_cast<int>(std::min<std::uint32_t>(report.berMantissa, 0x7FFFFF));
        report.berMantissa = static_cast<std::uint32_t>(
            std::clamp(spread + Uniform(-spread / 4, spread / 4), 0, 0xFFFFFF));
        if (Chance(0.03)) {
            report.uncorrectable =
                static_cast<std::uint8_t>(std::min(report.uncorrectable + Uniform(1, 3), 0xFF));
        }
    } else {
        // Without lock the decoder has nothing to count.
        report.berMantissa = 0;
        report.berExponent = 0;
        report.uncorrectable = 0;
    }

    for (std::size_t i = 0; i < report.counters.size(); ++i) {
        const int base = report.counters[i];
        // The scatter is ±10% using integer division: 120 gives 108 to 132, while a base below 10
        // stays exact.
        int value = base + Uniform(-base / 10, base / 10);
        if (IsErrorCounter(i) && locked && Chance(0.01)) {
            value += 1;
        }
        if (CarriesTraffic(i) && !locked) {
            value = 0;
        }
        report.counters[i] = static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
    }
}

}  // namespace q58::sim
