/*
 * Runs the monitor program as a child process and checks what it says on standard error and serves
 * over HTTP: how it parses its listen address, how it follows a device list that appears, changes
 * and is cut short, how it holds the status ports through a lock, and its exit codes on a taken
 * HTTP port or a bad address. Each fixture test uses one temporary directory as both data and lock
 * directory, and reads metrics from the port the child reports.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <optional>
#include <string>

#include "formats/device_list.h"
#include "monitor/http_get.h"
#include "monitor/monitor_process.h"
#include "monitor/run_monitor.h"
#include "platform/instance_lock.h"
#include "q58sim/receiver_thread.h"
#include "support/event_pump.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

// Every simulated receiver here reports to this one port, and every device list entry names it.
constexpr std::uint16_t kStatusPort = 46556;

// Only a dotted IPv4 address or a bracketed IPv6 address, then a decimal port in 0..65535, parses.
// Host names, missing parts, a bracketed IPv4 address and out-of-range octets or ports give no
// value.
TEST(ListenAddress, NumericAddressAndPort) {
    struct Case {
        const char* text;
        std::optional<std::pair<const char*, std::uint16_t>> parsed;
    } cases[] = {
        {"127.0.0.1:9558", {{"127.0.0.1", 9558}}},
        {"0.0.0.0:0", {{"0.0.0.0", 0}}},
        {"10.1.2.3:65535", {{"10.1.2.3", 65535}}},
        {"[::1]:9558", {{"::1", 9558}}},
        {"[::]:80", {{"::", 80}}},
        {"::1:9558", std::nullopt},  // IPv6 needs its brackets
        {"[127.0.0.1]:9558", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"127.0.0.1:95x8", std::nullopt},
        {"127.0.0.1:-1", std::nullopt},
        {"127.0.0.1", std::nullopt},
        {":9558", std::nullopt},
        {"localhost:9558", std::nullopt},
        {"256.0.0.1:9558", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<ListenAddress> parsed = ParseListenAddress(c.text);
        ASSERT_EQ(parsed.has_value(), c.parsed.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->host, c.parsed->first) << c.text;
            EXPECT_EQ(parsed->port, c.parsed->second) << c.text;
        }
    }
}

class MonitorProgram : public ::testing::Test {
protected:
    static sim::ReceiverState Receiver(std::uint8_t last) {
        sim::ReceiverState state;
        state.mac = {0x02, 0x51, 0x58, 0x00, 0x02, last};
        state.address() = {127, 0, 0, static_cast<std::uint8_t>(120 + last)};
        state.network.statusDestPort = kStatusPort;
        return state;
    }

    // Rewrites the whole list with exactly these receivers, each on kStatusPort.
    void WriteList(std::initializer_list<std::uint8_t> receivers) {
        DeviceListFile file;
        for (const std::uint8_t last : receivers) {
            const sim::ReceiverState state = Receiver(last);
            file.devices.Append(state.address(), state.mac, kStatusPort);
        }
        ASSERT_TRUE(WriteDeviceListFile(file, dir / kDeviceListFileName));
    }

    // Waits until the metrics hold (or, with `present` false, no longer hold) the line.
    bool MetricsShow(const std::string& line, bool present = true) {
        // A poll that finds the line ends the wait with `present`, so a wait for absence keeps
        // polling while the line is still there. Otherwise it pauses 100 ms, and only a wait for
        // absence with a 200 reply ends, so a failed request never counts as the line being gone.
        return test::PumpEventsUntil(
            [&] {
                const test::HttpReply reply = test::HttpGet(monitor.Url("/metrics"), 2s);
                if (reply.status == 200 &&
                    reply.body.toStdString().find(line) != std::string::npos) {
                    return present;
                }
                test::PumpEventsFor(100ms);
                return !present && reply.status == 200;
            },
            10s);
    }

    test::TempDir dir;
    test::MonitorProcess monitor;
};

// A listed receiver that sends nothing still shows up, as q58_up 0.
TEST_F(MonitorProgram, WaitsForTheDeviceListAndFollowsItsChanges) {
    sim::ReceiverThread first(Receiver(1));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(monitor.Start(dir.path(), dir.path())) << monitor.Read().toStdString();
    EXPECT_TRUE(monitor.Read().contains("no usable device list at"))
        << monitor.Read().toStdString();

    WriteList({1});
    EXPECT_TRUE(MetricsShow("q58_up{mac=\"02-51-58-00-02-01\",address=\"127.0.0.121\"} 1\n"));

    // A second receiver that says nothing joins the list.
    WriteList({1, 2});
    EXPECT_TRUE(MetricsShow("q58_up{mac=\"02-51-58-00-02-02\",address=\"127.0.0.122\"} 0\n"));
    EXPECT_TRUE(MetricsShow("q58_up{mac=\"02-51-58-00-02-01\",address=\"127.0.0.121\"} 1\n"));

    // The first leaves it; a list cut short keeps the receivers already followed.
    WriteList({2});
    EXPECT_TRUE(MetricsShow("mac=\"02-51-58-00-02-01\"", false));
    // Truncating the file to 100 bytes leaves a list the monitor cannot use; receiver 2, already
    // followed, must stay in the metrics.
    std::filesystem::resize_file(dir / kDeviceListFileName, 100);
    EXPECT_TRUE(test::PumpEventsUntil(
        [&] { return monitor.Read().contains("keeping the receivers already followed"); }, 10s));
    EXPECT_TRUE(MetricsShow("q58_up{mac=\"02-51-58-00-02-02\",address=\"127.0.0.122\"} 0\n"));
}

// With the lock already held, the monitor exits with code 7 and names the recorded holder. A
// running monitor holds the lock itself and records its own process id.
TEST_F(MonitorProgram, HoldsTheStatusPortsAsOneProgramAtATime) {
    {
        // This lock is released when the inner scope ends, so the second monitor below can take
        // it.
        InstanceLock other(dir.path(), kStatusPortsLockName);
        ASSERT_EQ(other.state(), InstanceLock::State::Held);
        other.RecordHolder("q58ctl status --watch (process 1)");
        EXPECT_FALSE(monitor.Start(dir.path(), dir.path()));
        ASSERT_TRUE(monitor.WaitForExit());
        EXPECT_EQ(monitor.process().exitCode(), 7);
        EXPECT_TRUE(monitor.Read().contains(
            "Error: The status ports are in use by q58ctl status --watch (process 1)."))
            << monitor.Read().toStdString();
    }

    test::MonitorProcess running;
    ASSERT_TRUE(running.Start(dir.path(), dir.path()));
    const InstanceLock refused(dir.path(), kStatusPortsLockName);
    EXPECT_TRUE(refused.alreadyRunning());
    EXPECT_EQ(refused.RecordedHolder(),
              "q58ctl monitor (process " + std::to_string(running.process().processId()) + ")");
}

// A taken HTTP port ends the monitor with exit code 1; an address that does not parse ends it with
// code 2.
TEST_F(MonitorProgram, AnHttpPortInUseOrABadAddressEndsIt) {
    // Port 0 lets the system choose a free port, and `taken` holds it for the whole loop.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    struct Case {
        QString listen;
        int exitCode;
        const char* said;
    } cases[] = {
        {QStringLiteral("127.0.0.1:%1").arg(taken.serverPort()), 1, "cannot listen on 127.0.0.1:"},
        {QStringLiteral("localhost:9558"), 2,
         "not an address and port to listen on: localhost:9558"},
    };
    for (const Case& c : cases) {
        test::MonitorProcess process;
        EXPECT_FALSE(process.Start(dir.path(), dir.path(), c.listen));
        ASSERT_TRUE(process.WaitForExit());
        EXPECT_EQ(process.process().exitCode(), c.exitCode) << c.listen.toStdString();
        EXPECT_TRUE(process.Read().contains(c.said)) << process.Read().toStdString();
    }
}

}  // namespace
}  // namespace q58
