/*
 * Exercises the two status sockets over loopback UDP. TaggedStatus(n) sends a 138-byte datagram
 * whose uncorrectable byte is n, and uncorrectableTotal sums the counts of stored datagrams, so
 * each total shows exactly which datagrams were kept. The StatusSocket owned by ReceiverStatus
 * takes only 138-byte datagrams from the followed address. A datagram from a new source port is
 * accepted only 400 ms or more after the last accepted one. Its event-loop notification stores
 * into the record, while WaitDatagram only fills the caller's buffer. The DetectorSocket reports
 * every 138-byte datagram to its owner and filters by address in WaitDatagram only when asked. The
 * last tests check the length and address filter each socket installs in the kernel.
 */
#include "status/status_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/tick.h"
#include "platform/udp_socket.h"
#include "status/receiver_status.h"
#include "status/status_test_datagrams.h"
#include "support/event_pump.h"
#include "support/scripted_prompts.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;
using test::TaggedBytes;
using test::TaggedStatus;

// Fixed loopback ports, one per socket role, so the fixtures' sockets don't collide.
constexpr std::uint16_t kStatusPort = 46110;
constexpr std::uint16_t kBusyPort = 46111;
constexpr std::uint16_t kDetectorPort = 46112;

// Binds a sender to a fixed source port; the well-known ports of the hold-off cases need root,
// so others fall back to ports of this test folder's range.
void BindSender(UdpSocket& sender, const char* address, std::uint16_t preferred,
                std::uint16_t fallback) {
    if (!sender.OpenBoundTo(address, preferred)) {
        ASSERT_TRUE(sender.OpenBoundTo(address, fallback));
    }
}

std::chrono::milliseconds Elapsed(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 since);
}

class StatusSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        status.SetReceiverIpText("127.0.0.1");
        status.SetStatusPort(kStatusPort);
        status.OpenStatusSocket();
        ASSERT_TRUE(status.socket().isOpen());
        ASSERT_TRUE(receiver.OpenBoundTo("127.0.0.1", 0));
    }

    static bool SendFrom(UdpSocket& sender, std::span<const std::uint8_t> bytes) {
        return sender.SendTo("127.0.0.1", kStatusPort, bytes);
    }
    bool PumpUntilTotal(std::uint32_t total) {
        // Returns what PumpEventsUntil returns once the sum of stored counts reaches total.
        return test::PumpEventsUntil([&] { return status.uncorrectableTotal() >= total; });
    }

    // Records any boxes shown, so the tests can require that failures stay silent.
    test::ScriptedPrompts prompts;
    ReceiverStatus status;
    UdpSocket receiver;  // the followed receiver, on the address the record expects
};

TEST_F(StatusSocketTest, NotificationStoresAcceptedDatagram) {
    ASSERT_TRUE(SendFrom(receiver, TaggedStatus(5)));
    ASSERT_TRUE(PumpUntilTotal(5));
    EXPECT_TRUE(status.newStatus());
    EXPECT_TRUE(status.IsCurrent());
    EXPECT_EQ(status.socket().lastSourcePort(), receiver.localPort());
}

TEST_F(StatusSocketTest, WrongLengthsNeverReachTheRecord) {
    std::uint32_t expected = 0;
    // Each wrong length carries tag 100, so a wrongly stored datagram would make the total jump by
    // 100 instead of by 1.
    for (const std::size_t length : {0u, 137u, 139u, 500u, 600u}) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(SendFrom(receiver, TaggedBytes(length, 100)));
        // Loopback delivers in order: once the marker is stored, the datagram before it has
        // been through the notification.
        ASSERT_TRUE(SendFrom(receiver, TaggedStatus(1)));
        expected += 1;
        ASSERT_TRUE(PumpUntilTotal(expected));
        EXPECT_EQ(status.uncorrectableTotal(), expected);
    }
}

