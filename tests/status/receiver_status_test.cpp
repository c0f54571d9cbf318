/*
 * Exercises ReceiverStatus, which keeps the last status datagram from a receiver. The tests cover
 * how long that datagram counts as current on a wrapping millisecond tick, the running sum of
 * uncorrectable errors from valid RF reports, an optional MAC filter, and reading from a UDP
 * status socket. ScopedFakeClock sets the tick the record reads, so receivedAt can be checked
 * exactly. ScriptedPrompts records every prompt shown, and the tests read it through shown(). The
 * socket tests open the status socket on a fixed loopback port and feed it from a second UdpSocket
 * bound to any free port.
 */
#include "status/receiver_status.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/tick.h"
#include "platform/udp_socket.h"
#include "status/status_test_datagrams.h"
#include "support/scripted_prompts.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;
using test::TaggedStatus;

// Fixed ports: the fixture's status socket listens on kStatusPort, and kBusyPort is held by
// another socket to cause the in-use warning.
constexpr std::uint16_t kStatusPort = 46130;
constexpr std::uint16_t kBusyPort = 46131;
// Differs from the test receiver's MAC, so it fails a filter set to that MAC.
constexpr MacAddress kOtherMac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x02};

// A new record dates itself four seconds before now, so it starts out stale. At 1000 ms that
// subtraction wraps the unsigned tick: 1000 − 4000 gives 0xFFFFF448, and IsCurrent must still say
// false.
TEST(ReceiverStatusTest, NewRecordIsNotCurrent) {
    for (const std::uint32_t now : {100000u, 1000u}) {
        ScopedFakeClock clock(now);
        ReceiverStatus status;
        EXPECT_EQ(status.receivedAt(), now - 4000u);
        EXPECT_FALSE(status.IsCurrent());
        EXPECT_FALSE(status.newStatus());
        EXPECT_FALSE(status.macFilter());
        EXPECT_EQ(status.uncorrectableTotal(), 0u);
        EXPECT_EQ(status.statusPort(), 0);
        EXPECT_FALSE(status.socket().isOpen());
        EXPECT_TRUE(status.receiverIpText().empty());
    }
    // The same holds on the real tick, whatever its value.
    ReceiverStatus status;  // on the real clock
    EXPECT_FALSE(status.IsCurrent());
}

// Current means under 4000 ms since the last store: 3999 ms passes and 4000 fails. The extra
// 0x80000000 puts the age at half the tick's range, and the record must still count as stale
// there.
TEST(ReceiverStatusTest, CurrentForJustUnderFourSeconds) {
    // The later starts let the tick wrap while the record is current; the last one passes zero
    // inside the first four seconds.
    for (const std::uint32_t start : {100000u, 0xFFFFE000u, 0xFFFFFF00u}) {
        SCOPED_TRACE(start);
        ScopedFakeClock clock(start);
        ReceiverStatus status;
        ASSERT_TRUE(status.StoreStatus(TaggedStatus(0)));
        EXPECT_EQ(status.receivedAt(), start);
        clock.Advance(3999);
        EXPECT_TRUE(status.IsCurrent());
        // A second store restarts the four seconds from the tick at that moment.
        ASSERT_TRUE(status.StoreStatus(TaggedStatus(0)));
        clock.Advance(3999);
        EXPECT_TRUE(status.IsCurrent());
        clock.Advance(1);
        EXPECT_FALSE(status.IsCurrent());
        clock.Advance(0x80000000u);
        EXPECT_FALSE(status.IsCurrent());
    }
}

// The datagram is written big-endian from the fields, and the stored packet must give back the
// same values. So StoreStatus converts to host order before keeping them.
TEST(ReceiverStatusTest, StoreKeepsBytesConvertedToHostOrder) {
    ReceiverStatus status;
    StatusFields fields = ReadStatusFields(TaggedStatus(0), ByteOrder::Big);
    fields.symbolRate = 0x1234;
    fields.lnbFlags = 0x05;
    ASSERT_TRUE(status.StoreStatus(WriteStatusDatagram(fields)));
    EXPECT_EQ(status.packet().symbolRate(), 0x1234);
    EXPECT_EQ(status.packet().lnbFlags(), 0x05);
    EXPECT_EQ(status.packet().receiverMac(), test::kTestReceiverMac);
    // Every accepted store raises newStatus, and it stays raised until the caller clears it.
    EXPECT_TRUE(status.newStatus());
    status.ClearNewStatus();
    EXPECT_FALSE(status.newStatus());
}

