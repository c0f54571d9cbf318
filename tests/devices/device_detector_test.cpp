/*
 * Tests DeviceDetector with real loopback UDP datagrams and with status reports fed straight to
 * ReportStatus, while ScriptedPrompts answers the message boxes and FakeDialogs stands in for the
 * new-address and manual-entry dialogs. A run is Start, then reports, then Finish. Finish(true)
 * ends probing and asks nothing; Finish(false) also asks about busy status ports and checks each
 * listed address against the host and the other entries. GetResults then gives the list and the
 * usable ports, and busy ports are remembered in a port history file from one run to the next.
 */
#include "devices/device_detector.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "config/outcome_messages.h"
#include "formats/port_history.h"
#include "platform/udp_socket.h"
#include "support/event_pump.h"
#include "support/host_fixtures.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using test::HostOn192168;
using test::PumpEventsUntil;
using test::ScriptedPrompts;

constexpr std::uint16_t kPortA = 8309;  // 0x2075
constexpr std::uint16_t kPortB = 6516;

// Every test receiver shares the 02-51-58 prefix, and the last octet tells them apart.
MacAddress ReceiverMac(std::uint8_t last) {
    return {0x02, 0x51, 0x58, 0x00, 0x10, last};
}

// A zeroed datagram with only the MAC, copied in at byte offset 48.
StatusDatagram StatusFrom(const MacAddress& mac) {
    StatusDatagram datagram{};
    std::copy(mac.begin(), mac.end(), datagram.begin() + 48);
    return datagram;
}

// Answers the detector's dialogs from a script and records what they were asked.
class FakeDialogs : public DetectorDialogs {
public:
    // Records each request. It succeeds only when a newAddress is scripted and passes both
    // CheckAddress tests, and passing also makes that address the detector's pending one.
    bool AskNewAddress(DeviceDetector& detector, const MacAddress& mac,
                       const Ipv4Address& oldAddress) override {
        asked.push_back({mac, oldAddress});
        return newAddress && detector.CheckAddress(*newAddress, true, true);
    }
    // Counts manual entries and always cancels them.
    bool AskManualDevice(DeviceDetector&) override {
        ++manualEntries;
        return false;
    }
    // Outcomes go through ShowOutcome, so the failed-change test sees them among the prompts.
    void Report(const Outcome& outcome) override { ShowOutcome(outcome); }

    struct Ask {
        MacAddress mac;
        Ipv4Address oldAddress;
    };
    std::vector<Ask> asked;
    std::optional<Ipv4Address> newAddress;
    int manualEntries = 0;
};

class DeviceDetectorTest : public ::testing::Test {
protected:
    // The port history is kept in the test's temp dir, so remembered busy ports do not carry over
    // between tests.
    DeviceDetectorTest() {
        detector.SetPortHistoryPath(dir / "ports.cfg");
        detector.SetDialogs(&dialogs);
    }

    // Sends one status datagram from a loopback address to a default port and lets it arrive.
    void Send(const std::string& from, const MacAddress& mac, std::uint16_t port) {
        // Binding to a chosen loopback address on port 0 makes the datagram come from that
        // address, which the detector records for the receiver.
        UdpSocket sender;
        ASSERT_TRUE(sender.OpenBoundTo(from, 0));
        const StatusDatagram datagram = StatusFrom(mac);
        const std::uint32_t before = detector.devices().count;
        ASSERT_TRUE(sender.SendTo("127.0.0.1", port, datagram));
        // Waits up to 300 ms for the list to grow. A repeat from a known receiver never grows it,
        // so that call takes the full wait.
        PumpEventsUntil([&] { return detector.devices().count != before; },
                        std::chrono::milliseconds(300));
    }

    test::TempDir dir;
    ScriptedPrompts prompts;
    FakeDialogs dialogs;
    DeviceDetector detector;
};

TEST_F(DeviceDetectorTest, ListsEachReceiverOnceInTheOrderOfItsFirstDatagram) {
    ASSERT_TRUE(detector.Start());
    Send("127.0.0.21", ReceiverMac(1), kPortA);
    Send("127.0.0.22", ReceiverMac(2), kPortA);
    Send("127.0.0.23", ReceiverMac(3), kPortB);
    Send("127.0.0.21", ReceiverMac(1), kPortB);  // heard again on another port
    detector.Finish(true);

    // The receiver first heard on kPortA keeps that port, although its later datagram came on
    // kPortB.
    const DeviceList devices = detector.GetResults().devices;
    ASSERT_EQ(devices.count, 3u);
    const std::vector<std::pair<Ipv4Address, std::uint16_t>> expected = {
        {{127, 0, 0, 21}, kPortA}, {{127, 0, 0, 22}, kPortA}, {{127, 0, 0, 23}, kPortB}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(devices.entries[i].ipAddress, expected[i].first) << i;
        EXPECT_EQ(devices.entries[i].statusPort, expected[i].second) << i;
        EXPECT_EQ(devices.entries[i].macAddress, ReceiverMac(static_cast<std::uint8_t>(i + 1)));
        EXPECT_EQ(devices.entries[i].deviceType, kDetectedDeviceType);
    }
    EXPECT_TRUE(prompts.shown().empty()) << "a probe-only finish asks nothing";
}

