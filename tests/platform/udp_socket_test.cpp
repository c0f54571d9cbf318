/*
 * Exercises UdpSocket over loopback. It covers binding, non-blocking and timed blocking receives,
 * truncation, connected sockets and event-loop read notifications. It also covers
 * BlockingReadScope, which switches a socket to blocking reads and back, receives interrupted by
 * signals, and the kernel filter on length and source. Senders bind to other 127.x addresses so
 * that receivers can tell sources apart. lastError is compared either with named constants or with
 * the fixed numbers the socket reports.
 */
#include "platform/udp_socket.h"

#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "support/event_pump.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

// Every fixture binds kPort. Nothing in these tests binds kClosedPort, so sends to it find no
// listener.
constexpr std::uint16_t kPort = 46010;
constexpr std::uint16_t kClosedPort = 46011;

// Byte i holds first + i cut to 8 bits. Bytes(600)[499] is 1 + 499 = 500, stored as 244, which is
// why the long-datagram test compares with static_cast<std::uint8_t>(500).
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
    // The buffer holds 500 bytes; longer datagrams are cut to that size.
    std::array<std::uint8_t, 500> buffer{};
    ReceivedDatagram datagram;
};

TEST_F(UdpSocketTest, BoundPortCannotBeBoundTwice) {
    EXPECT_EQ(socket.localPort(), kPort);
    UdpSocket second;
    // A failed open must leave the second socket closed and set lastError.
    EXPECT_FALSE(second.OpenBound(kPort));
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(second.lastError(), 10048);
    EXPECT_FALSE(second.OpenBoundTo("127.0.0.1", kPort));
    socket.Close();
    // Once the first socket is closed, the port is free to bind again.
    EXPECT_TRUE(second.OpenBound(kPort));
}

TEST_F(UdpSocketTest, ReceiveReportsSourceAndLength) {
    ASSERT_TRUE(Send(138));
    ASSERT_TRUE(socket.Receive(buffer, datagram));
    EXPECT_EQ(datagram.length, 138u);
    EXPECT_EQ(FormatIpv4(datagram.sourceAddress), "127.0.0.2");
    EXPECT_EQ(datagram.sourcePort, sender.localPort());
    EXPECT_EQ(buffer[0], 1);
    // buffer[137] is 1 + 137 = 138, the last byte sent.
    EXPECT_EQ(buffer[137], 138);
}

TEST_F(UdpSocketTest, LongDatagramIsCutButReportsItsFullLength) {
    ASSERT_TRUE(Send(600));
    ASSERT_TRUE(socket.Receive(buffer, datagram));
    // length reports the datagram's full 600 bytes, although only 500 fit in the buffer.
    EXPECT_EQ(datagram.length, 600u);
    EXPECT_EQ(buffer[499], static_cast<std::uint8_t>(500));
    // The rest of the datagram is gone, not left for the next read.
    EXPECT_FALSE(socket.Receive(buffer, datagram));
}

TEST_F(UdpSocketTest, EmptyNonBlockingQueueReportsWouldBlock) {
    // A socket opened with OpenBound starts non-blocking, so an empty queue fails at once with
    // kErrorWouldBlock instead of waiting.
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
    // The lower bound leaves 10 ms of slack below the 200 ms time-out; the upper bound only
    // catches a wait that never ended.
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
    // Closing an already closed socket is allowed.
    socket.Close();
}

TEST_F(UdpSocketTest, BadAddressTextFails) {
    UdpSocket other;
    // "127.0.0" has only three parts and 300 is above 255, so both texts must be rejected.
    EXPECT_FALSE(other.OpenBoundTo("127.0.0", 0));
    EXPECT_FALSE(sender.SendTo("300.1.1.1", kPort, Bytes(1)));
}

TEST_F(UdpSocketTest, ConnectedSocketExchangesWithItsPeer) {
    UdpSocket client;
    // The connected client gets an ephemeral local port, which the server sees as the source and
    // replies to.
    ASSERT_TRUE(client.OpenConnected("127.0.0.1", kPort));
    EXPECT_NE(client.localPort(), 0);
    ASSERT_TRUE(client.Send(Bytes(22)));
    ASSERT_TRUE(socket.Receive(buffer, datagram));
    EXPECT_EQ(datagram.length, 22u);
    EXPECT_EQ(datagram.sourcePort, client.localPort());
    // The reply starts at byte value 9, so the client can tell it apart from its own bytes.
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
    // Loopback answers a datagram sent to a port with no listener with a port-unreachable message.
    // A connected UDP socket picks this up as an error on its next receive, which the test expects
    // as 10054 within the 500 ms time-out.
    ASSERT_TRUE(client.OpenConnected("127.0.0.1", kClosedPort));
    ASSERT_TRUE(client.SetReceiveTimeout(500));
    ASSERT_TRUE(client.Send(Bytes(22)));
    EXPECT_FALSE(client.Receive(buffer, datagram));
    EXPECT_EQ(client.lastError(), 10054);
}

