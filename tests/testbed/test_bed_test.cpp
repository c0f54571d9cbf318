/*
 * Checks the multi-namespace test bed itself. It covers namespace creation and naming, each
 * receiver's MAC and ARP sysctl, status and RF exchanges, an address change reached through a
 * static neighbour entry, and the simulator program's namespace guard. It also checks room for 33
 * receivers and cleanup after both normal and failed starts. Finally it checks that a crashed
 * run's namespaces are removed at the next start while a live run's are kept.
 */
#include "q58bed/test_bed.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <set>

#include "devices/host_network_utils.h"
#include "formats/command_messages.h"
#include "q58bed/command_runner.h"
#include "support/udp_peer.h"
#include "testbed/bed_test.h"

namespace q58::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kStatusPort = 6516;

// Turns a built command into a byte vector so it can be compared with the echo returned by
// Exchange.
template <std::size_t N>
Bytes ToBytes(const std::array<std::uint8_t, N>& array) {
    return Bytes(array.begin(), array.end());
}

// The first datagram from `from` within the limit.
std::optional<PeerDatagram> DatagramFrom(UdpPeer& peer, const Ipv4Address& from,
                                         std::chrono::milliseconds limit = 2000ms) {
    // Each receive is given only the time left, so datagrams from other senders are skipped
    // without the total wait exceeding the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto datagram = peer.Receive(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
        if (datagram && datagram->sourceAddress == FormatIpv4(from)) {
            return datagram;
        }
    }
    return std::nullopt;
}

