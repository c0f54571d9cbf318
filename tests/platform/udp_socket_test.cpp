#include "platform/udp_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "support/event_pump.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kPort = 46010;
constexpr std::uint16_t kClosedPort = 46011;

std::vector<std::uint8_t> Bytes(std::size_t length, std::uint8_t first = 1) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

class UdpSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(socket.OpenBound(kPort));
        ASSERT_TRUE(sender.OpenBoundTo("127.0.0.2", 0));
    }
    bool Send(std::size_t length) { return sender.SendTo("127.0.0.1", kPort, Bytes(length)); }

    UdpSocket socket;
    UdpSocket sender;
    std::array<std::uint8_t, 500> buffer{};
    ReceivedDatagram datagram;
};

TEST_F(UdpSocketTest, BoundPortCannotBeBoundTwice) {
    EXPECT_EQ(socket.localPort(), kPort);
    UdpSocket second;
    EXPECT_FALSE(second.OpenBound(kPort));
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(second.lastError(), 10048);
    EXPECT_FALSE(second.OpenBoundTo("127.0.0.1", kPort));
    socket.Close();
    EXPECT_TRUE(second.OpenBound(kPort));
}

TEST_F(UdpSocketTest, ReceiveReportsSourceAndLength) {
    ASSERT_TRUE(Send(138));
    ASSERT_TRUE(socket.Receive(buffer, datagram));
    EXPECT_EQ(datagram.length, 138u);
    EXPECT_EQ(datagram.sourceAddress, "127.0.0.2");
    EXPECT_EQ(datagram.sourcePort, sender.localPort());
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[137], 138);
}

TEST_F(UdpSocketTest, LongDatagramIsCutButReportsItsFullLength) {
    ASSERT_TRUE(Send(600));
    ASSERT_TRUE(socket.Receive(buffer, datagram));
    EXPECT_EQ(datagram.length, 600u);
    EXPECT_EQ(buffer[499], static_cast<std::uint8_t>(500));
    // The rest of the datagram is gone, not left for the next read.
    EXPECT_FALSE(socket.Receive(buffer, datagram));
}

TEST_F(UdpSocketTest, EmptyNonBlockingQueueReportsWouldBlock) {
    EXPECT_FALSE(socket.Receive(buffer, datagram));
    EXPECT_EQ(socket.lastError(), kErrorWouldBlock);
}

TEST_F(UdpSocketTest, BlockingReceiveTimesOut) {
    ASSERT_TRUE(socket.SetBlocking(true));
    ASSERT_TRUE(socket.SetReceiveTimeout(200));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(socket.Receive(buffer, datagram));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(socket.lastError(), kErrorTimedOut);
    EXPECT_GE(elapsed, 190ms);
    EXPECT_LT(elapsed, 1500ms);
}

TEST_F(UdpSocketTest, ClosedSocketRefusesEverything) {
    socket.Close();
    EXPECT_FALSE(socket.isOpen());
    EXPECT_FALSE(socket.Receive(buffer, datagram));
    EXPECT_EQ(socket.lastError(), 10038);
    EXPECT_FALSE(socket.SetBlocking(true));
    EXPECT_FALSE(socket.SetReceiveTimeout(100));
    EXPECT_FALSE(socket.SetReadNotification(true));
    EXPECT_FALSE(socket.SendTo("127.0.0.1", kPort, Bytes(1)));
    EXPECT_EQ(socket.localPort(), 0);
    socket.Close();
}

TEST_F(UdpSocketTest, BadAddressTextFails) {
    UdpSocket other;
    EXPECT_FALSE(other.OpenBoundTo("127.0.0", 0));
    EXPECT_FALSE(sender.SendTo("300.1.1.1", kPort, Bytes(1)));
}

