/*
 * Exercises SignalHistory, which files status packets into three fixed rings of slots at
 * one-second, ten-second and one-minute resolution. Each packet goes to a wall-clock second, found
 * from one wall-clock reading taken at the first datagram plus the packet's tick. Each slot merges
 * its packets into counts, averages, minima, worst values and error sums, and a slot with nothing
 * in it reads as a gap. The history belongs to one receiver MAC and starts over with a new
 * generation when the MAC changes. The CSV tests turn a range of slots into text with local times
 * carrying their offset, using a fixed wall clock and ScopedTimeZone so that output repeats byte
 * for byte.
 */
#include "status/signal_history.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/tick.h"
#include "status/history_csv.h"
#include "status/history_test_datagrams.h"
#include "status/receiver_status.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using test::FixedWallClock;
using test::kHistoryEpochSecond;
using test::PacketOf;
using test::Reading;

// Differs from the test receiver's MAC, so datagrams with it belong to another receiver.
constexpr MacAddress kOtherMac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x02};
constexpr std::int64_t kDaySeconds = 24 * 3600;

// One datagram per second for 25 hours. In every 10 s, nine seconds are good and the last is
// bad: weaker, worse BER, two uncorrectable errors and the lock lost. Half an hour before the
// end the receiver says nothing for 25 s.
constexpr std::int64_t kFeedSeconds = 25 * 3600;
// 90000 − 1800 = 88200 s, which is minute 1470 exactly, so the silence starts on a whole minute.
constexpr std::int64_t kSilenceFrom = kFeedSeconds - 1800;
constexpr std::int64_t kSilenceSeconds = 25;

// Fields in Reading's order: signal level, lock flags, BER mantissa and exponent, uncorrectable
// errors, RF report valid. kBad lacks kLockLocked, and that is what counts as lock lost.
const Reading kGood{95, kLockSignal | kLockLocked, 1, 6, 0, true};  // 100 %, 1e-6
const Reading kBad{150, kLockSignal, 1, 3, 2, true};                // 50 %, 1e-3

struct FeedCase {
    const char* what;
    std::uint32_t startTick;
};

// Runs the day feed once from an ordinary start tick and once with the tick wrapping an hour into
// the feed.
class DayFeed : public ::testing::TestWithParam<FeedCase> {};

