/*
 * SignalPipe must turn raised signals into handler calls made later from the event loop. It must
 * refuse a signal that another SignalPipe already holds, and put back the previous disposition
 * when it is destroyed.
 */
#include "platform/signal_pipe.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <vector>

#include "support/event_pump.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

TEST(SignalPipe, DeliversEachSignalOnTheEventLoop) {
    std::vector<int> received;
    SignalPipe pipe;
    ASSERT_TRUE(pipe.Install({SIGUSR1, SIGUSR2}, [&](int number) { received.push_back(number); }));
    ::raise(SIGUSR1);
    ::raise(SIGUSR2);
    EXPECT_TRUE(received.empty()) << "nothing runs inside the handler";
    // Only pumping the event loop delivers the signals, and they must arrive in the order raised,
    // within 2 s.
    ASSERT_TRUE(test::PumpEventsUntil([&] { return received.size() == 2; }, 2s));
    EXPECT_EQ(received, (std::vector<int>{SIGUSR1, SIGUSR2}));
}

TEST(SignalPipe, OneAtATimeAndThePreviousHandlingComesBack) {
    // The disposition is saved first and compared once both pipes are gone, so neither the refused
    // Install nor the successful one may leave a trace.
    struct sigaction before {};
    ::sigaction(SIGUSR1, nullptr, &before);
    {
        SignalPipe first;
        ASSERT_TRUE(first.Install({SIGUSR1}, [](int) {}));
        SignalPipe second;
        EXPECT_FALSE(second.Install({SIGUSR1}, [](int) {}));
        EXPECT_FALSE(second.installed());
    }
    struct sigaction after {};
    ::sigaction(SIGUSR1, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    SignalPipe again;
    EXPECT_TRUE(again.Install({SIGUSR1}, [](int) {}));
}

}  // namespace
}  // namespace q58
