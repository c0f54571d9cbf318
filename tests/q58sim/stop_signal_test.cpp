/*
 * Checks StopSignal: raised SIGTERM and SIGINT reach the callback through the event loop in order,
 * never inside the handler. Only one instance may install at a time, and the earlier SIGTERM
 * action returns when it is destroyed.
 */
#include "q58sim/stop_signal.h"

#include <gtest/gtest.h>

#include <csignal>

#include "support/event_pump.h"

namespace q58::sim {
namespace {

using namespace std::chrono_literals;

TEST(StopSignalTest, SignalsArriveOnTheEventLoopAndTheOldHandlersComeBack) {
    // Holds the action in place before the block, compared after it ends.
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        StopSignal stop;
        std::vector<int> received;
        ASSERT_TRUE(stop.Install([&](int number) { received.push_back(number); }));
        ::raise(SIGTERM);
        ::raise(SIGINT);
        // Nothing happens inside the handler itself.
        EXPECT_TRUE(received.empty());
        EXPECT_TRUE(test::PumpEventsUntil([&] { return received.size() == 2; }, 1000ms));
        EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
        StopSignal second;
        EXPECT_FALSE(second.Install([](int) {})) << "one at a time";
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace q58::sim
