// q58-neighbour as a program, on the console host of a test bed that the test makes: every
// refusal with its exit status and message and nothing added, the hold and each of its ends,
// entries of anyone else left alone, and the leftovers of a killed holder.

#include <signal.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "neighbour/namespace_program.h"
#include "neighbour/neighbour_rules.h"
#include "q58bed/command_runner.h"
#include "testbed/bed_test.h"

namespace q58::test {
namespace {

using namespace std::chrono_literals;
using neighbour::Status;

// The helper under test, at the path the build passes in; tests that need a file capability run an
// installed copy of it instead.
constexpr const char* kHelper = Q58_NEIGHBOUR_PATH;
// The MAC in the dash form the helper is given and echoes in its "holding" and "removed" lines.
constexpr const char* kMac = "02-51-58-10-00-01";
// The same MAC in the colon form that `ip neigh` takes, for entries made without the helper.
constexpr const char* kMacForIp = "02:51:58:10:00:01";
// A MAC for other people's entries; the helper's messages show it in dashes, as 02-00-00-00-00-09.
constexpr const char* kOtherMac = "02:00:00:00:00:09";

// Each refusal is one line on standard error, prefixed with the program name and ended by a
// newline, so comparing the whole stream against this also proves that nothing else was written.
std::string Refusal(const std::string& message) {
    return "q58-neighbour: " + message + "\n";
}

class HelperProgramTest : public BedTest {
protected:
    // Each test starts on a freshly raised bed, so no entries carry over between tests.
    void SetUp() override {
        BedTest::SetUp();
        // When the base class has skipped the test, the bed is left untouched.
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(bed.Up(0)) << bed.error();
        // An interface that is down, and another with a network of its own.
        ASSERT_TRUE(Ip({"link", "add", "q58down", "type", "veth", "peer", "name", "q58downp"}));
        ASSERT_TRUE(Ip({"link", "add", "q58other", "type", "veth", "peer", "name", "q58otherp"}));
        ASSERT_TRUE(Ip({"addr", "add", "192.168.77.1/24", "dev", "q58other"}));
        ASSERT_TRUE(Ip({"link", "set", "q58other", "up"}));
    }

    // Runs `ip -n <console namespace> ...` and reports only whether it succeeded. The arguments
    // are taken by value so that the prefix can be inserted without touching the caller's list.
    bool Ip(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"ip", "-n", bed.consoleNamespace()});
        return bed::RunCommand(arguments).ok();
    }
    // The console host's whole neighbour table.
    std::string Table() const {
        // The whole table is compared before and after a run to show that a refusal neither adds
        // nor removes an entry.
        return bed::RunCommand({"ip", "-n", bed.consoleNamespace(), "neigh", "show"}).output;
    }
    // The entry for the address on br0, as ip shows it, or empty.
    std::string EntryOf(const std::string& address) const {
        // Only the first line of the output is kept. Trailing spaces are dropped so that the
        // result compares directly with Tagged. No entry gives no output, and so an empty string.
        std::istringstream lines(bed::RunCommand({"ip", "-n", bed.consoleNamespace(), "neigh",
                                                  "show", "to", address, "dev", "br0"})
                                     .output);
        std::string line;
        std::getline(lines, line);
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        return line;
    }
    std::string Tagged(const std::string& address, const std::string& mac = kMac) const {
        std::string colons = mac;
        for (char& c : colons) {
            // The cast to unsigned char keeps tolower defined for bytes above 127.
            c = c == '-' ? ':' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return address + " lladdr " + colons + " PERMANENT proto 88";
    }

    // Starts `hold br0 <address> kMac` plus any options and returns while it runs. Its standard
    // input is a pipe that stays open, so the hold lasts until CloseInput, a signal, the lifetime
    // or a kill.
    std::unique_ptr<NamespaceProgram> Hold(const std::string& address,
                                           std::vector<std::string> more = {}, As as = As::Root,
                                           const std::string& helper = kHelper) {
        std::vector<std::string> command = {helper, "hold", "br0", address, kMac};
        command.insert(command.end(), more.begin(), more.end());
        return std::make_unique<NamespaceProgram>(bed.consoleNamespace(), as, command);
    }
    // Runs to the end; RunInNamespace closes standard input at once. This suits refusals and
    // one-shot commands, not a hold that should last.
    ProgramResult Run(std::vector<std::string> arguments, As as = As::Root,
                      Input input = Input::Pipe, const std::string& helper = kHelper) {
        arguments.insert(arguments.begin(), helper);
        return RunInNamespace(bed.consoleNamespace(), as, arguments, input);
    }
};

// One refusal. Input stays Pipe except for the case that starts the helper with standard input
// already closed.
struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    Status status;
    std::string message;
    Input input = Input::Pipe;
};