TEST_F(DeviceDetectorTest, DropsForeignVendorsAndReceiversBeyondThirtyTwo) {
    ASSERT_TRUE(detector.Start());
    // MAC 00-51-58 differs only in the first octet and is dropped. Of the 33 receivers that
    // follow, ReceiverMac(0) through ReceiverMac(31) fill kMaxDevices, and the 33rd,
    // ReceiverMac(32), is left out.
    detector.ReportStatus(StatusFrom({0x00, 0x51, 0x58, 1, 2, 3}), Ipv4Address{127, 0, 0, 5},
                          kPortA);
    EXPECT_EQ(detector.devices().count, 0u);

    for (std::uint8_t i = 0; i < 33; ++i) {
        detector.ReportStatus(StatusFrom(ReceiverMac(i)), Ipv4Address{127, 0, 1, i}, kPortA);
    }
    EXPECT_EQ(detector.devices().count, kMaxDevices);
    EXPECT_FALSE(detector.devices().FindByMac(ReceiverMac(32)));
    detector.Finish(true);

    // After Finish the detector is idle, so this report is ignored.
    detector.ReportStatus(StatusFrom(ReceiverMac(40)), Ipv4Address{127, 0, 0, 40}, kPortA);
    EXPECT_EQ(detector.GetResults().devices.count, kMaxDevices) << "nothing is taken when idle";
}

TEST_F(DeviceDetectorTest, BusyPortIsAskedAboutAndKeptOutOfTheUsablePorts) {
    // The socket bound on kPortA makes that port busy at Start. Finish(false) lists it as 0x2075
    // and asks about manual entry, and answering No opens no manual dialog.
    UdpSocket otherProgram;
    ASSERT_TRUE(otherProgram.OpenBound(kPortA));
    prompts.Script({PromptAnswer::No});

    ASSERT_TRUE(detector.Start());
    detector.Finish(false);

    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0],
              (Prompt{"The following status ports are being used by another application:\n\n"
                      "0x2075\n\nThere may be devices present using these ports.\n\n"
                      "Do you wish to add a device manually?",
                      "Question", PromptIcon::Question, PromptButtons::YesNo}));
    EXPECT_EQ(dialogs.manualEntries, 0);
    const std::vector<std::uint16_t> usable = detector.GetResults().statusPorts;
    // Nine usable ports remain, none of them kPortA.
    EXPECT_EQ(usable.size(), 9u);
    EXPECT_EQ(std::count(usable.begin(), usable.end(), kPortA), 0);

    // The busy port is written to ports.cfg in the temp dir.
    const PortHistory history = ReadPortHistoryFile(dir / "ports.cfg");
    ASSERT_EQ(history.count, 1u);
    EXPECT_EQ(history.ports[0], kPortA);

    // Free again in the next run, but still remembered.
    otherProgram.Close();
    prompts.Clear();
    // With the port free, no question is asked, yet the history still keeps kPortA out of the
    // usable ports.
    ASSERT_TRUE(detector.Start());
    detector.Finish(false);
    EXPECT_TRUE(prompts.shown().empty());
    const std::vector<std::uint16_t> next = detector.GetResults().statusPorts;
    EXPECT_EQ(std::count(next.begin(), next.end(), kPortA), 0);
}

TEST_F(DeviceDetectorTest, YesToTheBusyPortQuestionRunsManualEntriesUntilNo) {
    UdpSocket otherProgram;
    ASSERT_TRUE(otherProgram.OpenBound(kPortA));
    // Each Yes opens one manual entry and then asks whether to enter another, so the final No
    // stops it after two entries and three prompts.
    prompts.Script({PromptAnswer::Yes, PromptAnswer::Yes, PromptAnswer::No});
    ASSERT_TRUE(detector.Start());
    detector.Finish(false);
    EXPECT_EQ(dialogs.manualEntries, 2);
    ASSERT_EQ(prompts.shown().size(), 3u);
    EXPECT_EQ(prompts.shown()[1].text, "Do you wish to enter another device?");
}

