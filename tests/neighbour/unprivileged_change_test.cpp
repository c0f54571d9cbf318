// The console's address changes as an unprivileged user holding no capability, on the console
// host of a test bed: the temporary neighbour entry comes from the installed helper, goes when
// the change ends or its caller dies, and what a killed helper leaves is removed by its caller or
// by the console's next start. The caller is a probe that runs the console's own procedures.

#include <signal.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/command_channel.h"
#include "neighbour/namespace_program.h"
#include "q58bed/bed_receivers.h"
#include "q58bed/command_runner.h"
#include "testbed/bed_test.h"

namespace q58::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kPort = 8309;
constexpr Ipv4Address kNewAddress{10, 58, 1, 77};
// With cap_net_admin (bit 12) and nothing else.
const std::vector<std::string> kHelperCapabilities = {
    "CapInh: 0000000000000000", "CapPrm: 0000000000001000", "CapEff: 0000000000001000",
    "CapAmb: 0000000000000000"};

class UnprivilegedChangeTest : public BedTest {
protected:
    void SetUp() override {
        BedTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const std::string reason = installed.Install({Q58_NEIGHBOUR_PATH, Q58_NEIGHBOUR_PROBE_PATH
#ifdef Q58_CONSOLE_PATH
                                                      ,
                                                      Q58_CONSOLE_PATH
#endif
        });
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
        ASSERT_TRUE(bed.Up(1)) << bed.error();
    }

    // Receiver 0 reporting to the console host, losing the first `lost` commands.
    bool StartReceiver(std::uint32_t lost) {
        sim::ReceiverState state = bed.StateFor(0);
        state.network.statusDestPort = kPort;
        return receivers.Start(0, state, [lost](sim::SimulatedReceiver& receiver) {
            receiver.faults().swallowReplies = lost;
        });
    }
    // The probe on the console host as the user nobody.
    std::unique_ptr<NamespaceProgram> Probe(const std::string& mode) {
        return std::make_unique<NamespaceProgram>(
            bed.consoleNamespace(), As::Nobody,
            std::vector<std::string>{(installed / "neighbour_probe").string(), mode,
                                     FormatMac(bed.host(0).mac), FormatIpv4(bed.host(0).address),
                                     FormatIpv4(kNewAddress), std::to_string(kPort)});
    }
    // The console host's permanent entries, as ip shows them.
    std::vector<std::string> Permanent() const {
        std::vector<std::string> lines = bed.PermanentNeighbours();
        for (std::string& line : lines) {
            while (!line.empty() && line.back() == ' ') {
                line.pop_back();
            }
        }
        return lines;
    }
    // The entry for the new address, or empty.
    std::string EntryForTheNewAddress() const {
        for (const std::string& line : Permanent()) {
            if (line.starts_with(FormatIpv4(kNewAddress) + " ")) {
                return line;
            }
        }
        return {};
    }
    bool EntryAppears() {
        return WaitUntil([&] { return !EntryForTheNewAddress().empty(); }, 10s);
    }
    // The helper the probe runs: its only child.
    pid_t HelperOf(pid_t caller) const {
        const std::vector<pid_t> children = ChildrenOf(caller);
        return children.size() == 1 ? children[0] : -1;
    }
    std::string TaggedEntry() const {
        std::string mac = FormatMac(bed.host(0).mac);
        for (char& c : mac) {
            c = c == '-' ? ':' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return FormatIpv4(kNewAddress) + " dev br0 lladdr " + mac + " PERMANENT proto 88";
    }

    InstalledPrograms installed;
    BedReceivers receivers{bed};
};

TEST_F(UnprivilegedChangeTest, AnAddressChangeRunsThroughTheHelperWithNoCapabilityInTheCaller) {
    // The first command is lost, so the entry is held for a second at least.
    ASSERT_TRUE(StartReceiver(1));
    const auto probe = Probe("change");
    ASSERT_TRUE(probe->started());
    ASSERT_TRUE(EntryAppears());
    EXPECT_EQ(ExecutableOf(probe->pid()), installed / "neighbour_probe");
    EXPECT_EQ(CapabilitySets(probe->pid()), NoCapabilities());
    const pid_t helper = HelperOf(probe->pid());
    EXPECT_EQ(ExecutableOf(helper), installed / "q58-neighbour");
    EXPECT_EQ(CapabilitySets(helper), kHelperCapabilities);
    EXPECT_EQ(EntryForTheNewAddress(), TaggedEntry());

    const ProgramResult result = probe->Finish();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "listed 10.58.1.77\n") << "no box: the change was confirmed";
    EXPECT_EQ(bed.AddressesOf(0), std::vector<Ipv4Address>{kNewAddress});
    EXPECT_TRUE(bed.PermanentNeighbours().empty());
}

TEST_F(UnprivilegedChangeTest, AReceiverInitialisationRunsThroughTheHelper) {
    ASSERT_TRUE(StartReceiver(1));
    const auto probe = Probe("initialise");
    ASSERT_TRUE(probe->started());
    ASSERT_TRUE(EntryAppears());
    EXPECT_EQ(CapabilitySets(probe->pid()), NoCapabilities());
    EXPECT_EQ(CapabilitySets(HelperOf(probe->pid())), kHelperCapabilities);

    const ProgramResult result = probe->Finish();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "[Success] Q58 successfully initialized\nlisted 10.58.1.77\n");
    EXPECT_EQ(bed.AddressesOf(0), std::vector<Ipv4Address>{kNewAddress});
    EXPECT_TRUE(bed.PermanentNeighbours().empty());
}

