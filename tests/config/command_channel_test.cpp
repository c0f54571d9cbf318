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

#include "config/command_messages.h"
#include "config/pid_table_channel.h"
#include "platform/udp_socket.h"
#include "status/receiver_status.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr const char* kLoopback = "127.0.0.1";
constexpr std::uint16_t kPeerPort = 47101;
constexpr std::uint16_t kOtherPeerPort = 47102;
constexpr std::uint16_t kStatusPort = 47103;

// A socket on loopback that a test thread reads and writes with blocking calls.
void OpenBlockingPeer(UdpSocket& socket, std::uint16_t port) {
    ASSERT_TRUE(socket.OpenBoundTo(kLoopback, port)) << "port " << port;
    ASSERT_TRUE(socket.SetBlocking(true));
    ASSERT_TRUE(socket.SetReceiveTimeout(50));
}

// A receiver stand-in on loopback: answers every request with what `answer` makes of it (nothing
// for std::nullopt), after `delay`, from its own port or from a second socket. Runs in its own
// thread with a hard time limit, so a test never hangs on it.
class EchoPeer {
public:
    using Answer = std::function<std::optional<Bytes>(const Bytes& request)>;

    explicit EchoPeer(Answer answer, std::chrono::milliseconds delay = 0ms,
                      bool answerFromOtherPort = false)
        : answer_(std::move(answer)), delay_(delay) {
        OpenBlockingPeer(socket_, kPeerPort);
        if (answerFromOtherPort) {
            OpenBlockingPeer(otherSocket_, kOtherPeerPort);
        }
        thread_ = std::thread([this] { Run(); });
    }

    ~EchoPeer() {
        stop_ = true;
        thread_.join();
    }

    std::vector<Bytes> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::uint16_t> sourcePorts() const {
        std::lock_guard lock(mutex_);
        return sourcePorts_;
    }

private:
    void Run() {
        const auto deadline = Clock::now() + 20s;
        Bytes buffer(512);
        while (socket_.isOpen() && !stop_ && Clock::now() < deadline) {
            ReceivedDatagram received;
            if (!socket_.Receive(buffer, received)) {
                continue;
            }
            const Bytes request(buffer.begin(), buffer.begin() + received.length);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
                sourcePorts_.push_back(received.sourcePort);
            }
            const auto reply = answer_(request);
            if (!reply) {
                continue;
            }
            std::this_thread::sleep_for(delay_);
            UdpSocket& from = otherSocket_.isOpen() ? otherSocket_ : socket_;
            from.SendTo(received.sourceAddress, received.sourcePort, *reply);
        }
    }

    Answer answer_;
    std::chrono::milliseconds delay_;
    UdpSocket socket_;
    UdpSocket otherSocket_;
    std::atomic<bool> stop_ = false;
    mutable std::mutex mutex_;
    std::vector<Bytes> requests_;
    std::vector<std::uint16_t> sourcePorts_;
    std::thread thread_;
};

std::optional<Bytes> Echo(const Bytes& request) {
    return request;
}
std::optional<Bytes> Silent(const Bytes&) {
    return std::nullopt;
}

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

    CommandChannel channel;
    channel.host = kLoopback;
    channel.port = kPeerPort;
    channel.data = command;
    EXPECT_EQ(channel.send(), param.succeeds);

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], command);
}