TEST_F(DeviceDetectorTest, AddressChecksWarnAboutForeignNetworksAndSharedAddresses) {
    ASSERT_TRUE(detector.Start());
    detector.SetHostAddresses(HostOn192168());
    detector.devices().Append({10, 1, 1, 5}, ReceiverMac(1), kPortA);
    detector.devices().Append({192, 168, 1, 100}, ReceiverMac(2), kPortA);
    detector.devices().Append({192, 168, 1, 100}, ReceiverMac(3), kPortB);
    detector.Finish(false);  // every dialog is closed without OK

    // One prompt for the off-network entry and one for each side of the shared pair, the later
    // entry (MAC 03) first.
    ASSERT_EQ(prompts.shown().size(), 3u);
    EXPECT_EQ(prompts.shown()[0],
              (Prompt{"The IP address you wish to use for device \n02-51-58-00-10-01 (10.1.1.5) "
                      "does not belong to your network.\n\nPlease select a new IP address",
                      "Warning", PromptIcon::Warning, PromptButtons::Ok}));
    // The pair is seen from both sides while neither moves.
    EXPECT_EQ(prompts.shown()[1].text,
              "The IP address you wish to use for device \n02-51-58-00-10-03 (192.168.1.100) is "
              "already in use on the network.\n\nPlease select a new IP address");
    EXPECT_EQ(prompts.shown()[2].text,
              "The IP address you wish to use for device \n02-51-58-00-10-02 (192.168.1.100) is "
              "already in use on the network.\n\nPlease select a new IP address");
    ASSERT_EQ(dialogs.asked.size(), 3u);
    EXPECT_EQ(dialogs.asked[0].mac, ReceiverMac(1));
    // A dialog closed without OK leaves the receiver where it was.
    EXPECT_EQ(detector.devices().entries[0].ipAddress, (Ipv4Address{10, 1, 1, 5}));
}

TEST_F(DeviceDetectorTest, AFailedChangeKeepsTheNewAddressAndEndsThePairsWarnings) {
    ASSERT_TRUE(detector.Start());
    detector.SetHostAddresses(HostOn192168());
    detector.devices().Append({192, 168, 1, 100}, ReceiverMac(2), kPortA);
    detector.devices().Append({192, 168, 1, 100}, ReceiverMac(3), kPortB);
    dialogs.newAddress = Ipv4Address{192, 168, 1, 101};
    detector.Finish(false);  // no receiver answers at all

    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[1],
              (Prompt{"ERROR: Unable to communicate with device 02-51-58-00-10-03 (192.168.1.101)",
                      "Error", PromptIcon::Stop, PromptButtons::Ok}));
    EXPECT_EQ(detector.devices().entries[1].ipAddress, (Ipv4Address{192, 168, 1, 101}));
    EXPECT_EQ(detector.pendingAddress(), (Ipv4Address{192, 168, 1, 101}));
}

TEST_F(DeviceDetectorTest, CheckAddressRecordsOnlyAddressesThatPass) {
    detector.SetHostAddresses(HostOn192168());
    detector.devices().Append({192, 168, 1, 20}, ReceiverMac(1), kPortA);
    struct Case {
        Ipv4Address address;
        bool inUse;
        bool network;
        bool passes;
    };
    const Case cases[] = {
        {{192, 168, 1, 57}, true, false, false},  // the host itself
        {{192, 168, 1, 20}, true, false, false},  // a listed receiver
        {{192, 168, 1, 20}, false, true, true},   // on the network, use not tested
        {{10, 0, 0, 9}, false, true, false},     {{10, 0, 0, 9}, true, false, true},
        {{192, 168, 1, 30}, true, true, true},
    };
    for (const Case& c : cases) {
        const Ipv4Address before = detector.pendingAddress();
        EXPECT_EQ(detector.CheckAddress(c.address, c.inUse, c.network), c.passes)
            << FormatIpv4(c.address);
        // A failing check leaves the earlier pending address in place.
        EXPECT_EQ(detector.pendingAddress(), c.passes ? c.address : before);
    }
    // AcceptNewDevice succeeds for an unused address on the network and records the MAC and port
    // as pending.
    EXPECT_TRUE(detector.AcceptNewDevice({192, 168, 1, 31}, ReceiverMac(9), kPortB));
    EXPECT_EQ(detector.pendingMac(), ReceiverMac(9));
    EXPECT_EQ(detector.pendingPort(), kPortB);
}

}  // namespace
}  // namespace q58
