/*
 * Checks how the console's signal history follows a receiver by its MAC. Each stored status
 * datagram adds one sample to the seconds slots. A receiver found at a new address keeps its
 * history. Selecting another receiver empties the history until that receiver's status arrives.
 */
#include <gtest/gtest.h>

#include "platform/tick.h"
#include "q58sim/receiver_state.h"
#include "session/console_operations.h"
#include "session/console_state.h"

namespace q58 {
namespace {

constexpr MacAddress kFirst = {0x02, 0x51, 0x58, 0, 0, 0x31};
constexpr MacAddress kSecond = {0x02, 0x51, 0x58, 0, 0, 0x32};

class HistoryFollowing : public ::testing::Test {
protected:
    HistoryFollowing() {
        state.AddDevice({127, 0, 0, 31}, kFirst, 0);
        state.AddDevice({127, 0, 0, 32}, kSecond, 0);
        console.ApplySelection();
    }

    // Only the MAC is set, since that is what ties a datagram to the history; the fake clock is
    // advanced after each store so that samples fall at different times.
    void Receive(const MacAddress& mac) {
        sim::ReceiverState receiver;
        receiver.mac = mac;
        ASSERT_TRUE(state.receiverStatus().StoreStatus(sim::BuildStatusDatagram(receiver)));
        clock.Advance(1000);
    }

    // Sums statusCount over every seconds slot from oldest to newest, giving the number of samples
    // held.
    std::uint16_t SecondsHeld() const {
        const SignalHistory& history = state.signalHistory();
        std::uint16_t held = 0;
        for (std::int64_t slot = history.oldestSlot(HistoryResolution::Seconds);
             slot <= history.newestSlot(HistoryResolution::Seconds); ++slot) {
            held += history.At(HistoryResolution::Seconds, slot).statusCount;
        }
        return held;
    }

    ScopedFakeClock clock{7000};
    ConsoleState state;
    HeadlessConsole console{state};
};

TEST_F(HistoryFollowing, EveryStoredDatagramIsASample) {
    Receive(kFirst);
    Receive(kFirst);
    EXPECT_TRUE(state.signalHistory().started());
    EXPECT_EQ(state.signalHistory().mac(), kFirst);
    EXPECT_EQ(SecondsHeld(), 2);
}

TEST_F(HistoryFollowing, AnotherReceiverStartsANewHistoryAndAMoveKeepsIt) {
    Receive(kFirst);
    // The same receiver moved to a new address and port keeps its history.
    ASSERT_TRUE(FollowSelectedReceiver(console, {127, 0, 0, 41}, 0));
    Receive(kFirst);
    EXPECT_EQ(SecondsHeld(), 2);

    state.SetSelectedIndex(1);
    console.ApplySelection();
    EXPECT_FALSE(state.signalHistory().started());
    Receive(kSecond);
    EXPECT_EQ(state.signalHistory().mac(), kSecond);
    EXPECT_EQ(SecondsHeld(), 1);
}

}  // namespace
}  // namespace q58