INSTANTIATE_TEST_SUITE_P(Replies, CommandChannelEcho,
                         ::testing::Values(EchoCase{"Exact", Echo, 0ms, false, true},
                                           EchoCase{"FirstByteChanged",
                                                    [](const Bytes& r) -> std::optional<Bytes> {
                                                        Bytes b = r;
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

TEST(CommandChannel, ACommandLongerThanTheReplyBufferNeverSucceeds) {
    EchoPeer peer(Echo);
    const Bytes command(kCommandReplyBufferSize + 1, 0x5A);
    CommandChannel channel;
    channel.host = kLoopback;
    channel.port = kPeerPort;
    channel.data = command;
    EXPECT_FALSE(channel.send());
}

TEST(CommandChannel, ALateEchoIsNotSeenByTheNextAttempt) {
    EchoPeer peer(Echo, 1300ms);
    const Bytes command = NetworkCommand();
    CommandChannel channel;
    channel.host = kLoopback;
    channel.port = kPeerPort;
    channel.data = command;

    EXPECT_FALSE(RetryExchange(
        2, [&] { return channel.send(); }, nullptr));
    const auto ports = peer.sourcePorts();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_NE(ports[0], ports[1]);
}

TEST(CommandChannel, AnUnusableHostFailsAtConnect) {
    const Bytes command = NetworkCommand();
    for (const char* host : {"", "receiver", "999.1.1.1", "192.168.1"}) {
        CommandChannel channel;
        channel.host = host;
        channel.port = kPeerPort;
        channel.data = command;
        const auto start = Clock::now();
        EXPECT_FALSE(channel.send()) << '"' << host << '"';
        // Failing at connect means no pause and no wait for an echo.
        EXPECT_LT(Clock::now() - start, 500ms) << '"' << host << '"';
    }
}

TEST(CommandChannel, EveryPathOutOfAnExchangeClosesItsSocket) {
    const Bytes command = NetworkCommand();
    CommandChannel channel;
    channel.port = kPeerPort;
    channel.data = command;
    const std::size_t before = OpenDescriptors();

    channel.host = "";
    channel.send();  // connect fails
    channel.host = kLoopback;
    channel.send();  // nobody on the port: refused or timed out
    {
        EchoPeer peer(Echo);
        const std::size_t withPeer = OpenDescriptors();
        channel.send();  // success
        EXPECT_EQ(OpenDescriptors(), withPeer);
    }
    {
        EchoPeer peer(Silent);
        const std::size_t withPeer = OpenDescriptors();
        channel.send();  // time-out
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
    const bool result = RetryExchange(
        kExchangeAttempts, [&] { return ++calls == param.succeedOn; },
        [&](int attempt) { reported.push_back(attempt); });
    EXPECT_EQ(result, param.result);
    EXPECT_EQ(reported, param.attemptsReported);
    EXPECT_EQ(calls, static_cast<int>(param.attemptsReported.size()));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, RetryLoop,
                         ::testing::Values(RetryCase{1, true, {1}}, RetryCase{3, true, {1, 2, 3}},
                                           RetryCase{4, true, {1, 2, 3, 4}},
                                           RetryCase{0, false, {1, 2, 3, 4}}));

TEST(CommandChannelRetry, AFailedLoopMakesFourAttemptsOfAboutOneSecondEach) {
    EchoPeer peer(Silent);
    const Bytes command = NetworkCommand();
    CommandChannel channel;
    channel.host = kLoopback;
    channel.port = kPeerPort;
    channel.data = command;

    std::vector<int> progress;
    const auto start = Clock::now();
    EXPECT_FALSE(RetryExchange(
        kExchangeAttempts, [&] { return channel.send(); },
        [&](int attempt) { progress.push_back(20 * attempt); }));
    const auto elapsed = Clock::now() - start;

    EXPECT_EQ(progress, (std::vector<int>{20, 40, 60, 80}));
    EXPECT_EQ(peer.requests().size(), 4u);
    EXPECT_GE(elapsed, 3900ms);
    EXPECT_LE(elapsed, 6000ms);
}

// --- PidTableChannel ---------------------------------------------------------------------------

// A reply as a receiver sends it: wire order, an arbitrary header.
Bytes WireTable() {
    Bytes image(kPidTableImageSize, 0);
    image[0] = 0xAB;
    image[1] = 0xCD;
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        image[2 + 8 * i + 6] = 0x1F;
        image[2 + 8 * i + 7] = 0xFF;
    }
    // Entry 0: opaque bytes, a word, PID 100 with the MPE flag.
    const Bytes entry0 = {1, 2, 3, 4, 0x12, 0x34, 0x20, 0x64};
    std::copy(entry0.begin(), entry0.end(), image.begin() + 2);
    // Entry 1: empty with every high bit set; entry 2: empty with bit 15 only.
    image[2 + 8 + 6] = 0xFF;
    image[2 + 16 + 6] = 0x9F;
    // Entry 3: PID 0x0ABC with bits 14..15 carried through.
    image[2 + 24 + 6] = 0xCA;
    image[2 + 24 + 7] = 0xBC;
    return image;
}

PidTable SentinelTable() {
    PidTable table;
    table.header = {0x11, 0x22};
    table.entries[5].pidWord = 0x2101;
    table.entries[5].word = 0x7777;
    return table;
}

TEST(PidTableChannelDownload, AcceptsAny130ByteReplyInHostOrderWithEmptyEntriesNormalised) {
    EchoPeer peer([](const Bytes&) -> std::optional<Bytes> { return WireTable(); });
    PidTableChannel channel;
    channel.host = kLoopback;
    channel.port = kPeerPort;
    channel.table = SentinelTable();

    ASSERT_TRUE(channel.download());

    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0], (Bytes{0x00, 0x01}));
    const PidTable& table = channel.table;
    EXPECT_EQ(table.header, (std::array<std::uint8_t, 2>{0xAB, 0xCD}));
    EXPECT_EQ(table.entries[0].opaque, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(table.entries[0].word, 0x1234);
    EXPECT_EQ(table.entries[0].pidWord, 0x2064);
    EXPECT_EQ(table.entries[1].pidWord, kPidWordEmpty);
    EXPECT_EQ(table.entries[2].pidWord, kPidWordEmpty);
    EXPECT_EQ(table.entries[3].pidWord, 0xCABC);
    for (std::size_t i = 4; i < kPidEntryCount; ++i) {
        EXPECT_EQ(table.entries[i], PidEntry{}) << "entry " << i;
    }
}

struct DownloadFailure {
    const char* name;
    EchoPeer::Answer answer;
};

class PidTableChannelDownloadFailure : public ::testing::TestWithParam<DownloadFailure> {};

TEST_P(PidTableChannelDownloadFailure, LeavesTheTableUntouched) {
    EchoPeer peer(GetParam().answer);
    PidTableChannel channel;
    channel.host = kLoopback;
    channel.port = kPeerPort;
    channel.table = SentinelTable();

    EXPECT_FALSE(channel.download());
    EXPECT_EQ(channel.table, SentinelTable());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PidTableChannelDownloadFailure,
    ::testing::Values(DownloadFailure{"OneByteShort",
                                      [](const Bytes&) -> std::optional<Bytes> {
                                          const Bytes image = WireTable();
                                          return Bytes(image.begin(), image.end() - 1);
                                      }},
                      DownloadFailure{"OneByteLong",
                                      [](const Bytes&) -> std::optional<Bytes> {
                                          Bytes image = WireTable();
                                          image.push_back(0);
                                          return image;
                                      }},
                      DownloadFailure{"EchoOfTheRequest", Echo},
                      DownloadFailure{"NoReply", Silent}),
    [](const auto& info) { return std::string(info.param.name); });

PidTable TableToUpload() {
    PidTable table;
    table.header = {0xAB, 0xCD};  // as last downloaded
    table.entries[0].pidWord = 0x2000 | 100;
    table.entries[3].pidWord = 0x2000 | 8190;
    table.entries[7].opaque = {9, 8, 7, 6};
    table.entries[7].word = 0xBEEF;
    table.entries[7].pidWord = 0x0ABC;
    return table;
}

TEST(PidTableChannelUpload, SendsTheUploadImageAndSucceedsOnItsExactEcho) {
    EchoPeer peer(Echo);
    PidTableChannel channel;
    channel.host = kLoopback;
    channel.port = kPeerPort;
    channel.table = TableToUpload();

    ASSERT_TRUE(channel.upload());

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Bytes& sent = requests[0];
    const PidTableImage expected = BuildPidTableImage(TableToUpload());
    EXPECT_EQ(sent, Bytes(expected.begin(), expected.end()));
    EXPECT_EQ(sent[0], 0x00);
    EXPECT_EQ(sent[1], 0x02);
    // Only the header changes, and the entries stay in host order.
    PidTable expectedTable = TableToUpload();
    expectedTable.header = {0x00, 0x02};
    EXPECT_EQ(channel.table, expectedTable);
}

struct UploadFailure {
    const char* name;
    EchoPeer::Answer answer;
};

class PidTableChannelUploadFailure : public ::testing::TestWithParam<UploadFailure> {};

TEST_P(PidTableChannelUploadFailure, FailsAndLeavesTheEntriesUnchanged) {
    EchoPeer peer(GetParam().answer);
    PidTableChannel channel;
    channel.host = kLoopback;
    channel.port = kPeerPort;
    channel.table = TableToUpload();

    EXPECT_FALSE(channel.upload());
    EXPECT_EQ(channel.table.entries, TableToUpload().entries);
}

std::optional<Bytes> WithByteChanged(const Bytes& request, std::size_t index) {
    Bytes b = request;
    b.at(index) ^= 0x01;
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Echoes, PidTableChannelUploadFailure,
    ::testing::Values(
        UploadFailure{"HeaderChanged", [](const Bytes& r) { return WithByteChanged(r, 1); }},
        UploadFailure{"LastByteChanged", [](const Bytes& r) { return WithByteChanged(r, 129); }},
        UploadFailure{
            "OneByteShort",
            [](const Bytes& r) -> std::optional<Bytes> { return Bytes(r.begin(), r.end() - 1); }},
        UploadFailure{"OneByteLong",
                      [](const Bytes& r) -> std::optional<Bytes> {
                          Bytes b = r;
                          b.push_back(0);
                          return b;
                      }},
        UploadFailure{"NoEcho", Silent}),
    [](const auto& info) { return std::string(info.param.name); });

// --- confirmByStatus ---------------------------------------------------------------------------

// Sends `count` status datagrams from loopback to the status port, one every 300 ms.
class StatusSender {
public:
    explicit StatusSender(int count) {
        OpenBlockingPeer(socket_, 0);
        thread_ = std::thread([this, count] {
            const StatusDatagram status{};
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
    std::this_thread::sleep_for(50ms);

    StatusSender sender(2);
    EXPECT_TRUE(confirmByStatus(status));
    EXPECT_TRUE(status.IsCurrent());
}

TEST_F(ConfirmByStatus, OneStatusAfterTheDrainIsNotEnough) {
    StatusSender sender(1);
    const auto start = Clock::now();
    EXPECT_FALSE(confirmByStatus(status));
    // The first wait takes the one status; the second waits its full 2000 ms.
    EXPECT_GE(Clock::now() - start, 2200ms);
}

}  // namespace
}  // namespace q58