TEST_F(HelperProgramTest, EachRefusalHasItsStatusAndMessageAndAddsNothing) {
    // Someone else's static entry, and an address the host has learnt for another MAC.
    ASSERT_TRUE(
        Ip({"neigh", "add", "10.58.1.66", "lladdr", kOtherMac, "dev", "br0", "nud", "permanent"}));
    // Both entries must survive every refusal. One is a permanent entry without the helper's tag;
    // the other is an address the host has learnt for another MAC.
    ASSERT_TRUE(
        Ip({"neigh", "add", "10.58.1.67", "lladdr", kOtherMac, "dev", "br0", "nud", "stale"}));
    const std::vector<RefusalCase> cases = {
        {"Usage", {}, Status::Usage, neighbour::UsageText()},
        {"UnknownCommand",
         {"add", "br0", "10.58.1.77", kMac},
         Status::Usage,
         neighbour::UsageText()},
        {"NoSuchInterface",
         {"hold", "nosuch0", "10.58.1.77", kMac},
         Status::NoSuchInterface,
         "no interface is named 'nosuch0'"},
        {"InterfaceDown",
         {"hold", "q58down", "10.58.1.77", kMac},
         Status::InterfaceDown,
         "interface 'q58down' is down"},
        {"BadAddress",
         {"hold", "br0", "10.58.1", kMac},
         Status::BadAddress,
         "'10.58.1' is not an IPv4 address"},
        {"Multicast",
         {"hold", "br0", "224.0.0.251", kMac},
         Status::AddressNotUnicast,
         "224.0.0.251 is not a unicast host address"},
        {"AnotherInterfacesNetwork",
         {"hold", "br0", "192.168.77.5", kMac},
         Status::AddressOffInterface,
         "192.168.77.5 is on none of the IPv4 networks of interface 'br0'"},
        {"NetworkAddress",
         {"hold", "br0", "10.58.1.0", kMac},
         Status::NetworkOrBroadcast,
         "10.58.1.0 is the network address of 10.58.1.0/24"},
        {"BroadcastAddress",
         {"hold", "br0", "10.58.1.255", kMac},
         Status::NetworkOrBroadcast,
         "10.58.1.255 is the broadcast address of 10.58.1.0/24"},
        {"OwnAddress",
         {"hold", "br0", "10.58.1.1", kMac},
         Status::OwnAddress,
         "10.58.1.1 is an address of this host"},
        {"OwnAddressOnAnotherInterface",
         {"hold", "br0", "192.168.77.1", kMac},
         Status::OwnAddress,
         "192.168.77.1 is an address of this host"},
        {"BadMac",
         {"hold", "br0", "10.58.1.77", "02-51-58-10-00"},
         Status::BadMac,
         "'02-51-58-10-00' is not a MAC address (six hex pairs joined by - or :)"},
        {"MulticastMac",
         {"hold", "br0", "10.58.1.77", "01-00-5E-00-00-FB"},
         Status::MacNotUnicast,
         "01-00-5E-00-00-FB is not a unicast MAC address"},
        {"ZeroMac",
         {"hold", "br0", "10.58.1.77", "00-00-00-00-00-00"},
         Status::MacNotUnicast,
         "00-00-00-00-00-00 is not a unicast MAC address"},
        {"SomeoneElsesStaticEntry",
         {"hold", "br0", "10.58.1.66", kMac},
         Status::EntryExists,
         "10.58.1.66 on 'br0' has a static entry for 02-00-00-00-00-09 that q58-neighbour did "
         "not make; it stays"},
        {"AddressLearntForAnotherMac",
         {"hold", "br0", "10.58.1.67", kMac},
         Status::EntryExists,
         "10.58.1.67 on 'br0' is in use: the host has learnt it for 02-00-00-00-00-09; it stays"},
        {"InputClosed",
         {"hold", "br0", "10.58.1.77", kMac},
         Status::InputClosed,
         "standard input is closed; the entry lasts until it closes, so the caller keeps it "
         "open",
         Input::Closed},
    };
    // Taken after the two entries were added, so an equal table after each case shows the refusal
    // added nothing and removed neither entry.
    const std::string before = Table();
    // Guards the comparison: the permanent entry really is in the table it is compared with.
    ASSERT_NE(before.find("10.58.1.66"), std::string::npos);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs as root, so every refusal comes from the arguments or the host's state,
        // not from a missing capability.
        const ProgramResult result = Run(c.arguments, As::Root, c.input);
        EXPECT_EQ(result.exitCode, static_cast<int>(c.status));
        EXPECT_EQ(result.err, Refusal(c.message));
        // A refusal writes nothing to standard output.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(Table(), before);
    }
}