// A pid that belonged to a process that has ended.
pid_t DeadPid() {
    // The child exits at once and is reaped by waitpid, so the returned pid names a process that
    // no longer runs.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

using TestBedTest = BedTest;

TEST_F(TestBedTest, ComesUpWithReceiversOnTheConsoleHostsBridge) {
    ASSERT_TRUE(bed.Up(2)) << bed.error();
    // Two receivers give three namespaces: one per receiver plus the console's.
    ASSERT_EQ(bed.namespaces().size(), 3u);
    for (const std::string& name : bed.namespaces()) {
        EXPECT_TRUE(NamespaceExists(name)) << name;
        // rfind at position 0 returns 0 only when the name starts with the run name.
        EXPECT_EQ(name.rfind(bed.runName(), 0), 0u) << name;
    }
    for (std::size_t i = 0; i < bed.hostCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(HasVendorPrefix(bed.host(i).mac));
        const CommandResult link =
            RunCommand({"ip", "-n", bed.receiverNamespace(i), "-o", "link", "show", "dev", "eth0"});
        // ip link prints the MAC lowercase with colons, so a dashed form such as 02-AA-... becomes
        // 02:aa:... before the search.
        std::string mac = FormatMac(bed.host(i).mac);
        std::replace(mac.begin(), mac.end(), '-', ':');
        std::transform(mac.begin(), mac.end(), mac.begin(), ::tolower);
        EXPECT_NE(link.output.find("link/ether " + mac), std::string::npos) << link.output;
        EXPECT_EQ(ReadSysctl(bed.receiverNamespace(i), "net.ipv4.conf.all.arp_ignore"), "1");
        EXPECT_EQ(bed.AddressesOf(i), std::vector<Ipv4Address>{bed.host(i).address});
        ASSERT_NE(bed.StartReceiver(i), nullptr);
    }

    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    UdpPeer statusPort;
    ASSERT_TRUE(statusPort.Bind(FormatIpv4(TestBed::kConsoleAddress), kStatusPort));
    for (std::size_t i = 0; i < bed.hostCount(); ++i) {
        SCOPED_TRACE(i);
        const auto status = DatagramFrom(statusPort, bed.host(i).address);
        ASSERT_TRUE(status.has_value());
        ASSERT_EQ(status->bytes.size(), kStatusPacketSize);
        // The receiver's MAC is expected at byte 48 of the status packet.
        EXPECT_TRUE(
            std::equal(bed.host(i).mac.begin(), bed.host(i).mac.end(), status->bytes.begin() + 48));
        const auto rf = BuildRfSettingsCommand({.symbolRate = 2000, .frequency = 9500});
        // Receivers echo an RF command back byte for byte, so the echo proves the command was
        // delivered.
        EXPECT_EQ(Exchange(FormatIpv4(bed.host(i).address), kRfSettingsPort, rf), ToBytes(rf));
    }
}

TEST_F(TestBedTest, AReceiverTakesANewAddressReachedThroughTheStaticNeighbourEntry) {
    ASSERT_TRUE(bed.Up(1)) << bed.error();
    sim::SimulatedReceiver* receiver = bed.StartReceiver(0);
    ASSERT_NE(receiver, nullptr);
    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    UdpPeer statusPort;
    ASSERT_TRUE(statusPort.Bind(FormatIpv4(TestBed::kConsoleAddress), kStatusPort));

    const Ipv4Address newAddress{10, 58, 1, 77};
    const std::string newText = FormatIpv4(newAddress);
    NetworkSettings settings = receiver->state().network;
    settings.receiverIp = newAddress;
    settings.statusDestPort = kStatusPort;
    const auto command = BuildNetworkSettingsCommand(settings);

    // Nobody answers ARP for an address that no interface has. (Probed at another free address:
    // a datagram left waiting for ARP would be let through once the entry below exists.)
    NetworkSettings elsewhere = settings;
    elsewhere.receiverIp = {10, 58, 1, 78};
    EXPECT_FALSE(Exchange("10.58.1.78", kNetworkSettingsPort,
                          BuildNetworkSettingsCommand(elsewhere), 500ms));
    // The count staying at zero shows the probe never reached the receiver.
    EXPECT_EQ(receiver->commandsReceived(), 0u);

    // The permanent entry lets the console send to the new address's MAC before any interface
    // holds that address.
    ASSERT_TRUE(AddStaticArpEntry(newAddress, bed.host(0).mac));
    EXPECT_EQ(bed.PermanentNeighbours().size(), 1u);
    // The echo comes back, and then status starts arriving from the new address.
    EXPECT_EQ(Exchange(newText, kNetworkSettingsPort, command), ToBytes(command));
    EXPECT_TRUE(DatagramFrom(statusPort, newAddress).has_value());
    EXPECT_EQ(bed.AddressesOf(0), std::vector<Ipv4Address>{newAddress});

    // Once the receiver owns the address, the static entry is no longer needed.
    ASSERT_TRUE(RemoveStaticArpEntry(newAddress));
    EXPECT_TRUE(bed.PermanentNeighbours().empty());
    // Now it owns the address and answers ARP for it like any host.
    const auto rf = BuildRfSettingsCommand({.symbolRate = 45000, .frequency = 21500});
    EXPECT_EQ(Exchange(newText, kRfSettingsPort, rf), ToBytes(rf));
    // The old address no longer answers within 300 ms.
    EXPECT_FALSE(Exchange(FormatIpv4(bed.host(0).address), kRfSettingsPort, rf, 300ms));
}

TEST_F(TestBedTest, TheProgramRunsOutsideLoopbackOnlyInsideATestNamespace) {
    // The simulator's path is resolved relative to the test binary's directory, and the test is
    // skipped if no executable is found there.
    const QString program =
        QDir(QCoreApplication::applicationDirPath()).filePath("../tools/q58sim/q58-sim");
    if (!QFileInfo(program).isExecutable()) {
        GTEST_SKIP() << "q58-sim is not built next to the tests";
    }
    ASSERT_TRUE(bed.Up(1)) << bed.error();
    const std::vector<std::string> options = {program.toStdString(),
                                              "--allow-non-loopback",
                                              "--address",
                                              FormatIpv4(bed.host(0).address),
                                              "--status-to",
                                              FormatIpv4(TestBed::kConsoleAddress),
                                              "--period",
                                              "50",
                                              "--duration",
                                              "1"};
    // In the test process's own namespace the option is refused.
    const CommandResult refused = RunCommand(options);
    // Outside a test namespace the program exits with code 2 and names the namespace rule in its
    // output.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.output.find("network namespace other than the initial one"),
              std::string::npos)
        << refused.output;

    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    UdpPeer statusPort;
    ASSERT_TRUE(statusPort.Bind(FormatIpv4(TestBed::kConsoleAddress), kStatusPort));
    // Running the same command line through ip netns exec inside the receiver's namespace is what
    // lets the option be accepted.
    std::vector<std::string> inReceiverHost = {"ip", "netns", "exec", bed.receiverNamespace(0)};
    inReceiverHost.insert(inReceiverHost.end(), options.begin(), options.end());
    const CommandResult ran = RunCommand(inReceiverHost);
    EXPECT_TRUE(ran.ok()) << ran.output;
    const auto datagrams = statusPort.Drain();
    // Every status datagram must come from the receiver's address.
    EXPECT_GE(datagrams.size(), 5u);
    for (const auto& datagram : datagrams) {
        EXPECT_EQ(datagram.sourceAddress, FormatIpv4(bed.host(0).address));
    }
}

