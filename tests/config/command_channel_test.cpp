/*
 * Tests CommandChannel::send, RetryExchange and confirmByStatus against loopback peers. A
 * parameterised suite has an EchoPeer answer a network-settings command in several wrong ways and
 * checks that only an exact, timely echo from the peer's port succeeds. Further tests cover
 * commands longer than the reply buffer, unusable hosts, a new source port per attempt, and
 * sockets left open, which are counted through Linux's /proc. The retry tests check the reported
 * attempts and the timing of four failed attempts, and the confirmByStatus tests feed status
 * datagrams from a background sender thread.
 */
#include "config/command_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/echo_peer.h"
#include "formats/command_messages.h"
#include "status/receiver_status.h"

namespace q58 {
namespace {

using namespace test;

// Real command bytes built from filled-in settings, so the echo under test has the length and
// content of an actual command.
Bytes NetworkCommand() {
    NetworkSettings settings;
    settings.statusDestIp = {192, 168, 1, 10};
    settings.subnetMask = {255, 255, 255, 0};
    settings.defaultGateway = {192, 168, 1, 1};
    settings.receiverIp = {192, 168, 1, 20};
    settings.statusDestPort = 6516;
    settings.options = 5;
    const auto command = BuildNetworkSettingsCommand(settings);
    return Bytes(command.begin(), command.end());
}

// Counts the entries of /proc/self/fd. The iterator holds a descriptor of its own during every
// count, so comparisons between counts are unaffected.
std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator{}));
}

// --- CommandChannel::send ----------------------------------------------------------------------

struct EchoCase {
    const char* name;
    EchoPeer::Answer answer;
    std::chrono::milliseconds delay;
    bool answerFromOtherPort;
    bool succeeds;
};

class CommandChannelEcho : public ::testing::TestWithParam<EchoCase> {};

TEST_P(CommandChannelEcho, SucceedsOnlyOnAByteExactTimelyEchoFromThePeer) {
    const EchoCase& param = GetParam();
    EchoPeer peer(param.answer, param.delay, param.answerFromOtherPort);
    const Bytes command = NetworkCommand();

    const CommandChannel channel(kLoopback, kPeerPort);
    EXPECT_EQ(channel.send(command), param.succeeds);

    const auto requests = peer.requests();
    // Whatever the reply, send makes exactly one request with the command's exact bytes; repeating
    // is left to RetryExchange.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], command);
}