TEST_F(UdpSocketTest, NotificationCallsHandlerWhileDatagramsAreQueued) {
    int calls = 0;
    // The handler reads one datagram per call, so two queued datagrams give two calls, and the
    // last one read is 11 bytes long.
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
    // With notification off, datagram 12 stays queued, and 50 ms of pumping brings no call.
    test::PumpEventsFor(50ms);
    EXPECT_EQ(calls, 2);
    ASSERT_TRUE(socket.SetReadNotification(true));
    // Turning notification back on, with no new send, must fire for the datagram already waiting.
    ASSERT_TRUE(test::PumpEventsUntil([&] { return calls == 3; }));
    EXPECT_EQ(datagram.length, 12u);
}

TEST_F(UdpSocketTest, HandlerMayCloseTheSocket) {
    int calls = 0;
    // The handler never reads; closing on the first call must stop any further calls, although a
    // second datagram was sent.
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
        // Inside the scope the socket blocks with a 100 ms time-out and the read handler is not
        // called, so datagram 5 stays queued for the direct Receive.
        BlockingReadScope scope(socket, 100);
        ASSERT_TRUE(scope.prepared());
        ASSERT_TRUE(Send(5));
        test::PumpEventsFor(30ms);
        EXPECT_EQ(calls, 0);
        ASSERT_TRUE(socket.Receive(buffer, datagram));
        // The queue is empty now, so the blocking read waits 100 ms and reports a time-out, not
        // would-block.
        EXPECT_FALSE(socket.Receive(buffer, datagram));
        EXPECT_EQ(socket.lastError(), kErrorTimedOut);
        EXPECT_TRUE(scope.Restore());
        // Restore may be called more than once; the second call must still report success.
        EXPECT_TRUE(scope.Restore());
    }
    // After the scope the socket is non-blocking again, and notification is back, so datagram 6
    // reaches the handler.
    EXPECT_FALSE(socket.Receive(buffer, datagram));
    EXPECT_EQ(socket.lastError(), kErrorWouldBlock);
    ASSERT_TRUE(Send(6));
    EXPECT_TRUE(test::PumpEventsUntil([&] { return calls == 1; }));
}

TEST_F(UdpSocketTest, BlockingReadScopeOnClosedSocketIsNotPrepared) {
    socket.Close();
    // On a closed socket the scope prepares nothing, and Restore reports false.
    BlockingReadScope scope(socket, 100);
    EXPECT_FALSE(scope.prepared());
    EXPECT_FALSE(scope.Restore());
}

}  // namespace
}  // namespace q58

namespace q58 {
namespace {

// The console's own signal handling: a handler installed with SA_RESTART.
class ScopedRestartingHandler {
public:
    // The captureless lambda converts to a plain handler function. SA_RESTART asks the kernel to
    // restart interrupted system calls where it can. The previous action is saved here and
    // restored by the destructor.
    explicit ScopedRestartingHandler(int signalNumber) : signalNumber_(signalNumber) {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signalNumber_, &action, &previous_);
    }
    ~ScopedRestartingHandler() { ::sigaction(signalNumber_, &previous_, nullptr); }

private:
    int signalNumber_;
    struct sigaction previous_ {};
};

// Signals the waiting thread `signalCount` times, 50 ms apart, then sends one datagram when asked.
class InterruptingPeer {
public:
    // Signals arrive at about 100, 150 and 200 ms after construction, and the datagram at about
    // 250 ms. [=] copies the waiter, the count and the payload into the thread.
    InterruptingPeer(pthread_t waiter, int signalCount,
                     std::optional<std::vector<std::uint8_t>> send)
        : thread_([=] {
              std::this_thread::sleep_for(100ms);
              for (int i = 0; i < signalCount; ++i) {
                  ::pthread_kill(waiter, SIGUSR1);
                  std::this_thread::sleep_for(50ms);
              }
              if (send) {
                  UdpSocket sender;
                  if (sender.OpenBoundTo("127.0.0.2", 0)) {
                      sender.SendTo("127.0.0.1", kPort, *send);
                  }
              }
          }) {}
    // Joining in the destructor ensures every signal and the datagram were sent before the test
    // inspects the result.
    ~InterruptingPeer() { thread_.join(); }

private:
    std::thread thread_;
};

TEST(UdpSocketSignals, ASignalDoesNotEndABlockingReceive) {
    const ScopedRestartingHandler handler(SIGUSR1);
    struct Case {
        const char* name;
        bool datagramFollows;
    };
    for (const Case c : {Case{"datagram after the signals", true}, Case{"no datagram", false}}) {
        SCOPED_TRACE(c.name);
        UdpSocket socket;
        ASSERT_TRUE(socket.OpenBound(kPort));
        // The scope gives the receive a 1500 ms time-out, and it is prepared before the peer
        // starts signalling.
        BlockingReadScope blocking(socket, 1500);
        ASSERT_TRUE(blocking.prepared());
        std::array<std::uint8_t, 500> buffer{};
        ReceivedDatagram datagram;
        const auto start = std::chrono::steady_clock::now();
        bool received = false;
        {
            // The peer starts only after the socket is bound, so its datagram cannot reach an
            // unbound port; the block ends when the peer's thread is joined.
            const InterruptingPeer peer(
                ::pthread_self(), 3,
                c.datagramFollows ? std::optional(Bytes(138, 7)) : std::nullopt);
            received = socket.Receive(buffer, datagram);
        }
        // The wait is measured from before the peer started, and it includes the join.
        const auto waited = std::chrono::steady_clock::now() - start;
        if (c.datagramFollows) {
            ASSERT_TRUE(received) << "error " << socket.lastError();
            EXPECT_EQ(datagram.length, 138u);
            EXPECT_EQ(FormatIpv4(datagram.sourceAddress), "127.0.0.2");
            EXPECT_EQ(buffer[0], 7);
        } else {
            EXPECT_FALSE(received);
            EXPECT_EQ(socket.lastError(), kErrorTimedOut) << "a signal is not an error";
            // The signals came early; only the whole time-out ends the wait.
            EXPECT_GE(waited, 1400ms);
        }
    }
}

}  // namespace
}  // namespace q58