TEST_F(HelperProgramTest, WithoutItsCapabilityItRefusesAndSaysWhatToRun) {
    InstalledPrograms installed;
    // The copy is installed without its file capability, so running it as nobody leaves it with no
    // right to change the table.
    const std::string reason = installed.Install({kHelper}, false);
    ASSERT_TRUE(reason.empty()) << reason;
    const std::string helper = (installed / "q58-neighbour").string();

    // The refusal names the path to give the capability to, which is the installed copy's path,
    // not the build path.
    const ProgramResult check = Run({"check"}, As::Nobody, Input::Pipe, helper);
    EXPECT_EQ(check.exitCode, static_cast<int>(Status::NoCapability));
    EXPECT_EQ(check.err, Refusal("has no right to change the neighbour table; give it once "
                                 "with: sudo setcap cap_net_admin+ep " +
                                 helper));
    const std::string before = Table();
    // A hold refused for want of the capability names the address and interface it would have
    // added, and leaves the table as it was.
    const ProgramResult hold =
        Run({"hold", "br0", "10.58.1.77", kMac}, As::Nobody, Input::Pipe, helper);
    EXPECT_EQ(hold.exitCode, static_cast<int>(Status::NoCapability));
    EXPECT_EQ(hold.err, Refusal("no right to change the neighbour table (cap_net_admin) to add "
                                "10.58.1.77 on br0; give it once with: sudo setcap "
                                "cap_net_admin+ep " +
                                helper));
    EXPECT_EQ(Table(), before);
}

TEST_F(HelperProgramTest, HoldsATaggedPermanentEntryUntilItsInputCloses) {
    const auto holder = Hold("10.58.1.77");
    ASSERT_TRUE(holder->started());
    // The entry is looked at only after the "holding" line, which the helper prints once the entry
    // is in place; checking any earlier would race it.
    EXPECT_EQ(holder->ReadLine(), "holding 10.58.1.77 02-51-58-10-00-01 br0");
    EXPECT_EQ(EntryOf("10.58.1.77"), Tagged("10.58.1.77"));

    // The end of standard input is what tells the helper to remove its entry and print the
    // "removed" line.
    holder->CloseInput();
    const ProgramResult result = holder->Finish();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "removed 10.58.1.77 02-51-58-10-00-01 br0\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(EntryOf("10.58.1.77"), "");
}