TEST_F(StatusSocketTest, WaitSkipsWrongLengths) {
    StatusDatagram out{};
    ASSERT_TRUE(SendFrom(receiver, TaggedBytes(137, 100)));
    ASSERT_TRUE(SendFrom(receiver, TaggedBytes(139, 100)));
    ASSERT_TRUE(SendFrom(receiver, TaggedStatus(7)));
    ASSERT_TRUE(status.socket().WaitDatagram(out, 1000));
    // Both wrong-length datagrams are skipped and the wait returns the first valid one.
    EXPECT_EQ(out[kUncorrectableOffset], 7);

    ASSERT_TRUE(SendFrom(receiver, TaggedBytes(137, 100)));
    ASSERT_TRUE(SendFrom(receiver, TaggedBytes(139, 100)));
    EXPECT_FALSE(status.socket().WaitDatagram(out, 300));
    // The rejected datagrams leave the caller's buffer as the earlier wait left it.
    EXPECT_EQ(out[kUncorrectableOffset], 7);
    // The wait stores nothing itself, and the time-out shows no box.
    EXPECT_EQ(status.uncorrectableTotal(), 0u);
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(StatusSocketTest, OtherSourceAddressesAreIgnored) {
    UdpSocket stranger;
    ASSERT_TRUE(stranger.OpenBoundTo("127.0.0.2", 0));
    ASSERT_TRUE(SendFrom(stranger, TaggedStatus(100)));
    ASSERT_TRUE(SendFrom(receiver, TaggedStatus(1)));
    ASSERT_TRUE(PumpUntilTotal(1));
    EXPECT_EQ(status.uncorrectableTotal(), 1u);

    StatusDatagram out{};
    ASSERT_TRUE(SendFrom(stranger, TaggedStatus(100)));
    ASSERT_TRUE(SendFrom(receiver, TaggedStatus(2)));
    ASSERT_TRUE(status.socket().WaitDatagram(out, 1000));
    EXPECT_EQ(out[kUncorrectableOffset], 2);
}

// firstAt is the fake tick of the first accepted datagram. gapMs is how long after it a second
// source port sends, and secondAccepted is the expected outcome.
struct HoldOffCase {
    std::uint32_t firstAt;
    std::uint32_t gapMs;
    bool secondAccepted;
};

// gtest uses this to name each case in failure messages.
void PrintTo(const HoldOffCase& c, std::ostream* out) {
    *out << "first at " << c.firstAt << ", second " << c.gapMs << " ms later"
         << (c.secondAccepted ? " is accepted" : " is ignored");
}

class SourcePortHoldOffTest : public StatusSocketTest,
                              public ::testing::WithParamInterface<HoldOffCase> {};

TEST_P(SourcePortHoldOffTest, NotificationAppliesHoldOff) {
    const HoldOffCase& c = GetParam();
    // Fixes the tick, so that lastAcceptedAt and the hold-off depend only on Advance.
    ScopedFakeClock clock(c.firstAt);
    UdpSocket first;
    UdpSocket second;
    ASSERT_NO_FATAL_FAILURE(BindSender(first, "127.0.0.1", 1000, 46120));
    ASSERT_NO_FATAL_FAILURE(BindSender(second, "127.0.0.1", 1001, 46121));

    ASSERT_TRUE(SendFrom(first, TaggedStatus(1)));
    ASSERT_TRUE(PumpUntilTotal(1));
    EXPECT_EQ(status.socket().lastSourcePort(), first.localPort());
    // The accepted datagram records both its source port and the tick it arrived at.
    EXPECT_EQ(status.socket().lastAcceptedAt(), c.firstAt);

    clock.Advance(c.gapMs);
    ASSERT_TRUE(SendFrom(second, TaggedStatus(10)));
    if (c.secondAccepted) {
        ASSERT_TRUE(PumpUntilTotal(11));
        EXPECT_EQ(status.socket().lastSourcePort(), second.localPort());
        EXPECT_EQ(status.socket().lastAcceptedAt(), clock.now());
    } else {
        // The first sender's port is never held off, so its next datagram marks the end.
        ASSERT_TRUE(SendFrom(first, TaggedStatus(100)));
        // A total of 101 is 1 + 100, so the second port's tag 10 was never counted.
        ASSERT_TRUE(PumpUntilTotal(101));
        EXPECT_EQ(status.uncorrectableTotal(), 101u);
        EXPECT_EQ(status.socket().lastSourcePort(), first.localPort());
    }
}

TEST_P(SourcePortHoldOffTest, WaitAppliesHoldOff) {
    const HoldOffCase& c = GetParam();
    ScopedFakeClock clock(c.firstAt);
    UdpSocket first;
    UdpSocket second;
    ASSERT_NO_FATAL_FAILURE(BindSender(first, "127.0.0.1", 1000, 46120));
    ASSERT_NO_FATAL_FAILURE(BindSender(second, "127.0.0.1", 1001, 46121));
    StatusDatagram out{};

    ASSERT_TRUE(SendFrom(first, TaggedStatus(1)));
    ASSERT_TRUE(status.socket().WaitDatagram(out, 1000));
    EXPECT_EQ(status.socket().lastSourcePort(), first.localPort());

    clock.Advance(c.gapMs);
    // The second port sends before the first, so a wait that rejects 10 must go on to return the
    // first port's 100.
    ASSERT_TRUE(SendFrom(second, TaggedStatus(10)));
    ASSERT_TRUE(SendFrom(first, TaggedStatus(100)));
    ASSERT_TRUE(status.socket().WaitDatagram(out, 1000));
    EXPECT_EQ(out[kUncorrectableOffset], c.secondAccepted ? 10 : 100);
    EXPECT_EQ(status.socket().lastSourcePort(),
              c.secondAccepted ? second.localPort() : first.localPort());
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, SourcePortHoldOffTest,
    ::testing::Values(HoldOffCase{100000, 100, false}, HoldOffCase{100000, 399, false},
                      HoldOffCase{100000, 400, true}, HoldOffCase{100000, 2000, true},
                      // The tick wraps between the two datagrams.
                      HoldOffCase{0xFFFFFF80u, 300, false}, HoldOffCase{0xFFFFFF80u, 400, true}));

TEST_F(StatusSocketTest, SameSourcePortIsNeverHeldOff) {
    ScopedFakeClock clock(100000);
    ASSERT_TRUE(SendFrom(receiver, TaggedStatus(1)));
    ASSERT_TRUE(PumpUntilTotal(1));
    // Only 10 ms later, but from the same port, the datagram is still taken and the accept time
    // moves on.
    clock.Advance(10);
    ASSERT_TRUE(SendFrom(receiver, TaggedStatus(2)));
    ASSERT_TRUE(PumpUntilTotal(3));
    EXPECT_EQ(status.socket().lastAcceptedAt(), 100010u);
}

TEST_F(StatusSocketTest, WaitWithoutTrafficTimesOutSilently) {
    StatusDatagram out{};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(status.socket().WaitDatagram(out, 2000));
    const auto elapsed = Elapsed(start);
    // The bounds leave room for scheduling delay but still show that the wait ran to its time-out.
    EXPECT_GE(elapsed, 1900ms);
    EXPECT_LE(elapsed, 3500ms);
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(StatusSocketTest, WaitEndsAtDeadlineDespiteRejectedTraffic) {
    std::atomic<bool> stop{false};
    // Sends a rejected datagram every 20 ms for up to three seconds, so a wait that restarted its
    // timer on each rejected datagram would overrun. If the stranger can't bind, the thread sends
    // nothing and the test becomes a plain time-out.
    std::thread noise([&] {
        UdpSocket stranger;
        if (!stranger.OpenBoundTo("127.0.0.2", 0)) {
            return;
        }
        for (int i = 0; i < 150 && !stop; ++i) {
            SendFrom(stranger, TaggedStatus(100));
            std::this_thread::sleep_for(20ms);
        }
    });
    StatusDatagram out{};
    const auto start = std::chrono::steady_clock::now();
    const bool received = status.socket().WaitDatagram(out, 300);
    const auto elapsed = Elapsed(start);
    // Stops and joins the sender before checking, so the thread never outlives the fixture's
    // sockets.
    stop = true;
    noise.join();
    EXPECT_FALSE(received);
    EXPECT_GE(elapsed, 290ms);
    EXPECT_LE(elapsed, 1500ms);
}

TEST_F(StatusSocketTest, NotificationResumesAfterWait) {
    StatusDatagram out{};
    // A wait that times out must not leave the notification path switched off.
    EXPECT_FALSE(status.socket().WaitDatagram(out, 50));
    ASSERT_TRUE(SendFrom(receiver, TaggedStatus(3)));
    EXPECT_TRUE(PumpUntilTotal(3));
    // And the socket is non-blocking again: an empty queue drains at once.
    EXPECT_TRUE(status.socket().Drain());
}

// A store that starts a wait reading the socket itself while the event loop runs: the rest of
// the queue stays for that wait, not for the pass that was storing.
TEST(StatusSocketPass, EndsWhenAStoreTakesTheNotificationAway) {
    constexpr std::uint16_t kPassPort = 46113;
    // On its first store the sink takes a pause of the socket's notification and holds it. This
    // makes the store read as though a wait had taken over the socket.
    class PausingSink final : public StatusSink {
    public:
        bool StoreStatus(std::span<const std::uint8_t, kStatusPacketSize> datagram) override {
            tags.push_back(datagram[kUncorrectableOffset]);
            if (socket != nullptr && !pause) {
                // Not movable: made in place from the socket's pause.
                pause.reset(new ReadNotificationPause(socket->PauseNotification()));
            }
            return true;
        }
        StatusSocket* socket = nullptr;
        std::unique_ptr<ReadNotificationPause> pause;
        std::vector<std::uint8_t> tags;
    } sink;
    StatusSocket socket(sink);
    sink.socket = &socket;
    socket.FollowReceiverAddress(Ipv4Address{127, 0, 0, 1});
    ASSERT_TRUE(socket.Open(kPassPort));
    UdpSocket receiver;
    ASSERT_TRUE(receiver.OpenBoundTo("127.0.0.1", 0));
    for (std::uint8_t tag : {1, 2, 3}) {
        ASSERT_TRUE(receiver.SendTo("127.0.0.1", kPassPort, TaggedStatus(tag)));
    }
    ASSERT_TRUE(test::PumpEventsUntil([&] { return !sink.tags.empty(); }));
    // Pumping on while the pause is held shows that the queued 2 and 3 are not stored.
    test::PumpEventsFor(100ms);
    EXPECT_EQ(sink.tags, std::vector<std::uint8_t>{1});

    // The socket pointer is cleared first, so the later stores don't take a new pause. Releasing
    // the pause then lets notification deliver the rest in order.
    sink.socket = nullptr;
    sink.pause.reset();
    ASSERT_TRUE(test::PumpEventsUntil([&] { return sink.tags.size() == 3; }));
    EXPECT_EQ(sink.tags, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(StatusSocketTest, DrainDiscardsQueuedDatagrams) {
    for (std::uint8_t tag : {1, 2, 4}) {
        ASSERT_TRUE(SendFrom(receiver, TaggedStatus(tag)));
    }
    // Drain returns true on an open socket and discards what is queued, without storing any of it.
    EXPECT_TRUE(status.socket().Drain());
    EXPECT_FALSE(status.newStatus());
    StatusDatagram out{};
    // Neither the wait nor a later pump finds the drained datagrams.
    EXPECT_FALSE(status.socket().WaitDatagram(out, 100));
    test::PumpEventsFor(50ms);
    EXPECT_EQ(status.uncorrectableTotal(), 0u);
}

TEST_F(StatusSocketTest, ClosedSocketFailsWithoutBox) {
    status.CloseStatusSocket();
    EXPECT_FALSE(status.socket().isOpen());
    EXPECT_FALSE(status.socket().Drain());
    StatusDatagram out{};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(status.socket().WaitDatagram(out, 2000));
    // On a closed socket the wait returns at once instead of running out its 2000 ms.
    EXPECT_LT(Elapsed(start), 500ms);
    EXPECT_TRUE(prompts.shown().empty());
    status.CloseStatusSocket();  // closing twice does nothing
}

TEST_F(StatusSocketTest, ReopenKeepsHoldOffState) {
    ScopedFakeClock clock(100000);
    ASSERT_TRUE(SendFrom(receiver, TaggedStatus(1)));
    ASSERT_TRUE(PumpUntilTotal(1));
    // Opening the already open socket again succeeds and keeps the last source port and accept
    // tick.
    ASSERT_TRUE(status.socket().Open(kStatusPort));
    EXPECT_EQ(status.socket().lastSourcePort(), receiver.localPort());
    EXPECT_EQ(status.socket().lastAcceptedAt(), 100000u);
    ASSERT_TRUE(SendFrom(receiver, TaggedStatus(2)));
    // The same port is accepted right after reopening, which brings the total to 1 + 2.
    EXPECT_TRUE(PumpUntilTotal(3));
}

TEST_F(StatusSocketTest, OpenFailsOnPortHeldElsewhere) {
    UdpSocket holder;
    ASSERT_TRUE(holder.OpenBound(kBusyPort));
    // The failed Open also leaves the socket, open since SetUp, closed.
    EXPECT_FALSE(status.socket().Open(kBusyPort));
    EXPECT_FALSE(status.socket().isOpen());
}

class RecordingReportReceiver : public StatusReportReceiver {
public:
    struct Report {
        std::uint8_t tag;
        std::string sourceAddress;
        std::uint16_t boundPort;
    };
    // Keeps the tag, the source address as text and the port the detector was bound to, so the
    // tests can check each report.
    void ReportStatus(const StatusDatagram& datagram, const Ipv4Address& sourceAddress,
                      std::uint16_t boundPort) override {
        reports.push_back({datagram[kUncorrectableOffset], FormatIpv4(sourceAddress), boundPort});
    }
    std::vector<Report> reports;
};

class DetectorSocketTest : public ::testing::Test {
protected:
    // Two senders on different loopback addresses, since the detector must hear both.
    void SetUp() override {
        detector.SetOwner(&owner);
        ASSERT_TRUE(detector.Open(kDetectorPort));
        ASSERT_TRUE(near.OpenBoundTo("127.0.0.1", 0));
        ASSERT_TRUE(far.OpenBoundTo("127.0.0.2", 0));
    }
    static bool SendFrom(UdpSocket& sender, std::span<const std::uint8_t> bytes) {
        return sender.SendTo("127.0.0.1", kDetectorPort, bytes);
    }

    test::ScriptedPrompts prompts;
    RecordingReportReceiver owner;
    DetectorSocket detector;
    UdpSocket near;
    UdpSocket far;
};

TEST_F(DetectorSocketTest, OpenAndCloseTrackBoundPort) {
    EXPECT_EQ(detector.boundPort(), kDetectorPort);
    detector.Close();
    EXPECT_EQ(detector.boundPort(), 0);
    EXPECT_FALSE(detector.isOpen());

    UdpSocket holder;
    ASSERT_TRUE(holder.OpenBound(kBusyPort));
    ASSERT_TRUE(detector.Open(kDetectorPort));
    // A failed Open closes the socket that was open and resets boundPort to 0.
    EXPECT_FALSE(detector.Open(kBusyPort));
    EXPECT_EQ(detector.boundPort(), 0);
    EXPECT_FALSE(detector.isOpen());
}

TEST_F(DetectorSocketTest, ReportsEveryStatusSizedDatagram) {
    ASSERT_TRUE(SendFrom(far, TaggedStatus(1)));
    ASSERT_TRUE(SendFrom(near, TaggedBytes(137, 2)));
    ASSERT_TRUE(SendFrom(near, TaggedBytes(139, 3)));
    ASSERT_TRUE(SendFrom(near, TaggedStatus(4)));
    ASSERT_TRUE(SendFrom(far, TaggedStatus(5)));
    // Only the three 138-byte datagrams are reported, in send order, from either address. The
    // extra 20 ms pump gives a stray fourth report time to show.
    ASSERT_TRUE(test::PumpEventsUntil([&] { return owner.reports.size() >= 3; }));
    test::PumpEventsFor(20ms);
    ASSERT_EQ(owner.reports.size(), 3u);
    EXPECT_EQ(owner.reports[0].tag, 1);
    EXPECT_EQ(owner.reports[0].sourceAddress, "127.0.0.2");
    EXPECT_EQ(owner.reports[1].tag, 4);
    EXPECT_EQ(owner.reports[1].sourceAddress, "127.0.0.1");
    EXPECT_EQ(owner.reports[2].tag, 5);
    for (const auto& report : owner.reports) {
        EXPECT_EQ(report.boundPort, kDetectorPort);
    }
}

TEST_F(DetectorSocketTest, WaitFiltersByAddressOnlyWhenAsked) {
    StatusDatagram out{};
    ASSERT_TRUE(SendFrom(near, TaggedBytes(137, 1)));
    ASSERT_TRUE(SendFrom(far, TaggedStatus(2)));
    ASSERT_TRUE(detector.WaitDatagram("127.0.0.1", false, out, 1000));
    EXPECT_EQ(out[kUncorrectableOffset], 2);

    ASSERT_TRUE(SendFrom(far, TaggedStatus(3)));
    ASSERT_TRUE(SendFrom(near, TaggedStatus(4)));
    // With the filter on, far's 3 is skipped and near's 4 is returned.
    ASSERT_TRUE(detector.WaitDatagram("127.0.0.1", true, out, 1000));
    EXPECT_EQ(out[kUncorrectableOffset], 4);

    // No source-port rule: a second sender right after the first is taken.
    ASSERT_TRUE(SendFrom(far, TaggedStatus(5)));
    ASSERT_TRUE(detector.WaitDatagram("127.0.0.2", true, out, 1000));
    EXPECT_EQ(out[kUncorrectableOffset], 5);
    // Datagrams taken by a wait are never reported to the owner.
    EXPECT_TRUE(owner.reports.empty());
}

TEST_F(DetectorSocketTest, WaitAndDrainFailSilently) {
    StatusDatagram out{};
    EXPECT_FALSE(detector.WaitDatagram("127.0.0.1", false, out, 100));
    ASSERT_TRUE(SendFrom(near, TaggedStatus(1)));
    ASSERT_TRUE(SendFrom(near, TaggedStatus(2)));
    // Drain discards both queued datagrams, so the next wait times out.
    EXPECT_TRUE(detector.Drain());
    EXPECT_FALSE(detector.WaitDatagram("127.0.0.1", false, out, 100));
    detector.Close();
    EXPECT_FALSE(detector.Drain());
    EXPECT_FALSE(detector.WaitDatagram("127.0.0.1", false, out, 100));
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_TRUE(owner.reports.empty());
}

}  // namespace
}  // namespace q58

namespace q58 {
namespace {

TEST(StatusSocketKernelFilter, FollowsTheReceiverAddressWhileTheDetectorHearsEveryone) {
    ReceiverStatus status;
    // The filter always names the 138-byte length, and it names an address only while the record
    // has one to follow.
    EXPECT_EQ(status.socket().kernelFilter(), (DatagramFilter{138, std::nullopt}));
    status.SetReceiverIpText("192.168.1.20");
    EXPECT_EQ(status.socket().kernelFilter(), (DatagramFilter{138, Ipv4Address{192, 168, 1, 20}}));
    status.SetReceiverIpText("127.0.0.7");
    EXPECT_EQ(status.socket().kernelFilter(), (DatagramFilter{138, Ipv4Address{127, 0, 0, 7}}));
    // Nothing to follow: the length alone, and the address rule in user space drops the rest.
    status.SetReceiverIpText("");
    EXPECT_EQ(status.socket().kernelFilter(), (DatagramFilter{138, std::nullopt}));

    const DetectorSocket detector;
    // The detector's filter never names an address.
    EXPECT_EQ(detector.kernelFilter(), (DatagramFilter{138, std::nullopt}));
}

// The filter in the kernel lets the followed receiver through amid another address's flood.
TEST(StatusSocketKernelFilter, TheReceiverIsHeardThroughAForeignFlood) {
    constexpr std::uint16_t kPort = 46030;
    ReceiverStatus status;
    status.SetReceiverIpText("127.0.0.8");
    status.SetStatusPort(kPort);
    status.OpenStatusSocket();
    ASSERT_TRUE(status.socket().isOpen());
    UdpSocket receiver;
    UdpSocket flood;
    ASSERT_TRUE(receiver.OpenBoundTo("127.0.0.8", 0));
    ASSERT_TRUE(flood.OpenBoundTo("127.0.0.9", 0));
    const StatusDatagram foreign = test::TaggedStatus(1);
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(flood.SendTo("127.0.0.1", kPort, foreign));
    }
    ASSERT_TRUE(receiver.SendTo("127.0.0.1", kPort, test::TaggedStatus(5)));
    ASSERT_TRUE(test::PumpEventsUntil([&] { return status.uncorrectableTotal() > 0; }));
    // Exactly 5 means that only the followed receiver's datagram was stored, and no flood tag of 1
    // was counted.
    EXPECT_EQ(status.uncorrectableTotal(), 5u);
}

}  // namespace
}  // namespace q58
