/*
 * Drives the device detector on the test bed, either behind the progress window through a
 * detection run or through direct Start and Finish calls, and checks what it lists, which status
 * ports it counts as usable and which boxes it raises. Receivers are started silent and announced
 * one at a time, so the listing order is set by the test rather than by timing. The console
 * namespace is entered before the detector opens its sockets. The busy-port test reads the port
 * history file after every run to follow how long a held port stays out of the usable list.
 */
#include <gtest/gtest.h>

#include "controls/progress_dialog.h"
#include "devices/widgets/detection_run.h"
#include "formats/port_history.h"
#include "platform/udp_socket.h"
#include "testbed/detection_flow.h"

namespace q58::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kPort6516 = 6516;
constexpr std::uint16_t kPort8309 = 8309;  // 0x2075

// Expected usable ports: the defaults in their own order with one port taken out. The sixth run
// below passes 0 to get the full default list.
std::vector<std::uint16_t> DefaultPortsWithout(std::uint16_t excluded) {
    std::vector<std::uint16_t> ports;
    for (const std::uint16_t port : kDefaultStatusPorts) {
        if (port != excluded) {
            ports.push_back(port);
        }
    }
    return ports;
}

using DetectionRunTest = DetectionFlowTest;

// Four seconds of listening behind the progress window, as the console runs it. The receivers
// speak up one after another, so the order of their first datagrams is known; afterwards all of
// them keep reporting for the rest of the period.
TEST_F(DetectionRunTest, ListsEachReceiverOnceInTheOrderOfItsFirstDatagram) {
    std::vector<BedHost> hosts;
    for (std::size_t i = 0; i < 4; ++i) {
        hosts.push_back(TestBed::DefaultHost(i));
    }
    // The fifth host keeps host 4's defaults but gets its own MAC. It starts reporting at once
    // with a status period of 50 and keeps sending through the run. Its absence from Listed() is
    // the check, and its send count at the end shows it was not silent.
    BedHost foreign = TestBed::DefaultHost(4);
    foreign.mac = {0x02, 0xAA, 0xBB, 0x10, 0x00, 0x05};
    hosts.push_back(foreign);
    ASSERT_TRUE(bed.Up(hosts)) << bed.error();
    constexpr std::size_t a = 0, b = 1, c = 2, twoPorts = 3, foreignVendor = 4;
    ASSERT_TRUE(StartSilent(a, StateFor(a, kPort8309)));
    ASSERT_TRUE(StartSilent(b, StateFor(b, kPort8309)));
    ASSERT_TRUE(StartSilent(c, StateFor(c, kPort6516)));
    ASSERT_TRUE(StartSilent(twoPorts, StateFor(twoPorts, kPort6516)));
    ASSERT_TRUE(receivers.Start(foreignVendor, StateFor(foreignVendor, kPort6516),
                                [](sim::SimulatedReceiver& r) { r.SetStatusPeriod(50); }));

    // The detector's sockets are opened while this guard holds the console namespace, so the ports
    // it binds are the console host's.
    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    ProgressDialog progress;
    DetectionRun run(detector, progress);
    bool finished = false;
    // Begin opens the progress window and starts listening. The callback only sets the flag that
    // the final wait polls, and after that wait the window is closed and all ticks are spent.
    run.Begin([&] { finished = true; });
    ASSERT_TRUE(detector.listening());
    EXPECT_TRUE(detector.busyPorts().empty());
    EXPECT_EQ(progress.caption(), "Auto-Detecting Tavik Units...");

    // c, a, b, twoPorts is the expected list order. Each Announce returns only once the count has
    // grown, so the next receiver speaks only after the previous one is listed.
    ASSERT_TRUE(Announce(c));
    ASSERT_TRUE(Announce(a));
    ASSERT_TRUE(Announce(b));
    ASSERT_TRUE(Announce(twoPorts));
    // Heard first on 6516, then on 8309 as well.
    receivers.With(twoPorts, [](sim::SimulatedReceiver& r) {
        sim::ReceiverState state = r.state();
        state.network.statusDestPort = kPort8309;
        r.SetState(state);
        r.SendStatusNow();
    });
    ASSERT_TRUE(PumpEventsUntil([&] { return finished; }, kDatagramLimit));

    EXPECT_EQ(run.ticks(), DetectionRun::kTicks);
    EXPECT_FALSE(progress.isOpen());
    EXPECT_FALSE(detector.listening());
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{Entry(c, kPort6516), Entry(a, kPort8309),
                                        Entry(b, kPort8309), Entry(twoPorts, kPort6516)}));
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_TRUE(dialogs.opened.empty());
    // No port was busy in this run, so the usable ports are the defaults unchanged.
    EXPECT_EQ(detector.GetResults().statusPorts,
              std::vector<std::uint16_t>(kDefaultStatusPorts.begin(), kDefaultStatusPorts.end()));
    std::uint64_t foreignSent = 0;
    receivers.With(foreignVendor, [&](sim::SimulatedReceiver& r) { foreignSent = r.statusSent(); });
    EXPECT_GT(foreignSent, 10u) << "the foreign receiver was silent, so it proves nothing";
}

