#include "config/receiver_wait.h"

#include <gtest/gtest.h>

#include "config/command_channel.h"
#include "config/echo_peer.h"
#include "status/receiver_status.h"
#include "support/event_pump.h"
#include "support/scripted_prompts.h"
#include "support/udp_peer.h"

namespace q58 {
namespace {

using namespace test;

// A port no other test folder binds.
constexpr std::uint16_t kPort = 47611;
const MacAddress kMac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x07};

StatusDatagram DatagramOf(const MacAddress& mac) {
    StatusDatagram datagram{};
    std::copy(mac.begin(), mac.end(), datagram.begin() + 48);
    datagram[99] = 5;
    return datagram;
}

class PumpedStatusWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        status.SetReceiverIpText("127.0.0.1");
        status.SetStatusPort(kPort);
        status.OpenStatusSocket();
        ASSERT_TRUE(status.socket().isOpen());
        ASSERT_TRUE(sender.Bind("127.0.0.1", 0));
    }
    // A pump that sends `datagram` at its third run.
    WaitPump SendingPump(const StatusDatagram& datagram) {
        return [this, datagram] {
            if (++pumps == 3) {
                sender.SendTo("127.0.0.1", kPort, datagram);
            }
        };
    }

    test::ScriptedPrompts prompts;
    ReceiverStatus status;
    test::UdpPeer sender;
    int pumps = 0;
};

TEST_F(PumpedStatusWaitTest, TheWindowIsPumpedUntilTheDatagramArrives) {
    ASSERT_TRUE(ReceiverWait(SendingPump(DatagramOf(kMac))).ForStatus(status, 2000));
    EXPECT_GE(pumps, 3);
    EXPECT_EQ(status.packet().receiverMac(), kMac);
    EXPECT_TRUE(status.IsCurrent());
}

TEST_F(PumpedStatusWaitTest, ADatagramTheMacFilterDropsEndsTheWaitAsAFailure) {
    status.SetMacFilter(kMac);
    EXPECT_FALSE(
        ReceiverWait(SendingPump(DatagramOf({2, 0x51, 0x58, 9, 9, 9}))).ForStatus(status, 2000));
    EXPECT_EQ(pumps, 3) << "no second try";
}

TEST_F(PumpedStatusWaitTest, SilenceFailsAfterTheTimeOutAndAClosedSocketAtOnce) {
    EXPECT_FALSE(ReceiverWait([this] { ++pumps; }).ForStatus(status, 200));
    EXPECT_GT(pumps, 0);
    status.CloseStatusSocket();
    pumps = 0;
    EXPECT_FALSE(ReceiverWait([this] { ++pumps; }).ForStatus(status, 2000));
    EXPECT_EQ(pumps, 0);
    EXPECT_TRUE(prompts.shown().empty());
}

// The console's pump runs the event loop: the socket's own notification must not read the
// datagram the wait is for, and hears the socket again once the wait is over.
TEST_F(PumpedStatusWaitTest, AnEventLoopInThePumpLeavesTheDatagramToTheWait) {
    int stored = 0;
    status.SetStoreObserver([&stored](const StatusPacket&, std::uint32_t) { ++stored; });
    const WaitPump sending = SendingPump(DatagramOf(kMac));
    const ReceiverWait wait([&] {
        sending();
        PumpEventsFor(5ms);
    });
    ASSERT_TRUE(wait.ForStatus(status, 2000));
    EXPECT_EQ(stored, 1);

    sender.SendTo("127.0.0.1", kPort, DatagramOf(kMac));
    EXPECT_TRUE(PumpEventsUntil([&] { return stored == 2; }, 1s));
}

// The echo wait in slices: the same replies count as in one blocking receive, and the pump runs
// while none has come.
TEST(PumpedEchoWait, ALateEchoWithinTheTimeOutCountsAndTheWindowIsPumpedMeanwhile) {
    EchoPeer peer(Echo, 300ms);
    const Bytes command(22, 0x5A);
    int pumps = 0;
    const CommandChannel channel(kLoopback, kPeerPort, ReceiverWait([&] { ++pumps; }));
    EXPECT_TRUE(channel.send(command));
    EXPECT_GE(pumps, 3);
}

TEST(PumpedEchoWait, SilenceFailsAfterAboutOneSecondWhilePumping) {
    EchoPeer peer(Silent);
    const Bytes command(22, 0x5A);
    int pumps = 0;
    const CommandChannel channel(kLoopback, kPeerPort, ReceiverWait([&] { ++pumps; }));
    const auto start = Clock::now();
    EXPECT_FALSE(channel.send(command));
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, 1000ms);
    EXPECT_LE(elapsed, 3000ms);
    EXPECT_GE(pumps, 10);
}

}  // namespace
}  // namespace q58