// The console keeps 32 receivers; the bed must hold one more than that.
TEST_F(TestBedTest, HoldsMoreReceiversThanTheConsoleKeeps) {
    // 33 receivers, one more than the console keeps, as the comment above says.
    constexpr std::size_t kReceivers = 33;
    ASSERT_TRUE(bed.Up(kReceivers)) << bed.error();
    for (std::size_t i = 0; i < kReceivers; ++i) {
        ASSERT_NE(bed.StartReceiver(i), nullptr) << i;
    }
    const ScopedNetns console = bed.EnterConsole();
    ASSERT_TRUE(console.entered());
    UdpPeer statusPort;
    ASSERT_TRUE(statusPort.Bind(FormatIpv4(TestBed::kConsoleAddress), kStatusPort));
    std::set<std::string> senders;
    // Senders are counted by source address, so repeats are ignored. The loop stops once all 33
    // are seen, or after 400 receives of up to one second each.
    for (int i = 0; i < 400 && senders.size() < kReceivers; ++i) {
        if (const auto datagram = statusPort.Receive(1000ms)) {
            senders.insert(datagram->sourceAddress);
        }
    }
    EXPECT_EQ(senders.size(), kReceivers);
}

TEST_F(TestBedTest, EverythingIsGoneAfterwardsAlsoAfterAFailedStart) {
    std::vector<std::string> names;
    {
        // Each bed's namespaces must be gone once it goes out of scope.
        TestBed working;
        ASSERT_TRUE(working.Up(2)) << working.error();
        ASSERT_NE(working.StartReceiver(0), nullptr);
        names = working.namespaces();
    }
    {
        TestBed failing;
        BedHost impossible = TestBed::DefaultHost(0);
        // 33 is beyond an IPv4 prefix, so adding the address fails and the error names "addr add".
        impossible.prefixLength = 33;
        EXPECT_FALSE(failing.Up({TestBed::DefaultHost(1), impossible}));
        EXPECT_NE(failing.error().find("addr add"), std::string::npos) << failing.error();
        const auto made = failing.namespaces();
        names.insert(names.end(), made.begin(), made.end());
    }
    // Six names are expected: three from the working bed and three the failing bed created before
    // its error. This shows a failed Up still records what it made, so it can be cleaned up.
    ASSERT_EQ(names.size(), 6u);
    for (const std::string& name : names) {
        EXPECT_FALSE(NamespaceExists(name)) << name;
    }
}

TEST_F(TestBedTest, ACrashedRunsLeftoversAreRemovedAtTheNextStart) {
    const std::string prefix = TestBed::kNamePrefix;
    // Leftovers are recognised by the pid in the name. The dead pid's namespace is removed, and
    // the one carrying this process's own pid is kept.
    const std::string dead = prefix + std::to_string(DeadPid()) + "-0dead0-console";
    const std::string alive = prefix + std::to_string(::getpid()) + "-a11ve0-console";
    for (const std::string& name : {dead, alive}) {
        ASSERT_TRUE(RunCommand({"ip", "netns", "add", name}).ok()) << name;
    }
    EXPECT_EQ(TestBed::RemoveLeftovers(), std::vector<std::string>{dead});
    EXPECT_TRUE(NamespaceExists(alive)) << "a live run keeps its namespaces";

    const std::string deadAgain = prefix + std::to_string(DeadPid()) + "-0dead1-r0";
    ASSERT_TRUE(RunCommand({"ip", "netns", "add", deadAgain}).ok());
    // Bringing a bed up, even with no receivers, also clears a dead run's leftovers.
    ASSERT_TRUE(bed.Up(0)) << bed.error();
    EXPECT_FALSE(NamespaceExists(deadAgain));
    // The test removes the namespace itself, since cleanup keeps it while this process is alive.
    EXPECT_TRUE(RunCommand({"ip", "netns", "del", alive}).ok());
}

}  // namespace
}  // namespace q58::test