// Only the high byte of rfReportWord decides. 0x04 is a valid report and adds the datagram's 200
// errors; 0x05, 0x00 and 0x84 add nothing. The datagram is still stored and current in every case.
TEST(ReceiverStatusTest, UncorrectableTotalCountsValidRfReportsOnly) {
    struct Case {
        std::uint8_t rfReport;
        std::uint32_t expectedTotal;
    };
    for (const Case c : {Case{0x04, 200}, Case{0x05, 0}, Case{0x00, 0}, Case{0x84, 0}}) {
        SCOPED_TRACE(c.rfReport);
        ScopedFakeClock clock(100000);
        ReceiverStatus status;
        StatusFields fields = ReadStatusFields(TaggedStatus(200), ByteOrder::Big);
        fields.rfReportWord =
            static_cast<std::uint16_t>(c.rfReport << 8 | 0x04);  // low byte ignored
        ASSERT_TRUE(status.StoreStatus(WriteStatusDatagram(fields)));
        EXPECT_EQ(status.uncorrectableTotal(), c.expectedTotal);
        EXPECT_EQ(status.receivedAt(), 100000u);
        EXPECT_TRUE(status.IsCurrent());
        EXPECT_TRUE(status.newStatus());
    }
}

// Three stores of 255 errors give 765; the reset sets the running sum back to zero.
TEST(ReceiverStatusTest, UncorrectableTotalAccumulatesAndResets) {
    ReceiverStatus status;
    for (int i = 0; i < 3; ++i) {
        status.StoreStatus(TaggedStatus(255));
    }
    EXPECT_EQ(status.uncorrectableTotal(), 765u);
    status.ResetUncorrectableTotal();
    EXPECT_EQ(status.uncorrectableTotal(), 0u);
}

// With the filter set, a datagram from another MAC is refused and changes nothing: the time, the
// total, the flag and the stored packet all stay from the first store. Once the filter is cleared,
// any MAC is taken again, so the total becomes 1 + 2 + 4 = 7.
TEST(ReceiverStatusTest, MacFilterDropsOtherReceivers) {
    ScopedFakeClock clock(100000);
    ReceiverStatus status;
    ASSERT_TRUE(status.StoreStatus(TaggedStatus(1)));
    status.ClearNewStatus();
    clock.Advance(1000);

    status.SetMacFilter(test::kTestReceiverMac);
    EXPECT_TRUE(status.macFilter());
    EXPECT_FALSE(status.StoreStatus(TaggedStatus(10, kOtherMac)));
    EXPECT_EQ(status.receivedAt(), 100000u);
    EXPECT_EQ(status.uncorrectableTotal(), 1u);
    EXPECT_FALSE(status.newStatus());
    EXPECT_EQ(status.packet().uncorrectable(), 1);

    EXPECT_TRUE(status.StoreStatus(TaggedStatus(2)));
    EXPECT_EQ(status.receivedAt(), 101000u);

    status.ClearMacFilter();
    EXPECT_TRUE(status.StoreStatus(TaggedStatus(4, kOtherMac)));
    EXPECT_EQ(status.uncorrectableTotal(), 7u);
}

// Each test gets a record listening on kStatusPort on loopback, plus a sending socket on a free
// port.
class ReceiverStatusSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        status.SetReceiverIpText("127.0.0.1");
        status.SetStatusPort(kStatusPort);
        status.OpenStatusSocket();
        ASSERT_TRUE(status.socket().isOpen());
        ASSERT_TRUE(receiver.OpenBoundTo("127.0.0.1", 0));
    }
    bool Send(const StatusDatagram& datagram) {
        return receiver.SendTo("127.0.0.1", kStatusPort, datagram);
    }

    // Declared before status, so the prompt recorder is built first and destroyed last, around the
    // record's whole life.
    test::ScriptedPrompts prompts;
    ReceiverStatus status;
    UdpSocket receiver;
};