// Without a helper that may add the entry, each move by MAC says what to run and sends nothing.
TEST_F(UnprivilegedChangeTest, WithoutTheHelpersCapabilityAMoveSaysWhatToRunAndSendsNothing) {
    InstalledPrograms uncapped;
    ASSERT_EQ(uncapped.Install({Q58_NEIGHBOUR_PATH, Q58_NEIGHBOUR_PROBE_PATH}, false), "");
    InstalledPrograms withoutHelper;
    ASSERT_EQ(withoutHelper.Install({Q58_NEIGHBOUR_PROBE_PATH}, false), "");
    ASSERT_TRUE(StartReceiver(0));
    for (const InstalledPrograms* programs : {&uncapped, &withoutHelper}) {
        for (const char* mode : {"change", "initialise"}) {
            SCOPED_TRACE(std::string(mode) + (programs == &uncapped ? " uncapped" : " missing"));
            const ProgramResult result = RunInNamespace(
                bed.consoleNamespace(), As::Nobody,
                {(*programs / "neighbour_probe").string(), mode, FormatMac(bed.host(0).mac),
                 FormatIpv4(bed.host(0).address), FormatIpv4(kNewAddress), std::to_string(kPort)});
            EXPECT_EQ(result.out,
                      "[Error] Moving a receiver to a new address needs the program "
                      "q58-neighbour, installed with the console, with the right to add "
                      "neighbour entries. An administrator gives it that right once "
                      "with:\\n\\nsudo setcap cap_net_admin+ep " +
                          (*programs / "q58-neighbour").string() + "\nlisted " +
                          FormatIpv4(bed.host(0).address) + "\n");
        }
    }
    std::uint64_t commands = 1;
    receivers.With(0, [&](sim::SimulatedReceiver& r) { commands = r.commandsReceived(); });
    EXPECT_EQ(commands, 0u);
    EXPECT_EQ(bed.AddressesOf(0), std::vector<Ipv4Address>{bed.host(0).address});
    EXPECT_TRUE(Permanent().empty());
}

// Killed outright, the caller cannot remove anything itself: the end of its pipe tells the
// helper.
TEST_F(UnprivilegedChangeTest, ACallerKilledMidChangeLeavesNoEntryBehindAfterASecond) {
    // No echo: the change keeps sending for about four seconds.
    ASSERT_TRUE(StartReceiver(kExchangeAttempts));
    const auto probe = Probe("initialise");
    ASSERT_TRUE(EntryAppears());
    ::kill(probe->pid(), SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return bed.PermanentNeighbours().empty(); }, 1s))
        << EntryForTheNewAddress();
    EXPECT_EQ(probe->Finish().exitCode, -1);
}

// A helper killed while it holds cannot remove its entry: it stays, tagged, while its caller goes
// on; when the caller lets go, it finds its helper killed and removes the leftover itself.
TEST_F(UnprivilegedChangeTest, AHelperKilledWhileHoldingLeavesItsEntryUntilTheCallerLetsGo) {
    ASSERT_TRUE(StartReceiver(kExchangeAttempts));
    const auto probe = Probe("initialise");
    ASSERT_TRUE(EntryAppears());
    ::kill(HelperOf(probe->pid()), SIGKILL);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return HelperOf(probe->pid()) == -1 || ExecutableOf(HelperOf(probe->pid())).empty();
        },
        5s));
    EXPECT_EQ(EntryForTheNewAddress(), TaggedEntry());

    const ProgramResult result = probe->Finish();
    EXPECT_EQ(result.out,
              "[Error] Unable to initialize Q58\nlisted " + FormatIpv4(bed.host(0).address) + "\n");
    EXPECT_TRUE(bed.PermanentNeighbours().empty());
}

// With the caller killed too, the entry stays until the console starts next, which removes it
// and nothing else.
TEST_F(UnprivilegedChangeTest, WhatAKilledHelperAndCallerLeaveTheConsolesNextStartRemoves) {
#ifndef Q58_CONSOLE_PATH
    GTEST_SKIP() << "built without the console";
#else
    ASSERT_TRUE(StartReceiver(kExchangeAttempts));
    const auto probe = Probe("initialise");
    ASSERT_TRUE(EntryAppears());
    ::kill(HelperOf(probe->pid()), SIGKILL);
    ::kill(probe->pid(), SIGKILL);
    probe->Finish();
    ASSERT_EQ(EntryForTheNewAddress(), TaggedEntry());
    // Someone else's entry, which the console must leave.
    ASSERT_TRUE(bed::RunCommand({"ip", "-n", bed.consoleNamespace(), "neigh", "add", "10.58.1.90",
                                 "lladdr", "02:00:00:00:00:09", "dev", "br0", "nud", "permanent"})
                    .ok());

    const std::filesystem::path home = installed.WritableByNobody("home");
    const std::filesystem::path data = installed.WritableByNobody("data");
    NamespaceProgram console(
        bed.consoleNamespace(), As::Nobody,
        {"env", "HOME=" + home.string(), "Q58_LOCK_DIR=" + home.string(),
         "XDG_RUNTIME_DIR=" + home.string(), (installed / "q58-console").string(), "--data-dir",
         data.string(), "--quit-after", "1"});
    ASSERT_TRUE(console.started());
    EXPECT_TRUE(WaitUntil([&] { return EntryForTheNewAddress().empty(); }, 20s));
    EXPECT_EQ(ExecutableOf(console.pid()), installed / "q58-console");
    EXPECT_EQ(CapabilitySets(console.pid()), NoCapabilities());
    EXPECT_EQ(Permanent(),
              std::vector<std::string>{"10.58.1.90 dev br0 lladdr 02:00:00:00:00:09 PERMANENT"});
    EXPECT_EQ(console.Finish(30s).exitCode, 0);
#endif
}

}  // namespace
}  // namespace q58::test