INSTANTIATE_TEST_SUITE_P(Replies, CommandChannelEcho,
                         ::testing::Values(EchoCase{"Exact", Echo, 0ms, false, true},
                                           EchoCase{"FirstByteChanged",
                                                    [](const Bytes& r) -> std::optional<Bytes> {
                                                        Bytes b = r;
                                                        // Flipping one bit keeps the length, so only the
                                                        // comparison of the content can reject this reply.
                                                        b.front() ^= 0x01;
                                                        return b;
                                                    },
                                                    0ms, false, false},
                                           EchoCase{"LastByteChanged",
                                                    [](const Bytes& r) -> std::optional<Bytes> {
                                                        Bytes b = r;
                                                        b.back() ^= 0x80;
                                                        return b;
                                                    },
                                                    0ms, false, false},
                                           EchoCase{"OneByteShort",
                                                    [](const Bytes& r) -> std::optional<Bytes> {
                                                        // A reply one byte short or one byte long must not
                                                        // pass as a match, even though every byte it shares
                                                        // with the command is equal.
                                                        return Bytes(r.begin(), r.end() - 1);
                                                    },
                                                    0ms, false, false},
                                           EchoCase{"OneByteLong",
                                                    [](const Bytes& r) -> std::optional<Bytes> {
                                                        Bytes b = r;
                                                        b.push_back(0);
                                                        return b;
                                                    },
                                                    0ms, false, false},
                                           EchoCase{"Late", Echo, 1300ms, false, false},
                                           EchoCase{"NoEcho", Silent, 0ms, false, false},
                                           EchoCase{"FromAnotherPort", Echo, 0ms, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// One byte more than the reply buffer, so even a perfect echo cannot be received whole and send
// reports failure.
TEST(CommandChannel, ACommandLongerThanTheReplyBufferNeverSucceeds) {
    EchoPeer peer(Echo);
    const Bytes command(kCommandReplyBufferSize + 1, 0x5A);
    const CommandChannel channel(kLoopback, kPeerPort);
    EXPECT_FALSE(channel.send(command));
}

TEST(CommandChannel, ALateEchoIsNotSeenByTheNextAttempt) {
    EchoPeer peer(Echo, 1300ms);
    const Bytes command = NetworkCommand();
    const CommandChannel channel(kLoopback, kPeerPort);

    // No progress callback is passed. Two different source ports show that each attempt uses a
    // fresh socket, so the first attempt's late echo cannot reach the second.
    EXPECT_FALSE(RetryExchange(
        2, [&] { return channel.send(command); }, nullptr));
    const auto ports = peer.sourcePorts();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_NE(ports[0], ports[1]);
}

TEST(CommandChannel, AnUnusableHostFailsAtConnect) {
    const Bytes command = NetworkCommand();
    // An empty host, a name, an octet out of range and a three-part address.
    for (const char* host : {"", "receiver", "999.1.1.1", "192.168.1"}) {
        const CommandChannel channel(host, kPeerPort);
        const auto start = Clock::now();
        EXPECT_FALSE(channel.send(command)) << '"' << host << '"';
        // Failing at connect means no pause and no wait for an echo.
        EXPECT_LT(Clock::now() - start, 500ms) << '"' << host << '"';
    }
}

TEST(CommandChannel, EveryPathOutOfAnExchangeClosesItsSocket) {
    const Bytes command = NetworkCommand();
    const CommandChannel unusable("", kPeerPort);
    const CommandChannel channel(kLoopback, kPeerPort);
    // Taken after both channels exist, so anything a channel keeps open for itself is already in
    // the baseline.
    const std::size_t before = OpenDescriptors();

    unusable.send(command);  // connect fails
    channel.send(command);   // nobody on the port: refused or timed out
    {
        EchoPeer peer(Echo);
        // The peer's own socket is in withPeer, so an equal count after send means the exchange
        // closed its socket.
        const std::size_t withPeer = OpenDescriptors();
        channel.send(command);  // success
        EXPECT_EQ(OpenDescriptors(), withPeer);
    }
    {
        EchoPeer peer(Silent);
        const std::size_t withPeer = OpenDescriptors();
        channel.send(command);  // time-out
        EXPECT_EQ(OpenDescriptors(), withPeer);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// --- RetryExchange -----------------------------------------------------------------------------

struct RetryCase {
    int succeedOn;  // 0: never
    bool result;
    std::vector<int> attemptsReported;
};

class RetryLoop : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RetryLoop, StopsAtTheFirstSuccessAndReportsEveryAttempt) {
    const RetryCase& param = GetParam();
    int calls = 0;
    std::vector<int> reported;
    // The attempt succeeds on call number succeedOn, and since calls starts at 1, a succeedOn of 0
    // never matches. The callback records the 1-based number of each attempt made.
    const bool result = RetryExchange(
        kExchangeAttempts, [&] { return ++calls == param.succeedOn; },
        [&](int attempt) { reported.push_back(attempt); });
    EXPECT_EQ(result, param.result);
    EXPECT_EQ(reported, param.attemptsReported);
    // Every attempt is reported, and none is made after a success.
    EXPECT_EQ(calls, static_cast<int>(param.attemptsReported.size()));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, RetryLoop,
                         ::testing::Values(RetryCase{1, true, {1}}, RetryCase{3, true, {1, 2, 3}},
                                           RetryCase{4, true, {1, 2, 3, 4}},
                                           RetryCase{0, false, {1, 2, 3, 4}}));

TEST(CommandChannelRetry, AFailedLoopMakesFourAttemptsOfAboutOneSecondEach) {
    EchoPeer peer(Silent);
    const Bytes command = NetworkCommand();
    const CommandChannel channel(kLoopback, kPeerPort);

    std::vector<int> progress;
    const auto start = Clock::now();
    EXPECT_FALSE(RetryExchange(
        kExchangeAttempts, [&] { return channel.send(command); },
        [&](int attempt) { progress.push_back(20 * attempt); }));
    const auto elapsed = Clock::now() - start;

    EXPECT_EQ(progress, (std::vector<int>{20, 40, 60, 80}));
    EXPECT_EQ(peer.requests().size(), 4u);
    // Four silent attempts take at least 3.9 s, about a second each, and the whole loop must
    // finish within 6 s.
    EXPECT_GE(elapsed, 3900ms);
    EXPECT_LE(elapsed, 6000ms);
}

// --- confirmByStatus ---------------------------------------------------------------------------

// Sends `count` status datagrams from loopback to the status port, one every 300 ms.
class StatusSender {
public:
    explicit StatusSender(int count) {
        // Port 0 lets the system pick the sender's port.
        OpenBlockingPeer(socket_, 0);
        thread_ = std::thread([this, count] {
            const StatusDatagram status{};
            // stop_ is checked before each sleep, so a destructor that runs early waits for at
            // most one sleep and one send.
            for (int i = 0; i < count && !stop_; ++i) {
                std::this_thread::sleep_for(300ms);
                socket_.SendTo(kLoopback, kStatusPort, status);
            }
        });
    }
    ~StatusSender() {
        stop_ = true;
        thread_.join();
    }

private:
    UdpSocket socket_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

class ConfirmByStatus : public ::testing::Test {
protected:
    // The receiver's address is loopback, where both senders in these tests send from.
    void SetUp() override {
        status.SetStatusPort(kStatusPort);
        status.SetReceiverIpText(kLoopback);
        status.OpenStatusSocket();
        ASSERT_TRUE(status.socket().isOpen());
    }

    ReceiverStatus status;
};

TEST_F(ConfirmByStatus, TheStatusAfterTheDrainedOnesConfirms) {
    // Queued before the change took effect: drained, never taken as the confirmation.
    UdpSocket early;
    OpenBlockingPeer(early, 0);
    early.SendTo(kLoopback, kStatusPort, StatusDatagram{});
    // Gives the early datagram time to arrive before the drain.
    std::this_thread::sleep_for(50ms);

    StatusSender sender(2);
    // The sender's first datagram satisfies the first wait and its second the second wait.
    EXPECT_TRUE(confirmByStatus(status));
    EXPECT_TRUE(status.IsCurrent());
}

TEST_F(ConfirmByStatus, OneStatusAfterTheDrainIsNotEnough) {
    StatusSender sender(1);
    const auto start = Clock::now();
    // The single datagram arrives about 300 ms in, and nothing else comes.
    EXPECT_FALSE(confirmByStatus(status));
    // The first wait takes the one status; the second waits its full 2000 ms.
    EXPECT_GE(Clock::now() - start, 2200ms);
}

}  // namespace
}  // namespace q58
