#include "monitor/receiver_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "monitor/file_change_poll.h"
#include "platform/tick.h"
#include "q58sim/receiver_state.h"
#include "support/event_pump.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

constexpr std::uint16_t kPort = 46526;
constexpr std::uint16_t kOtherPort = 46527;

constexpr MacAddress Mac(std::uint8_t last) {
    return {0x02, 0x51, 0x58, 0x00, 0x00, last};
}

class MonitorFilters : public ::testing::Test {
protected:
    MonitorFilters() {
        DeviceList devices;
        devices.Append({127, 0, 0, 71}, Mac(1), kPort);
        devices.Append({127, 0, 0, 72}, Mac(2), kPort);
        monitor.ApplyDeviceList(devices);
    }

    // A datagram carrying `mac` from `address` to `port`.
    void Send(const MacAddress& mac, const Ipv4Address& address, std::uint16_t port = kPort,
              std::uint16_t sourcePort = 7000) {
        sim::ReceiverState state;
        state.mac = mac;
        state.address() = address;
        const StatusDatagram datagram = sim::BuildStatusDatagram(state);
        monitor.OnDatagram(port, {datagram.size(), address, sourcePort}, datagram);
    }

    ReceiverSample SampleOf(std::uint8_t last) {
        for (const ReceiverSample& sample : monitor.Samples()) {
            if (sample.mac == Mac(last)) {
                return sample;
            }
        }
        ADD_FAILURE() << "no receiver " << int(last);
        return {};
    }

    std::vector<ReceiverSample> Samples() { return monitor.Samples(); }

    std::vector<std::string> log;
    ScopedFakeClock clock{50000};
    ReceiverMonitor monitor{[this](const std::string& line) { log.push_back(line); }};
};

TEST_F(MonitorFilters, EachReceiverTakesOnlyItsOwnAddressAndMac) {
    Send(Mac(1), {127, 0, 0, 71});
    // The second receiver's address speaking with a MAC that is not its own: another device.
    Send(Mac(9), {127, 0, 0, 72});
    // A wrong port for the first receiver.
    Send(Mac(1), {127, 0, 0, 71}, kOtherPort);
    EXPECT_EQ(SampleOf(1).datagrams, 1u);
    EXPECT_TRUE(SampleOf(1).up);
    EXPECT_EQ(SampleOf(2).datagrams, 0u);
    EXPECT_FALSE(SampleOf(2).up);
}

TEST_F(MonitorFilters, AnotherSourcePortIsHeldOffAsTheConsoleDoes) {
    Send(Mac(1), {127, 0, 0, 71}, kPort, 7000);
    clock.Advance(100);
    Send(Mac(1), {127, 0, 0, 71}, kPort, 7001);
    EXPECT_EQ(SampleOf(1).datagrams, 1u);
    clock.Advance(kSourcePortHoldOffMs);
    Send(Mac(1), {127, 0, 0, 71}, kPort, 7001);
    EXPECT_EQ(SampleOf(1).datagrams, 2u);
}

TEST_F(MonitorFilters, FollowsAReceiverToANewAddressByItsMac) {
    Send(Mac(1), {127, 0, 0, 71});
    // Still reporting from its listed address: a second sender with its MAC is not followed.
    clock.Advance(100);
    Send(Mac(1), {127, 0, 0, 81});
    EXPECT_EQ(SampleOf(1).address, (Ipv4Address{127, 0, 0, 71}));
    EXPECT_EQ(SampleOf(1).datagrams, 1u);

    // Quiet there for the hold-off: the receiver has moved, to another port too.
    clock.Advance(kSourcePortHoldOffMs);
    Send(Mac(1), {127, 0, 0, 81}, kOtherPort, 7100);
    const ReceiverSample moved = SampleOf(1);
    EXPECT_EQ(moved.address, (Ipv4Address{127, 0, 0, 81}));
    EXPECT_EQ(moved.statusPort, kOtherPort);
    EXPECT_EQ(moved.datagrams, 2u);
    EXPECT_TRUE(moved.up);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(),
              "receiver 02-51-58-00-00-01 now reports from 127.0.0.81 on port 46527 (was "
              "127.0.0.71 on port 46526)");

    // An unknown MAC from an unknown address is nobody's.
    Send(Mac(7), {127, 0, 0, 90});
    EXPECT_EQ(Samples().size(), 2u);
}