TEST_F(HelperProgramTest, AsAnyUserWithItsFileCapabilityItHoldsNoOtherRight) {
    InstalledPrograms installed;
    // Install returns a reason when setcap is missing or refused; the test is then skipped, not
    // failed.
    const std::string reason = installed.Install({kHelper});
    if (!reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const std::string helper = (installed / "q58-neighbour").string();
    // check exits 0 as nobody once the installed copy has its file capability.
    EXPECT_EQ(Run({"check"}, As::Nobody, Input::Pipe, helper).exitCode, 0);

    const auto holder = Hold("10.58.1.77", {}, As::Nobody, helper);
    ASSERT_EQ(holder->ReadLine(), "holding 10.58.1.77 02-51-58-10-00-01 br0");
    EXPECT_EQ(EntryOf("10.58.1.77"), Tagged("10.58.1.77"));
    // cap_net_admin is bit 12.
    EXPECT_EQ(CapabilitySets(holder->pid()),
              (std::vector<std::string>{"CapInh: 0000000000000000", "CapPrm: 0000000000001000",
                                        "CapEff: 0000000000001000", "CapAmb: 0000000000000000"}));
    holder->CloseInput();
    EXPECT_EQ(holder->Finish().exitCode, 0);
    EXPECT_EQ(EntryOf("10.58.1.77"), "");
}

TEST_F(HelperProgramTest, EachEndingSignalRemovesTheEntry) {
    // A fresh holder per signal; each must have removed its entry before the next one holds the
    // same address.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // Names the signal in the trace of any failure.
        SCOPED_TRACE(::strsignal(signal));
        const auto holder = Hold("10.58.1.77");
        ASSERT_EQ(holder->ReadLine(), "holding 10.58.1.77 02-51-58-10-00-01 br0");
        ::kill(holder->pid(), signal);
        const ProgramResult result = holder->Finish();
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "removed 10.58.1.77 02-51-58-10-00-01 br0\n");
        EXPECT_EQ(EntryOf("10.58.1.77"), "");
    }
}

TEST_F(HelperProgramTest, TheLifetimeEndsTheHoldWhileItsInputStaysOpen) {
    // A one-second lifetime with standard input never closed, so the lifetime alone must end the
    // hold.
    const auto holder = Hold("10.58.1.77", {"--lifetime", "1"});
    ASSERT_EQ(holder->ReadLine(), "holding 10.58.1.77 02-51-58-10-00-01 br0");
    // Ten seconds leaves room over the one-second lifetime but stays under the default limit.
    const ProgramResult result = holder->Finish(10s);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "removed 10.58.1.77 02-51-58-10-00-01 br0\n");
    EXPECT_EQ(EntryOf("10.58.1.77"), "");
}

TEST_F(HelperProgramTest, ASecondHolderOfTheAddressIsRefused) {
    const auto first = Hold("10.58.1.77");
    ASSERT_EQ(first->ReadLine(), "holding 10.58.1.77 02-51-58-10-00-01 br0");
    // Refused as busy even though the entry carries the helper's tag, which a leftover's entry
    // also does. The helper therefore tells a live holder from a leftover.
    const ProgramResult second = Run({"hold", "br0", "10.58.1.77", "02-51-58-10-00-02"});
    EXPECT_EQ(second.exitCode, static_cast<int>(Status::EntryBusy));
    EXPECT_EQ(second.err, Refusal("another holder keeps the entry for 10.58.1.77 on br0"));
    // The refusal leaves the first holder's entry and MAC as they were.
    EXPECT_EQ(EntryOf("10.58.1.77"), Tagged("10.58.1.77"));
    first->CloseInput();
    EXPECT_EQ(first->Finish().exitCode, 0);
}

TEST_F(HelperProgramTest, AnAddressLearntForTheSameMacGivesWay) {
    // A stale entry for the same MAC is replaced by the tagged permanent one, and is not put back
    // when the hold ends.
    ASSERT_TRUE(
        Ip({"neigh", "add", "10.58.1.77", "lladdr", kMacForIp, "dev", "br0", "nud", "stale"}));
    const auto holder = Hold("10.58.1.77");
    ASSERT_EQ(holder->ReadLine(), "holding 10.58.1.77 02-51-58-10-00-01 br0");
    EXPECT_EQ(EntryOf("10.58.1.77"), Tagged("10.58.1.77"));
    holder->CloseInput();
    EXPECT_EQ(holder->Finish().exitCode, 0);
    EXPECT_EQ(EntryOf("10.58.1.77"), "");
}