TEST_P(DayFeed, KeepsTheNewestDayWithAveragesWorstValuesAndGaps) {
    SignalHistory history(FixedWallClock());
    const std::uint32_t start = GetParam().startTick;
    for (std::int64_t second = 0; second < kFeedSeconds; ++second) {
        if (second >= kSilenceFrom && second < kSilenceFrom + kSilenceSeconds) {
            continue;
        }
        // A little late within each second, as datagrams are.
        const auto tick = static_cast<std::uint32_t>(start + second * 1000 + 137);
        // Seconds ending in 9 are bad, so every ten-second slot and every minute ends with one bad
        // datagram.
        history.Add(PacketOf(second % 10 == 9 ? kBad : kGood), tick);
    }
    // The wall clock is fixed at the epoch, so the first datagram lands in the epoch second and
    // the last one 89999 s later.
    const std::int64_t first = kHistoryEpochSecond;
    const std::int64_t newest = first + kFeedSeconds - 1;
    ASSERT_EQ(history.firstSecond(), first);
    ASSERT_EQ(history.newestSecond(), newest);

    // Each ring holds exactly its length back from the newest slot.
    struct Held {
        HistoryResolution resolution;
        std::int64_t slots;
    };
    // 3600 one-second, 2160 ten-second and 1440 one-minute slots make one hour, six hours and one
    // day. The slot just before the oldest and the one just after the newest read as gaps.
    for (const Held& held :
         {Held{HistoryResolution::Seconds, 3600}, Held{HistoryResolution::TenSeconds, 2160},
          Held{HistoryResolution::Minutes, 1440}}) {
        const std::int64_t newestSlot = history.newestSlot(held.resolution);
        EXPECT_EQ(history.oldestSlot(held.resolution), newestSlot - held.slots + 1);
        EXPECT_FALSE(history.At(held.resolution, newestSlot - held.slots + 1).isGap());
        EXPECT_TRUE(history.At(held.resolution, newestSlot - held.slots).isGap());
        EXPECT_TRUE(history.At(held.resolution, newestSlot + 1).isGap());
    }
    // This is the oldest minute held. The newest second, 89999, is in minute 1499, and 89999 −
    // 86400 + 60 = 3659 s falls in minute 60, which is 1499 − 1439. That minute got all 60
    // datagrams.
    const std::int64_t dayAgoMinute =
        SignalHistory::SlotOf(HistoryResolution::Minutes, newest - kDaySeconds + 60);
    EXPECT_EQ(history.At(HistoryResolution::Minutes, dayAgoMinute).statusCount, 60);

    // A good and a bad second.
    const HistorySlot good = history.At(HistoryResolution::Seconds, newest - 1);
    EXPECT_EQ(good.strengthAverage(), 100.0);
    EXPECT_FALSE(good.lostLock());
    EXPECT_EQ(good.uncorrectable, 0u);
    const HistorySlot bad = history.At(HistoryResolution::Seconds, newest);
    EXPECT_EQ(bad.strengthAverage(), 50.0);
    EXPECT_TRUE(bad.lostLock());
    EXPECT_FALSE(bad.lostSignal());
    EXPECT_EQ(bad.uncorrectable, 2u);
    // Mantissa 1 and exponent 3 give 1e-3. It is compared as a float because the maximum is kept
    // in single precision.
    EXPECT_FLOAT_EQ(static_cast<float>(*bad.berMaximum()), 1e-3f) << "kept in single precision";

    // Roll-ups: averages over the slot, the worst value, sums and lock lost for part of it.
    const double berAverage = (9 * 1e-6 + 1e-3) / 10;
    struct Rollup {
        HistoryResolution resolution;
        std::uint32_t uncorrectable;
        std::uint16_t statusCount;
    };
    for (const Rollup& rollup : {Rollup{HistoryResolution::TenSeconds, 2, 10},
                                 Rollup{HistoryResolution::Minutes, 12, 60}}) {
        // Three slots back from the newest is well clear of the silence, so the slot is full.
        const HistorySlot slot =
            history.At(rollup.resolution, history.newestSlot(rollup.resolution) - 3);
        EXPECT_EQ(slot.statusCount, rollup.statusCount);
        EXPECT_DOUBLE_EQ(*slot.strengthAverage(), 95.0);
        EXPECT_EQ(slot.strengthMinimum(), 50);
        EXPECT_NEAR(*slot.berAverage(), berAverage, 1e-12);
        EXPECT_FLOAT_EQ(static_cast<float>(*slot.berMaximum()), 1e-3f);
        EXPECT_EQ(slot.uncorrectable, rollup.uncorrectable);
        EXPECT_TRUE(slot.lostLock());
    }

    // The silence stays a gap: every second of it, the 10 s slots wholly inside it, and the
    // minute around it has only the datagrams that came.
    const std::int64_t silenceStart = first + kSilenceFrom;
    for (std::int64_t second = silenceStart; second < silenceStart + kSilenceSeconds; ++second) {
        EXPECT_TRUE(history.At(HistoryResolution::Seconds, second).isGap()) << second;
    }
    EXPECT_FALSE(history.At(HistoryResolution::Seconds, silenceStart - 1).isGap());
    EXPECT_FALSE(history.At(HistoryResolution::Seconds, silenceStart + kSilenceSeconds).isGap());
    // kSilenceFrom is on a whole minute: 10 s slots 0 and 1 of that minute are silent, 2 half.
    const std::int64_t tenFirst =
        SignalHistory::SlotOf(HistoryResolution::TenSeconds, silenceStart);
    EXPECT_TRUE(history.At(HistoryResolution::TenSeconds, tenFirst).isGap());
    EXPECT_TRUE(history.At(HistoryResolution::TenSeconds, tenFirst + 1).isGap());
    // Seconds 20 to 24 of the minute are silent, so slot 2 keeps the five datagrams of seconds 25
    // to 29.
    EXPECT_EQ(history.At(HistoryResolution::TenSeconds, tenFirst + 2).statusCount, 5);
    // The minute lost 25 of its 60 datagrams, leaving 35.
    EXPECT_EQ(history
                  .At(HistoryResolution::Minutes,
                      SignalHistory::SlotOf(HistoryResolution::Minutes, silenceStart))
                  .statusCount,
              60 - kSilenceSeconds);
}