// 32 receivers report on 6516 and fill the list. ListenUntilListed(kMaxDevices) succeeds with 32
// reporting and the final count equals kMaxDevices with all 32 found, so the limit here is 32. The
// 33rd stays silent until then.
TEST_F(DetectionRunTest, TheThirtyThirdReceiverIsDropped) {
    constexpr std::size_t kReceivers = 33;
    constexpr std::size_t last = kReceivers - 1;
    ASSERT_TRUE(bed.Up(kReceivers)) << bed.error();
    for (std::size_t i = 0; i < last; ++i) {
        ASSERT_TRUE(receivers.Start(i, StateFor(i, kPort6516))) << i;
    }
    ASSERT_TRUE(StartSilent(last, StateFor(last, kPort8309)));

    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    ASSERT_TRUE(detector.Start());
    ASSERT_TRUE(ListenUntilListed(kMaxDevices));
    receivers.With(last, [](sim::SimulatedReceiver& r) {
        r.ResumeStatus();
        r.SendStatusNow();
    });
    // Its datagrams reach a detector that has no room left.
    std::uint64_t lastSent = 0;
    // The result is not asserted. Three sends give the dropped receiver's datagrams time to
    // arrive, and the 100 ms of extra pumping lets the detector process them before Finish.
    PumpEventsUntil(
        [&] {
            receivers.With(last, [&](sim::SimulatedReceiver& r) { lastSent = r.statusSent(); });
            return lastSent >= 3;
        },
        kDatagramLimit);
    PumpEventsFor(100ms);
    ASSERT_TRUE(detector.Finish(false));

    const DeviceList devices = detector.GetResults().devices;
    EXPECT_EQ(devices.count, kMaxDevices);
    EXPECT_FALSE(devices.FindByMac(bed.host(last).mac).has_value());
    for (std::size_t i = 0; i < last; ++i) {
        EXPECT_TRUE(devices.FindByMac(bed.host(i).mac).has_value()) << i;
    }
    EXPECT_TRUE(prompts.shown().empty());
}

// 8309 is held by another socket in the first run only. It is remembered in ports.cfg and kept
// out of the usable ports of the next four runs although each of them opens it (and hears the
// receiver there); the sixth run offers it again.
TEST_F(DetectionRunTest, ABusyPortIsAskedAboutAndKeptOutOfTheUsablePortsForFourRuns) {
    ASSERT_TRUE(bed.Up(1)) << bed.error();
    ASSERT_TRUE(receivers.Start(0, StateFor(0, kPort8309)));
    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    const auto history = dir / "ports.cfg";

    // Holding 8309 in another socket before Start makes the detector report it busy and raise the
    // question. The scripted No keeps the manual-entry dialog closed.
    UdpSocket otherApplication;
    ASSERT_TRUE(otherApplication.OpenBound(kPort8309));
    prompts.Script({PromptAnswer::No});
    ASSERT_TRUE(detector.Start());
    EXPECT_EQ(detector.busyPorts(), std::vector<std::uint16_t>{kPort8309});
    PumpEventsFor(300ms);
    ASSERT_TRUE(detector.Finish(false));
    EXPECT_EQ(prompts.shown(),
              std::vector<Prompt>{QuestionBox(
                  "The following status ports are being used by another application:\n\n0x2075\n"
                  "\nThere may be devices present using these ports.\n\nDo you wish to add a "
                  "device manually?")});
    EXPECT_TRUE(dialogs.opened.empty()) << "No means no manual entry";
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(detector.GetResults().statusPorts, DefaultPortsWithout(kPort8309));
    otherApplication.Close();

    // Runs 2 to 5 hear the receiver on 8309 although 8309 is not among the usable ports. The
    // stored age after run r is r-1, so run 2 stores 1 and run 5 stores 4. In run 6 the entry is
    // gone, the count is 0 and the full defaults are usable again.
    for (std::uint32_t run = 2; run <= 6; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        prompts.Clear();
        ASSERT_TRUE(detector.Start());
        EXPECT_TRUE(detector.busyPorts().empty());
        ASSERT_TRUE(ListenUntilListed(1));
        ASSERT_TRUE(detector.Finish(false));
        EXPECT_TRUE(prompts.shown().empty());
        EXPECT_EQ(Listed(), std::vector<std::string>{Entry(0, kPort8309)});
        const PortHistory remembered = ReadPortHistoryFile(history);
        if (run < 6) {
            EXPECT_EQ(detector.GetResults().statusPorts, DefaultPortsWithout(kPort8309));
            ASSERT_EQ(remembered.count, 1u);
            EXPECT_EQ(remembered.ports[0], kPort8309);
            EXPECT_EQ(remembered.ages[0], run - 1);
        } else {
            EXPECT_EQ(detector.GetResults().statusPorts, DefaultPortsWithout(0));
            EXPECT_EQ(remembered.count, 0u);
        }
    }
}

}  // namespace
}  // namespace q58::test