TEST_F(MonitorFilters, ANewListKeepsWhatWasCountedForTheMacsItHolds) {
    Send(Mac(1), {127, 0, 0, 71});
    Send(Mac(2), {127, 0, 0, 72});
    DeviceList next;
    next.Append({127, 0, 0, 91}, Mac(2), kOtherPort);  // moved in the file
    next.Append({127, 0, 0, 73}, Mac(3), kPort);
    next.Append({127, 0, 0, 74}, Mac(2), kPort);  // listed twice: the first entry counts
    monitor.ApplyDeviceList(next);

    const std::vector<ReceiverSample> samples = Samples();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].mac, Mac(2));
    EXPECT_EQ(samples[0].address, (Ipv4Address{127, 0, 0, 91}));
    EXPECT_EQ(samples[0].statusPort, kOtherPort);
    EXPECT_EQ(samples[0].datagrams, 1u);
    EXPECT_EQ(samples[1].mac, Mac(3));
    EXPECT_EQ(samples[1].datagrams, 0u);
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "receiver 02-51-58-00-00-02 is listed more than once; following its "
                        "first entry"),
              log.end());
    // Only the listed ports are held now.
    std::vector<std::uint16_t> ports;
    for (const PortSample& port : monitor.PortSamples()) {
        ports.push_back(port.port);
    }
    EXPECT_EQ(ports, (std::vector<std::uint16_t>{kPort, kOtherPort}));

    Send(Mac(2), {127, 0, 0, 91}, kOtherPort);
    EXPECT_EQ(Samples()[0].datagrams, 2u);
}

TEST_F(MonitorFilters, SilentFor49DaysIsNotFreshAgainWhenTheTickComesRound) {
    Send(Mac(1), {127, 0, 0, 71});
    // The 32-bit tick comes back to the same value; the monitor reads it every few seconds.
    for (int step = 0; step < 2; ++step) {
        clock.Advance(0x80000000u);
        monitor.Refresh();
    }
    const ReceiverSample sample = SampleOf(1);
    EXPECT_FALSE(sample.up);
    ASSERT_TRUE(sample.secondsSinceStatus);
    EXPECT_DOUBLE_EQ(*sample.secondsSinceStatus, 4294967.296);
    EXPECT_FALSE(sample.status);
}

// The status ports are real sockets: one that another program holds is reported and taken
// once it is free.
TEST(StatusPorts, ABusyPortIsTriedAgain) {
    UdpSocket other;
    ASSERT_TRUE(other.OpenBound(kPort));
    std::vector<std::string> log;
    ReceiverMonitor monitor([&](const std::string& line) { log.push_back(line); });
    DeviceList devices;
    devices.Append({127, 0, 0, 71}, Mac(1), kPort);
    monitor.ApplyDeviceList(devices);
    ASSERT_EQ(monitor.PortSamples().size(), 1u);
    EXPECT_FALSE(monitor.PortSamples()[0].listening);
    EXPECT_EQ(log, std::vector<std::string>{"status port 46526 is held by another program; trying "
                                            "again"});

    monitor.Refresh();
    EXPECT_EQ(log.size(), 1u) << "said once";
    other.Close();
    monitor.Refresh();
    EXPECT_TRUE(monitor.PortSamples()[0].listening);
    EXPECT_EQ(log.back(), "listening for status on port 46526");

    // A datagram on the real port reaches the receiver.
    sim::ReceiverState state;
    state.mac = Mac(1);
    state.address() = {127, 0, 0, 71};
    UdpSocket sender;
    ASSERT_TRUE(sender.OpenBoundTo("127.0.0.71", 0));
    const StatusDatagram datagram = sim::BuildStatusDatagram(state);
    ASSERT_TRUE(sender.SendTo("127.0.0.1", kPort, datagram));
    EXPECT_TRUE(test::PumpEventsUntil([&] { return monitor.Samples()[0].datagrams == 1; }));
}

TEST(FileChange, ReplacementAppearanceAndRemovalAreChanges) {
    test::TempDir dir;
    const auto path = dir / "DeviceList.cfg";
    int changes = 0;
    FileChangePoll poll(path, std::chrono::hours(1), [&] { ++changes; });
    EXPECT_FALSE(poll.Check());

    std::ofstream(path) << "one";
    EXPECT_TRUE(poll.Check());
    EXPECT_FALSE(poll.Check());
    // Replaced whole by a file of the same size, as an atomic write does.
    std::ofstream(dir / "next") << "two";
    std::filesystem::rename(dir / "next", path);
    EXPECT_TRUE(poll.Check());
    std::filesystem::remove(path);
    EXPECT_TRUE(poll.Check());
    EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace q58