namespace q58 {
namespace {

// What a socket with a kernel filter still queues, in arrival order, read without blocking.
std::vector<std::pair<std::string, std::size_t>> Queued(UdpSocket& socket) {
    // The loop relies on the socket being non-blocking and stops at the first failed receive.
    std::vector<std::pair<std::string, std::size_t>> queued;
    std::array<std::uint8_t, 500> buffer{};
    ReceivedDatagram datagram;
    while (socket.Receive(buffer, datagram)) {
        queued.emplace_back(FormatIpv4(datagram.sourceAddress), datagram.length);
    }
    return queued;
}

TEST(UdpSocketKernelFilter, OnlyTheLengthAndSourceItNamesAreQueued) {
    UdpSocket senderA;
    UdpSocket senderB;
    ASSERT_TRUE(senderA.OpenBoundTo("127.0.0.5", 0));
    ASSERT_TRUE(senderB.OpenBoundTo("127.0.0.6", 0));
    // Each sender sends lengths 137, 138 and 139 in turn, first A and then B. The 50 ms sleep lets
    // all six arrive before draining.
    const auto sendAll = [&] {
        for (UdpSocket* sender : {&senderA, &senderB}) {
            for (const std::size_t length : {137u, 138u, 139u}) {
                ASSERT_TRUE(sender->SendTo("127.0.0.1", kPort, Bytes(length)));
            }
        }
        std::this_thread::sleep_for(50ms);
    };
    using Queue = std::vector<std::pair<std::string, std::size_t>>;
    struct Case {
        const char* name;
        std::optional<DatagramFilter> filter;
        Queue expected;
    };
    // The expectations show that the filter keeps only datagrams of exactly the given length, and,
    // when a source is given, only those from that source. A nullopt filter passes all six in
    // arrival order.
    const Case cases[] = {
        {"source and length", DatagramFilter{138, Ipv4Address{127, 0, 0, 5}}, {{"127.0.0.5", 138}}},
        {"another source", DatagramFilter{138, Ipv4Address{127, 0, 0, 6}}, {{"127.0.0.6", 138}}},
        {"length only",
         DatagramFilter{138, std::nullopt},
         {{"127.0.0.5", 138}, {"127.0.0.6", 138}}},
        {"none",
         std::nullopt,
         {{"127.0.0.5", 137},
          {"127.0.0.5", 138},
          {"127.0.0.5", 139},
          {"127.0.0.6", 137},
          {"127.0.0.6", 138},
          {"127.0.0.6", 139}}},
    };
    // One socket serves every case, so each Queued call must drain the queue completely, or
    // leftovers would appear in the next case.
    UdpSocket socket;
    ASSERT_TRUE(socket.OpenBound(kPort));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changed on the open socket, and kept when it is opened again.
        EXPECT_TRUE(socket.SetKernelFilter(c.filter));
        EXPECT_EQ(socket.kernelFilter(), c.filter);
        sendAll();
        EXPECT_EQ(Queued(socket), c.expected);
        // Reopening the same object on kPort must carry the filter over to the new socket, which
        // the repeated send checks.
        ASSERT_TRUE(socket.OpenBound(kPort));
        sendAll();
        EXPECT_EQ(Queued(socket), c.expected);
    }
}

}  // namespace
}  // namespace q58