TEST_F(UdpSocketTest, ConnectedSocketExchangesWithItsPeer) {
    UdpSocket client;
    ASSERT_TRUE(client.OpenConnected("127.0.0.1", kPort));
    EXPECT_NE(client.localPort(), 0);
    ASSERT_TRUE(client.Send(Bytes(22)));
    ASSERT_TRUE(socket.Receive(buffer, datagram));
    EXPECT_EQ(datagram.length, 22u);
    EXPECT_EQ(datagram.sourcePort, client.localPort());
    ASSERT_TRUE(socket.SendTo(datagram.sourceAddress, datagram.sourcePort, Bytes(22, 9)));

    ASSERT_TRUE(client.SetReceiveTimeout(1000));
    ASSERT_TRUE(client.Receive(buffer, datagram));
    EXPECT_EQ(datagram.length, 22u);
    EXPECT_EQ(buffer[0], 9);
    // Blocking from the start.
    ASSERT_TRUE(client.SetReceiveTimeout(50));
    EXPECT_FALSE(client.Receive(buffer, datagram));
    EXPECT_EQ(client.lastError(), kErrorTimedOut);
}

TEST_F(UdpSocketTest, ConnectedSocketReportsRefusedPeerAsReset) {
    UdpSocket client;
    ASSERT_TRUE(client.OpenConnected("127.0.0.1", kClosedPort));
    ASSERT_TRUE(client.SetReceiveTimeout(500));
    ASSERT_TRUE(client.Send(Bytes(22)));
    EXPECT_FALSE(client.Receive(buffer, datagram));
    EXPECT_EQ(client.lastError(), 10054);
}

TEST_F(UdpSocketTest, NotificationCallsHandlerWhileDatagramsAreQueued) {
    int calls = 0;
    socket.SetReadHandler([&] {
        ++calls;
        socket.Receive(buffer, datagram);
    });
    // Set after opening: the handler still gets notifications.
    ASSERT_TRUE(Send(10));
    ASSERT_TRUE(Send(11));
    ASSERT_TRUE(test::PumpEventsUntil([&] { return calls == 2; }));
    EXPECT_EQ(datagram.length, 11u);

    ASSERT_TRUE(socket.SetReadNotification(false));
    ASSERT_TRUE(Send(12));
    test::PumpEventsFor(50ms);
    EXPECT_EQ(calls, 2);
    ASSERT_TRUE(socket.SetReadNotification(true));
    ASSERT_TRUE(test::PumpEventsUntil([&] { return calls == 3; }));
    EXPECT_EQ(datagram.length, 12u);
}

TEST_F(UdpSocketTest, HandlerMayCloseTheSocket) {
    int calls = 0;
    socket.SetReadHandler([&] {
        ++calls;
        socket.Close();
    });
    ASSERT_TRUE(Send(10));
    ASSERT_TRUE(Send(11));
    ASSERT_TRUE(test::PumpEventsUntil([&] { return calls == 1; }));
    test::PumpEventsFor(50ms);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(socket.isOpen());
}

TEST_F(UdpSocketTest, BlockingReadScopeSwitchesModesAndBack) {
    int calls = 0;
    socket.SetReadHandler([&] {
        ++calls;
        socket.Receive(buffer, datagram);
    });
    {
        BlockingReadScope scope(socket, 100);
        ASSERT_TRUE(scope.prepared());
        ASSERT_TRUE(Send(5));
        test::PumpEventsFor(30ms);
        EXPECT_EQ(calls, 0);
        ASSERT_TRUE(socket.Receive(buffer, datagram));
        EXPECT_FALSE(socket.Receive(buffer, datagram));
        EXPECT_EQ(socket.lastError(), kErrorTimedOut);
        EXPECT_TRUE(scope.Restore());
        EXPECT_TRUE(scope.Restore());
    }
    EXPECT_FALSE(socket.Receive(buffer, datagram));
    EXPECT_EQ(socket.lastError(), kErrorWouldBlock);
    ASSERT_TRUE(Send(6));
    EXPECT_TRUE(test::PumpEventsUntil([&] { return calls == 1; }));
}

TEST_F(UdpSocketTest, BlockingReadScopeOnClosedSocketIsNotPrepared) {
    socket.Close();
    BlockingReadScope scope(socket, 100);
    EXPECT_FALSE(scope.prepared());
    EXPECT_FALSE(scope.Restore());
}

}  // namespace
}  // namespace q58