// 0xFFFFFFFF − 3600000 starts the tick one hour of milliseconds before it wraps. The lambda gives
// each case a readable test name.
INSTANTIATE_TEST_SUITE_P(
    StartTicks, DayFeed,
    ::testing::Values(FeedCase{"ordinary", 5000},
                      FeedCase{"tick wraps an hour in", 0xFFFFFFFFu - 3600000u}),
    [](const auto& info) { return info.index == 0 ? "Ordinary" : "TickWraps"; });

// AdvanceTo alone starts nothing. Until the first Add every slot is a gap, and NewestRange on the
// empty history gives lastSlot −1. The first Add starts the history and takes its MAC from the
// packet.
TEST(SignalHistoryTest, EmptyUntilTheFirstDatagram) {
    SignalHistory history(FixedWallClock());
    EXPECT_FALSE(history.started());
    history.AdvanceTo(123456);
    EXPECT_FALSE(history.started());
    EXPECT_TRUE(history.At(HistoryResolution::Seconds, kHistoryEpochSecond).isGap());
    EXPECT_EQ(NewestRange(history, HistoryResolution::Seconds, 600).lastSlot, -1);

    history.Add(PacketOf(Reading{}), 123456);
    EXPECT_TRUE(history.started());
    EXPECT_EQ(history.mac(), test::kTestReceiverMac);
    EXPECT_EQ(history.At(HistoryResolution::Seconds, kHistoryEpochSecond).statusCount, 1);
}

TEST(SignalHistoryTest, SilenceLongerThanEveryRingLeavesOnlyGaps) {
    SignalHistory history(FixedWallClock());
    history.Add(PacketOf(Reading{}), 0);
    // Three days later, past every ring and with the tick wrapped around in between.
    constexpr std::int64_t kLater = 3 * kDaySeconds;
    // The history moves forward a day and a half with no datagram. The next Add, three days after
    // the first, lands 259200 s past the epoch, which is beyond every ring. So each ring holds
    // only that one datagram, and the first second has fallen out.
    history.AdvanceTo(static_cast<std::uint32_t>(kLater * 1000 / 2));
    history.Add(PacketOf(Reading{}), static_cast<std::uint32_t>(kLater * 1000));
    EXPECT_EQ(history.newestSecond(), kHistoryEpochSecond + kLater);
    for (const auto resolution :
         {HistoryResolution::Seconds, HistoryResolution::TenSeconds, HistoryResolution::Minutes}) {
        const std::int64_t newest = history.newestSlot(resolution);
        EXPECT_EQ(history.At(resolution, newest).statusCount, 1);
        for (std::int64_t slot = history.oldestSlot(resolution); slot < newest; ++slot) {
            ASSERT_TRUE(history.At(resolution, slot).isGap()) << slot;
        }
    }
    EXPECT_TRUE(history.At(HistoryResolution::Seconds, kHistoryEpochSecond).isGap());
}

