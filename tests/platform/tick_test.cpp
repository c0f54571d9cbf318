/*
 * Tick must follow CLOCK_MONOTONIC in milliseconds truncated to 32 bits, and a ScopedFakeClock
 * replaces it with a value it sets and advances until the clock is destroyed.
 */
#include "platform/tick.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <thread>

namespace q58 {
namespace {

std::uint32_t MonotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncating to 32 bits wraps about every 49.7 days, so every comparison uses unsigned
    // differences such as tick - before.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

TEST(TickTest, FollowsTheMonotonicClock) {
    const std::uint32_t before = MonotonicMs();
    const std::uint32_t tick = Tick();
    EXPECT_LE(tick - before, 5u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint32_t elapsed = TicksSince(tick);
    EXPECT_GE(elapsed, 50u);
    EXPECT_LT(elapsed, 1000u);
}

TEST(TickTest, FakeClockReplacesTheCounterWhileItLives) {
    {
        ScopedFakeClock clock(1234);
        EXPECT_EQ(Tick(), 1234u);
        clock.Advance(10);
        EXPECT_EQ(Tick(), 1244u);
        clock.Set(7);
        EXPECT_EQ(Tick(), 7u);
        // TicksSince works from the fake value: 7 - 2 = 5.
        EXPECT_EQ(TicksSince(2), 5u);
    }
    EXPECT_LE(Tick() - MonotonicMs(), 5u);
}

TEST(TickTest, IntervalsSurviveTheWrap) {
    // Starting at 0xFFFFFFF0, advancing by 0x20 wraps to 0x10, and 0x10 - 0xFFFFFFF0 modulo 2^32
    // gives back 0x20.
    ScopedFakeClock clock(0xFFFFFFF0u);
    const std::uint32_t start = Tick();
    clock.Advance(0x20);
    EXPECT_EQ(Tick(), 0x10u);
    EXPECT_EQ(TicksSince(start), 0x20u);
}

}  // namespace
}  // namespace q58
