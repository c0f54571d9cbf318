/*
 * Tests SignalModel, which moves a reported state away from the set one. The tests cover drift
 * while locked, the steps after a retune, the loss of signal without LNB power, and repeatability
 * for a given seed. Move takes the state to change and the milliseconds since the last tune.
 */
#include "q58sim/signal_model.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace q58::sim {
namespace {

// A time long after the tune, at which a powered receiver is expected to be locked.
constexpr std::uint32_t kLongAfterTune = 60000;

TEST(SignalModelTest, ALockedReceiverDriftsAroundItsSetValues) {
    const ReceiverState set;
    SignalModel model(7);
    bool levelMoved = false;
    bool counterMoved = false;
    for (int i = 0; i < 500; ++i) {
        ReceiverState report = set;
        model.Move(report, kLongAfterTune);
        ASSERT_EQ(report.lockFlags, kLockSignal | kLockLocked);
        // Drift bounds: level within 10, BER mantissa within a quarter, exponent unchanged and at
        // most 3 uncorrectable. Each counter stays within a tenth of its set value plus one, so a
        // counter set to 8 may move by 1.
        ASSERT_LE(std::abs(report.signalLevel - set.signalLevel), 10);
        ASSERT_GE(report.berMantissa, set.berMantissa * 3 / 4);
        ASSERT_LE(report.berMantissa, set.berMantissa * 5 / 4);
        ASSERT_EQ(report.berExponent, set.berExponent);
        ASSERT_LE(report.uncorrectable, 3);
        for (std::size_t c = 0; c < kPacketCounterCount; ++c) {
            const int base = set.counters[c];
            ASSERT_LE(std::abs(report.counters[c] - base), base / 10 + 1) << c;
            counterMoved = counterMoved || report.counters[c] != base;
        }
        levelMoved = levelMoved || report.signalLevel != set.signalLevel;
    }
    // Over 500 reports the level and at least one counter must each move at least once.
    EXPECT_TRUE(levelMoved);
    EXPECT_TRUE(counterMoved);
}

TEST(SignalModelTest, ARetuneLosesTheSignalThenFindsSignalThenLock) {
    struct Case {
        std::uint32_t msSinceTune;
        std::uint8_t lockFlags;
    };
    // Each boundary is tested on both sides: no signal before kSignalAfterMs, signal alone until
    // kLockAfterMs, then signal and lock.
    const Case cases[] = {
        {0, 0},
        {SignalModel::kSignalAfterMs - 1, 0},
        {SignalModel::kSignalAfterMs, kLockSignal},
        {SignalModel::kLockAfterMs - 1, kLockSignal},
        {SignalModel::kLockAfterMs, kLockSignal | kLockLocked},
    };
    SignalModel model;
    for (const Case& c : cases) {
        ReceiverState report;
        model.Move(report, c.msSinceTune);
        SCOPED_TRACE(c.msSinceTune);
        EXPECT_EQ(report.lockFlags, c.lockFlags);
        // The signal level reads 0xFF exactly when the signal bit is clear; before lock, the DVB
        // accepted counter and the BER mantissa are zero.
        EXPECT_EQ(report.signalLevel == 0xFF, (c.lockFlags & kLockSignal) == 0);
        if ((c.lockFlags & kLockLocked) == 0) {
            EXPECT_EQ(report.counters[static_cast<std::size_t>(PacketCounter::DvbAccepted)], 0);
            EXPECT_EQ(report.berMantissa, 0u);
        }
    }
}

TEST(SignalModelTest, WithoutLnbPowerThereIsNeverASignalButAFaultStaysReported) {
    ReceiverState set;
    set.rf.flags = 0;
    // With rf flags 0 the signal and lock bits must be cleared, but the LNB fault bit is kept.
    set.lockFlags = kLockSignal | kLockLocked | kLockLnbFault;
    SignalModel model;
    ReceiverState report = set;
    model.Move(report, kLongAfterTune);
    EXPECT_EQ(report.lockFlags, kLockLnbFault);
    EXPECT_EQ(report.signalLevel, 0xFF);
    EXPECT_EQ(report.counters[static_cast<std::size_t>(PacketCounter::EthTxPackets)], 0);
}

// Two models with seed 99 must give equal reports for 50 moves.
TEST(SignalModelTest, TheSameSeedGivesTheSameReports) {
    SignalModel first(99);
    SignalModel second(99);
    for (int i = 0; i < 50; ++i) {
        ReceiverState a;
        ReceiverState b;
        first.Move(a, kLongAfterTune);
        second.Move(b, kLongAfterTune);
        ASSERT_EQ(a, b);
    }
}

}  // namespace
}  // namespace q58::sim