// Three datagrams at 0, 400 and 800 ms share one second. The third has no valid RF report, so it
// counts as a status but adds no reading and no errors. That gives rfCount 2, errors 3 + 4 = 7,
// strength (100 + 50) / 2 = 75 with a minimum of 50. The second datagram lacks kLockLocked, so
// lock is lost.
TEST(SignalHistoryTest, DatagramsOfOneSecondMerge) {
    SignalHistory history(FixedWallClock());
    history.Add(PacketOf({95, kLockSignal | kLockLocked, 1, 6, 3, true}), 10'000);
    history.Add(PacketOf({150, kLockSignal, 1, 4, 4, true}), 10'400);
    history.Add(PacketOf({0xFF, 0, 0, 0, 200, false}), 10'800);
    const HistorySlot slot = history.At(HistoryResolution::Seconds, kHistoryEpochSecond);
    EXPECT_EQ(slot.statusCount, 3);
    EXPECT_EQ(slot.rfCount, 2) << "a datagram without a valid RF report has no reading";
    EXPECT_EQ(slot.uncorrectable, 7u) << "nor do its uncorrectable errors count";
    EXPECT_DOUBLE_EQ(*slot.strengthAverage(), 75.0);
    EXPECT_EQ(slot.strengthMinimum(), 50);
    EXPECT_TRUE(slot.lostLock());
    EXPECT_FALSE(slot.lostSignal());

    // Level 0xFF with a valid RF report: the slot has RF data but no strength. BER mantissa 0
    // gives an average of 0.0 rather than no value.
    history.Add(PacketOf({0xFF, kLockSignal | kLockLocked, 0, 0, 0, true}), 11'000);
    const HistorySlot noReading = history.At(HistoryResolution::Seconds, kHistoryEpochSecond + 1);
    EXPECT_TRUE(noReading.hasRf());
    EXPECT_FALSE(noReading.strengthAverage()) << "0xFF is no strength reading";
    EXPECT_EQ(noReading.berAverage(), 0.0);
}

// The store observer passes each accepted packet to the history, which records the packet's own
// error count. So resetting the status total between stores changes nothing there, and the minute
// sums 200 + 3 + 0 = 203.
TEST(SignalHistoryTest, ResetOfTheTotalNeverShowsInTheHistory) {
    ScopedFakeClock clock(50'000);
    SignalHistory history(FixedWallClock());
    ReceiverStatus status;
    status.SetStoreObserver([&history](const StatusPacket& packet, std::uint32_t receivedAt) {
        history.Add(packet, receivedAt);
    });
    status.StoreStatus(test::TaggedStatus(200));
    clock.Advance(1000);
    status.ResetUncorrectableTotal();
    status.StoreStatus(test::TaggedStatus(3));
    clock.Advance(1000);
    status.StoreStatus(test::TaggedStatus(0));
    EXPECT_EQ(history.At(HistoryResolution::Seconds, kHistoryEpochSecond).uncorrectable, 200u);
    EXPECT_EQ(history.At(HistoryResolution::Seconds, kHistoryEpochSecond + 1).uncorrectable, 3u);
    EXPECT_EQ(history.At(HistoryResolution::Seconds, kHistoryEpochSecond + 2).uncorrectable, 0u);
    EXPECT_EQ(history
                  .At(HistoryResolution::Minutes,
                      SignalHistory::SlotOf(HistoryResolution::Minutes, kHistoryEpochSecond))
                  .uncorrectable,
              203u);
}

// 70000 merges go past the 16-bit counts, so statusCount and lockedCount stop at 65535. Since
// every merge was locked, lock is not lost. The error sum holds 70000 × 255 = 17850000 exactly.
TEST(SignalHistoryTest, SaturatesInsteadOfWrapping) {
    HistorySlot slot;
    const StatusPacket packet = PacketOf({95, kLockSignal | kLockLocked, 1, 6, 255, true});
    for (int i = 0; i < 70000; ++i) {
        slot.Merge(packet);
    }
    EXPECT_EQ(slot.statusCount, 65535);
    EXPECT_EQ(slot.lockedCount, 65535);
    EXPECT_FALSE(slot.lostLock());
    EXPECT_EQ(slot.uncorrectable, 70000u * 255u);
}

// Following the same MAC again keeps both the history and the generation. Another MAC clears the
// history and raises the generation. An Add from a MAC other than the one followed switches to
// that MAC and starts over, so after the last Add the minute holds only its datagram and
// firstSecond is the epoch second again.
TEST(SignalHistoryTest, FollowsTheReceiver) {
    SignalHistory history(FixedWallClock());
    history.Follow(test::kTestReceiverMac);
    history.Add(PacketOf(Reading{}), 1000);
    const std::uint64_t generation = history.generation();

    history.Follow(test::kTestReceiverMac);
    EXPECT_TRUE(history.started()) << "the same receiver at a new address keeps its history";
    EXPECT_EQ(history.generation(), generation);

    history.Follow(kOtherMac);
    EXPECT_FALSE(history.started());
    EXPECT_GT(history.generation(), generation);
    EXPECT_EQ(history.mac(), kOtherMac);

    // A datagram of yet another receiver than the one followed starts a history of its own.
    history.Add(PacketOf(Reading{}), 2000);
    EXPECT_TRUE(history.started());
    EXPECT_EQ(history.mac(), test::kTestReceiverMac);
    history.Add(PacketOf(Reading{}, kOtherMac), 3000);
    EXPECT_EQ(history.mac(), kOtherMac);
    EXPECT_EQ(history.firstSecond(), kHistoryEpochSecond);
    EXPECT_EQ(history
                  .At(HistoryResolution::Minutes,
                      SignalHistory::SlotOf(HistoryResolution::Minutes, kHistoryEpochSecond))
                  .statusCount,
              1);
}

TEST(SignalHistoryTest, PinsToTheWallClockAtItsStart) {
    // Started 400 ms into a second: that datagram counts for that second, the next one 700 ms
    // later for the following second.
    SignalHistory history(FixedWallClock(test::kHistoryEpochMs + 400));
    // Tick 9000 is pinned 400 ms into the epoch second, so tick 9700 is 1100 ms in and falls in
    // the next second.
    history.Add(PacketOf(Reading{}), 9000);
    history.Add(PacketOf(Reading{}), 9700);
    EXPECT_EQ(history.At(HistoryResolution::Seconds, kHistoryEpochSecond).statusCount, 1);
    EXPECT_EQ(history.At(HistoryResolution::Seconds, kHistoryEpochSecond + 1).statusCount, 1);
}

TEST(SignalHistoryTest, MemoryIsFixed) {
    // 3600 + 2160 + 1440 = 7200 slots, sized once and unchanged by what is added.
    EXPECT_EQ(SignalHistory::RingBytes(), (3600 + 2160 + 1440) * sizeof(HistorySlot));
}

// --- CSV ---

std::string ShortHistoryCsv(const SignalHistory& history) {
    // Exports the newest 600 one-second slots.
    return HistoryCsvText(history, NewestRange(history, HistoryResolution::Seconds, 600));
}

// Rows give the zone's local time with its offset, the MAC with dashes, strength to one decimal,
// BER in two-decimal scientific form, the error sum, then signal and lock as 0 or 1, each line
// ending in CRLF. Only the five seconds since the start appear. The empty second and the second
// without an RF report both leave every reading field blank.
TEST(HistoryCsvTest, ShortHistoryByteForByte) {
    test::ScopedTimeZone zone(test::kCentralEurope);
    SignalHistory history(FixedWallClock());
    history.Add(PacketOf({100, kLockSignal | kLockLocked, 25, 6, 0, true}), 0);
    history.Add(PacketOf({150, kLockSignal, 1, 3, 7, true}), 1000);
    // Second 2: nothing. Second 3: a status without RF report. Second 4: no strength reading,
    // BER 0.
    history.Add(PacketOf({0, 0, 0, 0, 9, false}), 3000);
    history.Add(PacketOf({0xFF, 0, 0, 0, 0, true}), 4000);
    const std::string expected =
        "Time,MAC Address,Strength (%),Viterbi BER,Uncorrectable Errors,Signal,Lock\r\n"
        "2026-01-15T13:00:00+01:00,02-51-58-00-00-01,90.0,2.50e-05,0,1,1\r\n"
        "2026-01-15T13:00:01+01:00,02-51-58-00-00-01,50.0,1.00e-03,7,1,0\r\n"
        "2026-01-15T13:00:02+01:00,02-51-58-00-00-01,,,,,\r\n"
        "2026-01-15T13:00:03+01:00,02-51-58-00-00-01,,,,,\r\n"
        "2026-01-15T13:00:04+01:00,02-51-58-00-00-01,,0.00e+00,0,0,0\r\n";
    EXPECT_EQ(ShortHistoryCsv(history), expected);
}

// An empty history still writes the header. The first minute merges the datagrams at 0 and 30 s:
// strength (100 + 50) / 2 = 75, BER (1e-6 + 3e-6) / 2 = 2e-6, errors 1 + 2 = 3. Lock stays 1
// because both were locked.
TEST(HistoryCsvTest, RolledUpRowsAndEmptyHistory) {
    test::ScopedTimeZone zone("UTC0");
    SignalHistory history(FixedWallClock());
    EXPECT_EQ(ShortHistoryCsv(history),
              "Time,MAC Address,Strength (%),Viterbi BER,Uncorrectable Errors,Signal,Lock\r\n");
    history.Add(PacketOf({95, kLockSignal | kLockLocked, 1, 6, 1, true}), 0);
    history.Add(PacketOf({150, kLockSignal | kLockLocked, 3, 6, 2, true}), 30'000);
    history.Add(PacketOf({95, kLockSignal | kLockLocked, 1, 6, 0, true}), 60'000);
    const std::string text =
        HistoryCsvText(history, NewestRange(history, HistoryResolution::Minutes, 1440));
    EXPECT_EQ(text,
              "Time,MAC Address,Strength (%),Viterbi BER,Uncorrectable Errors,Signal,Lock\r\n"
              "2026-01-15T12:00:00+00:00,02-51-58-00-00-01,75.0,2.00e-06,3,1,1\r\n"
              "2026-01-15T12:01:00+00:00,02-51-58-00-00-01,100.0,1.00e-06,0,1,1\r\n");
}

TEST(HistoryCsvTest, LocalTimeCarriesItsOffset) {
    struct Case {
        const char* zone;
        std::int64_t second;
        const char* text;
    };
    // Each zone is a POSIX rule, so no zone database is needed. Half-hour and negative offsets
    // print with their sign and minutes.
    const Case cases[] = {
        {"UTC0", kHistoryEpochSecond, "2026-01-15T12:00:00+00:00"},
        {test::kCentralEurope, kHistoryEpochSecond, "2026-01-15T13:00:00+01:00"},
        // Summer time: 2026-07-01T12:00:00Z.
        {test::kCentralEurope, 1782907200, "2026-07-01T14:00:00+02:00"},
        {"NST+3:30", kHistoryEpochSecond, "2026-01-15T08:30:00-03:30"},
        {"IST-5:30", kHistoryEpochSecond, "2026-01-15T17:30:00+05:30"},
    };
    for (const Case& c : cases) {
        test::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(FormatLocalIsoTime(c.second), c.text) << c.zone;
    }
}

// An existing file is replaced whole, and the written bytes match HistoryCsvText exactly. Writing
// into a directory that does not exist returns false.
TEST(HistoryCsvTest, WritesTheFileWholeOrNotAtAll) {
    test::ScopedTimeZone zone("UTC0");
    test::TempDir dir;
    SignalHistory history(FixedWallClock());
    history.Add(PacketOf(Reading{}), 0);
    const HistoryRange range = NewestRange(history, HistoryResolution::Seconds, 600);
    const auto path = dir / "history.csv";
    {
        std::ofstream old(path);
        old << "an older export that is replaced whole\n";
    }
    ASSERT_TRUE(WriteHistoryCsv(path, history, range));
    std::ifstream in(path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, HistoryCsvText(history, range));

    EXPECT_FALSE(WriteHistoryCsv(dir / "missing" / "history.csv", history, range));
}

}  // namespace
}  // namespace q58