// The wait reads the queued datagram and stores it. A second wait with nothing sent times out
// after 100 ms, leaves the time and the flag alone, and shows no prompt.
TEST_F(ReceiverStatusSocketTest, WaitForStatusStoresTheDatagram) {
    ASSERT_TRUE(Send(TaggedStatus(9)));
    ASSERT_TRUE(status.WaitForStatus(1000));
    EXPECT_EQ(status.uncorrectableTotal(), 9u);
    EXPECT_TRUE(status.newStatus());
    EXPECT_TRUE(status.IsCurrent());

    status.ClearNewStatus();
    const std::uint32_t receivedAt = status.receivedAt();
    EXPECT_FALSE(status.WaitForStatus(100));
    EXPECT_EQ(status.receivedAt(), receivedAt);
    EXPECT_FALSE(status.newStatus());
    EXPECT_TRUE(prompts.shown().empty());
}

// Both datagrams are queued before the wait. The first one, from another receiver, ends the wait
// with false at once rather than after 2000 ms, and the elapsed time is checked to be well under
// that.
TEST_F(ReceiverStatusSocketTest, MacFilterMismatchEndsWaitAtOnce) {
    status.SetMacFilter(test::kTestReceiverMac);
    ASSERT_TRUE(Send(TaggedStatus(10, kOtherMac)));
    ASSERT_TRUE(Send(TaggedStatus(1)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(status.WaitForStatus(2000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_FALSE(status.newStatus());
    EXPECT_EQ(status.uncorrectableTotal(), 0u);
    // The matching datagram was not read by the failed wait.
    EXPECT_TRUE(status.WaitForStatus(1000));
    EXPECT_EQ(status.uncorrectableTotal(), 1u);
}

// The two datagrams queued before the call must be drained and thrown away. Only the one sent 200
// ms later counts, so the total is 1, not 201.
TEST_F(ReceiverStatusSocketTest, DrainAndWaitTakesOnlyAFreshDatagram) {
    ASSERT_TRUE(Send(TaggedStatus(100)));
    ASSERT_TRUE(Send(TaggedStatus(100)));
    // Nothing was accepted yet, so a sender on another port is not held off.
    std::thread later([] {
        std::this_thread::sleep_for(200ms);
        UdpSocket sender;
        if (sender.OpenBoundTo("127.0.0.1", 0)) {
            sender.SendTo("127.0.0.1", kStatusPort, TaggedStatus(1));
        }
    });
    const bool received = status.DrainAndWait();
    // Joined before the checks, so the sending thread has finished before the test ends.
    later.join();
    EXPECT_TRUE(received);
    EXPECT_EQ(status.uncorrectableTotal(), 1u);
}

// On a closed socket DrainAndWait returns false without waiting and without a prompt.
TEST_F(ReceiverStatusSocketTest, DrainAndWaitFailsAtOnceOnClosedSocket) {
    status.CloseStatusSocket();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(status.DrainAndWait());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_TRUE(prompts.shown().empty());
}

// statusPort starts at 0, and opening on port 0 is skipped without any warning.
TEST(ReceiverStatusOpenTest, PortZeroOpensNothing) {
    test::ScriptedPrompts prompts;
    ReceiverStatus status;
    status.OpenStatusSocket();
    EXPECT_FALSE(status.socket().isOpen());
    EXPECT_TRUE(prompts.shown().empty());
}

// holder binds kBusyPort first, so opening fails while the port setting is kept. One Stop warning
// with an OK button names the port in hexadecimal: 46131 is 0xB433.
TEST(ReceiverStatusOpenTest, BusyPortShowsWarning) {
    test::ScriptedPrompts prompts;
    UdpSocket holder;
    ASSERT_TRUE(holder.OpenBound(kBusyPort));
    ReceiverStatus status;
    status.SetStatusPort(kBusyPort);
    status.OpenStatusSocket();
    EXPECT_FALSE(status.socket().isOpen());
    EXPECT_EQ(status.statusPort(), kBusyPort);
    ASSERT_EQ(prompts.shown().size(), 1u);
    const Prompt expected{
        "Current status port (0xB433) is already in use\nPlease choose a different status port "
        "in the network configuration dialog",
        "Warning", PromptIcon::Stop, PromptButtons::Ok};
    EXPECT_EQ(prompts.shown()[0], expected);

    // Reopening after the port came free works and shows nothing more.
    holder.Close();
    status.CloseStatusSocket();
    status.OpenStatusSocket();
    EXPECT_TRUE(status.socket().isOpen());
    EXPECT_EQ(prompts.shown().size(), 1u);
}

}  // namespace
}  // namespace q58