TEST_F(HelperProgramTest, AnEntryChangedWhileHeldIsLeftAsItIs) {
    const auto holder = Hold("10.58.1.77");
    ASSERT_EQ(holder->ReadLine(), "holding 10.58.1.77 02-51-58-10-00-01 br0");
    // Replacing the entry while it is held makes the holder leave it in place and exit with
    // EntryChanged when its input closes.
    ASSERT_TRUE(Ip(
        {"neigh", "replace", "10.58.1.77", "lladdr", kOtherMac, "dev", "br0", "nud", "permanent"}));
    holder->CloseInput();
    const ProgramResult result = holder->Finish();
    EXPECT_EQ(result.exitCode, static_cast<int>(Status::EntryChanged));
    EXPECT_EQ(result.err, Refusal("10.58.1.77 on br0 was changed by someone else; it stays"));
    EXPECT_EQ(EntryOf("10.58.1.77"), Tagged("10.58.1.77", kOtherMac))
        << "the tag stays with an entry replaced without one; only the MAC tells";
}

// A holder killed outright cannot remove its entry: it stays, tagged, until a clean finds
// nobody claims it. A live holder's entry and untagged entries stay.
TEST_F(HelperProgramTest, CleanRemovesOnlyWhatAKilledHolderLeft) {
    // Three entries: a holder that will be killed, a live holder, and an untagged permanent entry
    // for the same MAC.
    const auto killed = Hold("10.58.1.77");
    ASSERT_EQ(killed->ReadLine(), "holding 10.58.1.77 02-51-58-10-00-01 br0");
    const auto live = Hold("10.58.1.78");
    ASSERT_EQ(live->ReadLine(), "holding 10.58.1.78 02-51-58-10-00-01 br0");
    ASSERT_TRUE(
        Ip({"neigh", "add", "10.58.1.79", "lladdr", kMacForIp, "dev", "br0", "nud", "permanent"}));
    ::kill(killed->pid(), SIGKILL);
    // A SIGKILL is not a normal exit, so Finish reports -1.
    EXPECT_EQ(killed->Finish().exitCode, -1);
    EXPECT_EQ(EntryOf("10.58.1.77"), Tagged("10.58.1.77")) << "the documented leftover";

    // clean removes the killed holder's entry only. The live holder's entry and the untagged one
    // with the same MAC stay, so clean goes by tag and claim, not by MAC.
    const ProgramResult clean = Run({"clean"});
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.out, "removed 10.58.1.77 02-51-58-10-00-01 br0\n");
    EXPECT_EQ(EntryOf("10.58.1.77"), "");
    EXPECT_EQ(EntryOf("10.58.1.78"), Tagged("10.58.1.78"));
    // Made by ip without the helper, so this entry carries no proto tag.
    EXPECT_EQ(EntryOf("10.58.1.79"), "10.58.1.79 lladdr 02:51:58:10:00:01 PERMANENT");

    // The live holder still removes its own entry after clean has run.
    live->CloseInput();
    EXPECT_EQ(live->Finish().exitCode, 0);
    EXPECT_EQ(EntryOf("10.58.1.78"), "");
}

TEST_F(HelperProgramTest, ALeftoverGivesWayToTheNextHolderOfItsAddress) {
    const auto killed = Hold("10.58.1.77");
    ASSERT_EQ(killed->ReadLine(), "holding 10.58.1.77 02-51-58-10-00-01 br0");
    ::kill(killed->pid(), SIGKILL);
    // The result is not checked; this only waits until the killed holder is gone.
    killed->Finish();
    ASSERT_EQ(EntryOf("10.58.1.77"), Tagged("10.58.1.77"));

    // The leftover entry gives way to a new holder of the same address, and nothing remains once
    // that holder ends.
    const auto next = Hold("10.58.1.77");
    EXPECT_EQ(next->ReadLine(), "holding 10.58.1.77 02-51-58-10-00-01 br0");
    next->CloseInput();
    EXPECT_EQ(next->Finish().exitCode, 0);
    EXPECT_EQ(EntryOf("10.58.1.77"), "");
}

}  // namespace
}  // namespace q58::test
