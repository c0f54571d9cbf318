// The commands that change a receiver, run as processes against a simulated receiver on loopback:
// each command's output and exit status on success and on each way it fails, and that what is
// refused reaches the receiver not at all.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/content_configuration.h"
#include "ctl_process.h"
#include "formats/settings_record.h"
#include "q58sim/receiver_state.h"
#include "q58sim/receiver_thread.h"
#include "session/network_configuration.h"

namespace q58 {
namespace {

using sim::ReceiverThread;
using test::CtlResult;

// Port the simulator listens on and the list's second entry names; the stale-status error shows it
// also as 0xB8F7.
constexpr std::uint16_t kStatusPort = 47351;
// The simulator's address; kOtherAddress, one above it, belongs to the list's first entry, which
// no simulator in this fixture answers for.
constexpr Ipv4Address kAddress = {127, 0, 20, 76};
constexpr MacAddress kMac = {0x02, 0x51, 0x58, 0x00, 0x07, 0x06};
constexpr Ipv4Address kOtherAddress = {127, 0, 20, 77};

// True when part occurs anywhere in text; an empty part always matches.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Reads the whole file as raw bytes so saved records can be compared exactly; a file that cannot
// be opened yields an empty vector.
std::vector<std::uint8_t> Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starting state for the simulator: its MAC and address match the list's second entry, and its RF
// settings are what a load must restore, as the round-trip test checks frequency 12345 again.
sim::ReceiverState Receiver() {
    sim::ReceiverState state;
    state.mac = kMac;
    state.address() = kAddress;
    state.rf = {.symbolRate = 27500, .frequency = 12345, .flags = kLnbPowerOn};
    return state;
}

// The receiver is the list's second entry; the first is another receiver, selected.
class CtlChangeCommands : public test::CtlProcessTest {
protected:
    // receiver_ is built before SetUp runs, so the assertion only checks that its thread came up.
    // With the other receiver first, index 1, the MAC and the address all name the simulator while
    // the selected entry does not. The reset pause and status period set here are overridden only
    // by the test that needs a receiver silent after reset.
    void SetUp() override {
        ASSERT_TRUE(receiver_.started());
        WriteList({{kDetectedDeviceType, kOtherAddress, {0x02, 0x51, 0x58, 0, 7, 7}, 0, 47350},
                   {kDetectedDeviceType, kAddress, kMac, 0, kStatusPort}});
        receiver_.With([](sim::SimulatedReceiver& r) {
            r.SetResetPause(300);
            r.SetStatusPeriod(100);
        });
    }

    // What the receiver was sent, by the simulator's own count.
    std::uint64_t Commands() { return receiver_.commandsReceived(); }

    // One simulator per test, on kStatusPort with the state from Receiver(); tests change its
    // faults and state through SetFaults, ChangeState and With.
    ReceiverThread receiver_{Receiver(), kStatusPort};
};

TEST_F(CtlChangeCommands, SetRfTunesAndConfirmsKeepingWhatIsNotGiven) {
    // Only frequency and band are given; the rest comes from the receiver's status, and 1300 on
    // the command line is expected as 13000 in the simulator's state.
    const CtlResult text = Run({"set-rf", "1", "--frequency", "1300", "--band", "high"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, "New configuration successfully applied\n");
    EXPECT_EQ(text.err, "");
    const sim::ReceiverState tuned = receiver_.state();
    EXPECT_EQ(tuned.rf.frequency, 13000);
    EXPECT_EQ(tuned.rf.symbolRate, 27500) << "kept from the receiver's status";
    EXPECT_EQ(tuned.rf.flags, kLnbPowerOn | kLnbHighBand) << "power kept, vertical kept";

    // The receiver is named by its MAC and only the symbol rate is given; the sent block shows the
    // whole setting, carrying the first run's frequency and high band, and 30 lands as 30000 in
    // the state.
    const CtlResult json = Run({"set-rf", "02-51-58-00-07-06", "--symbol-rate", "30", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const QJsonObject object = json.json();
    EXPECT_EQ(object["outcome"].toString(), "done");
    EXPECT_EQ(object["receiver"].toObject()["index"].toInt(), 1);
    const QJsonObject sent = object["sent"].toObject();
    EXPECT_DOUBLE_EQ(sent["symbolRateMsps"].toDouble(), 30);
    EXPECT_DOUBLE_EQ(sent["frequencyMhz"].toDouble(), 1300);
    EXPECT_TRUE(sent["lnbPower"].toBool());
    EXPECT_EQ(sent["polarity"].toString(), "vertical");
    EXPECT_EQ(sent["band"].toString(), "high");
    EXPECT_EQ(object["messages"].toArray()[0].toObject()["text"].toString().toStdString(),
              kConfigurationAppliedText);
    EXPECT_EQ(receiver_.state().rf.symbolRate, 30000);
    EXPECT_FALSE(std::filesystem::exists(data() / kDefaultSettingsFileName))
        << "the settings record is the selected receiver's, and this one is not selected";
}

TEST_F(CtlChangeCommands, SetRfOnTheSelectedReceiverKeepsTheConfirmedSettingsAsTheConsoleDoes) {
    // With this receiver the only, and so selected, entry, set-rf without a receiver targets it
    // and writes the settings record.
    WriteList({{kDetectedDeviceType, kAddress, kMac, 0, kStatusPort}});
    ASSERT_EQ(Run({"set-rf", "--frequency", "1300"}).exitCode, 0);
    const auto record = ReadSettingsFile(data() / kDefaultSettingsFileName);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->rf.frequency, 13000);
    // The next change opens from that record, as the dialog does, not from the status.
    receiver_.ChangeState([](sim::ReceiverState& s) { s.rf.symbolRate = 20000; });
    ASSERT_EQ(Run({"set-rf", "--lnb", "on", "--band", "high"}).exitCode, 0);
    // 27500 comes from the record written by the first run, not the 20000 the simulator now
    // reports; the frequency likewise stays 13000.
    EXPECT_EQ(receiver_.state().rf.symbolRate, 27500);
    EXPECT_EQ(receiver_.state().rf.frequency, 13000);
}

TEST_F(CtlChangeCommands, SetRfFailuresHaveTheirOwnStatusAndTheConsolesText) {
    // Each fault setup with the exit code and JSON outcome expected; every case shares one stderr
    // line.
    struct Case {
        const char* what;
        std::function<void(sim::ReceiverFaults&)> faults;
        int exitCode;
        const char* outcome;
    };
    const Case cases[] = {
        {"no echo", [](sim::ReceiverFaults& f) { f.swallowReplies = 100; }, 4, "noAnswer"},
        {"echoed, then silent", [](sim::ReceiverFaults& f) { f.statusLength = 100; }, 6,
         "noFreshStatus"},
        {"echoed, not applied", [](sim::ReceiverFaults& f) { f.ignoreRfSettings = true; }, 5,
         "notConfirmed"},
        {"applied, reported off", [](sim::ReceiverFaults& f) { f.frequencyOffset = 101; }, 5,
         "notConfirmed"},
    };
    // Raised before each run, giving 1600, 1700, 1800 and 1900, all inside the accepted 950 to
    // 2150.
    int frequency = 1500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        receiver_.SetFaults(c.faults);
        // Every option given, so nothing waits for a status before the send; a tuning of its
        // own for each case, which no earlier case can have applied.
        frequency += 100;
        const CtlResult result =
            Run({"set-rf", "1", "--symbol-rate", "27.5", "--frequency", QString::number(frequency),
                 "--lnb", "on", "--polarity", "vertical", "--band", "low", "--json"});
        // Exit 4 when no echo comes back, 6 when the echo comes but no later status, and 5 when
        // status arrives but does not match, whether the settings were ignored or reported with an
        // offset.
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err, "Error: Unable to apply new RF settings to Q58\n");
        EXPECT_EQ(result.json()["outcome"].toString(), c.outcome);
        // The JSON carries the same exit code as the process.
        EXPECT_EQ(result.json()["exitCode"].toInt(), c.exitCode);
    }
}

TEST_F(CtlChangeCommands, SetRfRefusesBadNumbersAndAStaleReceiverBeforeSendingAnything) {
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* err;
    };
    // These run while status still flows, so each refusal comes from the value itself: exit 3 with
    // the console's warning for an unreadable or out-of-range number, exit 2 with the parser's
    // message for a word outside the choices.
    const Case cases[] = {
        {{"--symbol-rate", "fast"}, 3, "Warning: Please enter a number.\n"},
        {{"--frequency", "800"}, 3, "Warning: Please enter a number between 950 and 2150.\n"},
        {{"--symbol-rate", "45.5"}, 3, "Warning: Please enter a number between 1 and 45.\n"},
        {{"--band", "middle"}, 2, "q58ctl: --band: middle not in {high,low}\n"},
    };
    for (const Case& c : cases) {
        const CtlResult result = Run(QStringList{"set-rf", "1"} + c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.err;
        // Only the start of stderr is compared, so text after the warning does not fail the case.
        EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
    }
    // Status stops only after the value cases; then giving one option is refused with exit 6,
    // since the others cannot be read from the receiver, and the message names its MAC, address
    // and port in decimal and hex.
    receiver_.With([](sim::SimulatedReceiver& r) { r.StopStatus(); });
    const CtlResult stale = Run({"set-rf", "1", "--frequency", "1300"});
    EXPECT_EQ(stale.exitCode, 6);
    EXPECT_EQ(stale.err,
              "Error: Not receiving status from 02-51-58-00-07-06 (127.0.20.76), status port 47351 "
              "(0xB8F7); give every option to send without it\n");
    // The simulator's count covers every run above, so one command sent by any of them would fail
    // here.
    EXPECT_EQ(Commands(), 0u) << "nothing refused was sent";
}

TEST_F(CtlChangeCommands, SetNetworkRefusesWhatTheDialogRefusesAndSendsNothing) {
    struct Case {
        QStringList arguments;
        int exitCode;
        std::string err;
    };
    // The same warning is expected for any address outside the host's networks, including the
    // other list entry's address.
    const std::string unavailable = "Warning: " + AddressUnavailableText(kMac, kAddress) + "\n";
    const Case cases[] = {
        // Loopback is none of the host's networks.
        {{"--ip", "127.0.20.90"}, 3, unavailable},
        {{"--ip", "127.0.20.77"}, 3, unavailable},
        {{"--dest-port", "65536"}, 3, "Warning: Please enter an integer between 1 and 65535.\n"},
        {{"--dest-port", "many"}, 3, "Warning: Please enter an integer between 1 and 65535.\n"},
        {{"--status-port", "1234"},
         3,
         "Error: Status Destination Port must be one of the status ports no other program holds: "
         "0x1974, 0x2075, 0x2175, 0x2275, 0x2375, 0x2475, 0x3475, 0x4475, 0x4575, 0x4675\n"},
        {{"--gateway", "10.0.0"}, 2, "Error: --gateway: not an IPv4 address: 10.0.0\n"},
        {{"--status-port", "port"}, 2, "Error: --status-port: not a port number: port\n"},
        {{"--igmp", "yes"}, 2, "q58ctl: --igmp: yes not in {on,off}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // Exit 3 marks a value the dialog's rules refuse, such as 65536, a word as destination
        // port, or a status port outside the listed set; exit 2 marks an argument that cannot be
        // read at all.
        const CtlResult result = Run(QStringList{"set-network", "1"} + c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
    }
    // With --json a refusal still reports outcome refused, the old address and the address that
    // would have been sent.
    const CtlResult json = Run({"set-network", "1", "--ip", "127.0.20.90", "--json"});
    EXPECT_EQ(json.json()["outcome"].toString(), "refused");
    EXPECT_EQ(json.json()["previousIp"].toString(), "127.0.20.76");
    EXPECT_EQ(json.json()["sent"].toObject()["receiverIp"].toString(), "127.0.20.90");
    EXPECT_EQ(Commands(), 0u) << "nothing refused was sent";
    // The device list on disk still holds the old address for entry 1.
    EXPECT_EQ(ReadDeviceListFile(data() / kDeviceListFileName)->devices.entries[1].ipAddress,
              kAddress);
}

TEST_F(CtlChangeCommands, PidsSetReplacesOrEditsTheTableAndVerifiesIt) {
    // Positional PIDs replace the table; decimal and 0x forms are both read, and the text lists
    // each as decimal, four-digit hex and MPE.
    const CtlResult replaced = Run({"pids", "set", "1", "100", "0x200"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(replaced.out,
              "New configuration successfully applied\n100 (0x0064)  MPE\n512 (0x0200)  MPE\n");
    // Collects the words of used entries in table order; each expected word is the PID, 0x064 for
    // 100 and 0x200 for 512, with 0x2000 set.
    std::vector<std::uint16_t> words;
    for (const PidEntry& entry : receiver_.state().pidTable.entries) {
        if (entry.used()) {
            words.push_back(entry.pidWord);
        }
    }
    EXPECT_EQ(words, (std::vector<std::uint16_t>{0x2064, 0x2200}));

    // --remove and --add edit the table read from the receiver rather than replacing it.
    const CtlResult edited = Run({"pids", "set", "1", "--remove", "100", "--add", "300", "--json"});
    EXPECT_EQ(edited.exitCode, 0) << edited.err;
    const QJsonArray pids = edited.json()["pids"].toArray();
    // The entry freed by removing 100 is reused, so 300 comes first and 512 keeps its place.
    ASSERT_EQ(pids.size(), 2);
    EXPECT_EQ(pids[0].toObject()["pid"].toInt(), 300) << "into the lowest empty entry";
    EXPECT_EQ(pids[1].toObject()["pid"].toInt(), 512);

    // --clear alone is a valid request; the confirmation is followed by the empty-table line.
    const CtlResult cleared = Run({"pids", "set", "1", "--clear"});
    EXPECT_EQ(cleared.exitCode, 0);
    EXPECT_EQ(cleared.out, "New configuration successfully applied\nNo PIDs.\n");
}

TEST_F(CtlChangeCommands, PidsSetRefusesWhatTheContentDialogRefuses) {
    struct Case {
        QStringList arguments;
        std::string err;
        bool downloads;
    };
    // downloads marks cases checked against the receiver's current table, which is read first and
    // so counts one command: adding 257 requires the table to hold 257 already, and removing 300
    // requires it not to hold 300. The others are refused from the arguments alone.
    const Case cases[] = {
        {{"8191"}, "Error: Invalid PID value\n", false},
        {{"--add", "-1"}, "Error: Invalid PID value\n", false},
        {{"1234567"}, "Error: Please enter no more than 6 characters.\n", false},
        {{"--remove", "abc"}, "Error: Invalid PID value\n", false},
        {{"--add", "257"}, "Error: Entry already found in table\n", true},
        {{"--remove", "300"}, "Error: PID 300 is not in the table\n", true},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16",
          "17"},
         "Table Full: Unable to add PID -- Table Full\n",
         false},
    };
    // Copy of the table before any case, compared at the end to show no refusal changed it.
    const PidTable before = receiver_.state().pidTable;
    std::uint64_t downloads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const CtlResult result = Run(QStringList{"pids", "set", "1"} + c.arguments);
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.err, c.err);
        downloads += c.downloads ? 1 : 0;
        // The count must equal the downloads so far exactly, so any upload after a refusal would
        // show as one extra command.
        EXPECT_EQ(Commands(), downloads) << "a refusal uploads nothing";
    }
    EXPECT_EQ(receiver_.state().pidTable, before);
}

TEST_F(CtlChangeCommands, PidsSetFailuresHaveTheirOwnStatus) {
    // The receiver answers but does not take the table, giving exit 5 and the console's upload
    // error.
    receiver_.SetFaults([](sim::ReceiverFaults& f) { f.ignorePidUpload = true; });
    const CtlResult ignored = Run({"pids", "set", "1", "--add", "300"});
    EXPECT_EQ(ignored.exitCode, 5);
    EXPECT_EQ(ignored.err, std::string("Error: ") + kPidUploadErrorText + "\n");

    // With 100 replies swallowed the command's question is answered Abort, and it ends with exit 4
    // and noAnswer.
    receiver_.SetFaults([](sim::ReceiverFaults& f) { f.swallowReplies = 100; });
    const CtlResult silent = Run({"pids", "set", "1", "--add", "300", "--json"});
    EXPECT_EQ(silent.exitCode, 4);
    EXPECT_EQ(silent.json()["outcome"].toString(), "noAnswer");
    EXPECT_TRUE(Contains(silent.err, "(answered Abort)"));

    // Told to, it starts from an empty table, as Ignore does in the console.
    receiver_.SetFaults([](sim::ReceiverFaults& f) { f.swallowReplies = 4; });
    // With only 4 replies swallowed and --yes given, the question is answered Ignore and the
    // upload goes through, putting 700 in entry 0.
    const CtlResult ignore = Run({"pids", "set", "1", "700", "--yes"});
    EXPECT_EQ(ignore.exitCode, 0) << ignore.err;
    EXPECT_TRUE(Contains(ignore.err, "(answered Ignore)"));
    EXPECT_EQ(receiver_.state().pidTable.entries[0].pid(), 700);
}

TEST_F(CtlChangeCommands, SaveAndLoadRoundTripByteForByte) {
    // The name has no extension; save appends .Q58, so receiver.Q58 is written and reported.
    const std::filesystem::path file = data() / "receiver";
    const CtlResult saved = Run({"save", "1", QString::fromStdString(file.string())});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    const std::filesystem::path named = data() / "receiver.Q58";
    EXPECT_EQ(saved.out, "Saved to " + named.string() + "\n") << "the console's extension";
    const std::vector<std::uint8_t> first = Bytes(named);
    // A saved file is exactly one settings record long.
    ASSERT_EQ(first.size(), kSettingsRecordSize);

    // Something else for the receiver, then the file back.
    ASSERT_EQ(Run({"set-rf", "1", "--frequency", "1900"}).exitCode, 0);
    ASSERT_EQ(Run({"pids", "set", "1", "42"}).exitCode, 0);
    // Loading the file brings back the saved frequency, 12345 from Receiver(), and its first
    // message is the console's restore text.
    const CtlResult loaded = Run({"load", "1", QString::fromStdString(named.string()), "--json"});
    EXPECT_EQ(loaded.exitCode, 0) << loaded.err;
    EXPECT_EQ(loaded.json()["outcome"].toString(), "done");
    EXPECT_EQ(loaded.json()["messages"].toArray()[0].toObject()["text"].toString(),
              "Settings restored successfully");
    EXPECT_EQ(receiver_.state().rf.frequency, 12345);

    const std::filesystem::path again = data() / "again.Q58";
    ASSERT_EQ(Run({"save", "1", QString::fromStdString(again.string())}).exitCode, 0);
    // A second save after the load must match the first byte for byte, so nothing the record holds
    // differs from before the changes.
    EXPECT_EQ(Bytes(again), first);
}

TEST_F(CtlChangeCommands, SaveReplacesAFileOnlyWhenToldAndNeedsAFreshStatus) {
    const std::filesystem::path file = data() / "kept.Q58";
    { std::ofstream(file) << "mine"; }
    const CtlResult kept = Run({"save", "1", QString::fromStdString(file.string())});
    EXPECT_EQ(kept.exitCode, 3);
    EXPECT_EQ(kept.err, "Error: " + file.string() + " already exists; --yes replaces it\n");
    EXPECT_EQ(Bytes(file).size(), 4u);
    EXPECT_EQ(Commands(), 0u);
    // With --yes the same file is replaced by a full record.
    EXPECT_EQ(Run({"save", "1", QString::fromStdString(file.string()), "--yes"}).exitCode, 0);
    EXPECT_EQ(Bytes(file).size(), kSettingsRecordSize);

    // With status stopped, save cannot get current settings: exit 6, noFreshStatus, and no file at
    // the new path.
    receiver_.With([](sim::SimulatedReceiver& r) { r.StopStatus(); });
    const std::filesystem::path fresh = data() / "fresh.Q58";
    const CtlResult stale = Run({"save", "1", QString::fromStdString(fresh.string()), "--json"});
    EXPECT_EQ(stale.exitCode, 6);
    EXPECT_EQ(stale.err,
              "Error: Unable to retrieve current settings from Q58\n\nSettings not saved\n");
    EXPECT_EQ(stale.json()["outcome"].toString(), "noFreshStatus");
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(CtlChangeCommands, LoadRefusesABadFileOrAnotherReceiversAddressBeforeSending) {
    const std::filesystem::path shortFile = data() / "short.Q58";
    { std::ofstream(shortFile, std::ios::binary) << std::string(157, '\0'); }
    // A file of 157 zero bytes is refused as corrupt with exit 1.
    const CtlResult corrupt = Run({"load", "1", QString::fromStdString(shortFile.string())});
    EXPECT_EQ(corrupt.exitCode, 1);
    EXPECT_EQ(corrupt.err, "Error: Settings File Corrupt\n");

    // A default record except for its receiver address, which is the list's other entry; load
    // refuses it with exit 3 because that address is in use.
    SettingsRecord record;
    record.network.receiverIp = kOtherAddress;
    const std::filesystem::path taken = data() / "taken.Q58";
    ASSERT_TRUE(WriteSettingsFile(record, taken));
    const CtlResult refused = Run({"load", "1", QString::fromStdString(taken.string())});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_EQ(refused.err,
              "Error: Unable to restore settings to Q58\nThe IP address you wish to restore "
              "(127.0.20.77) is already in use on the network\n");

    const CtlResult missing = Run({"load", "1", "/nonexistent/file.Q58"});
    // A missing file gets the usage status 2, not the corrupt-file status 1.
    EXPECT_EQ(missing.exitCode, 2) << "the command line names no file";
    EXPECT_EQ(Commands(), 0u);
}

TEST_F(CtlChangeCommands, ResetWaitsForTheReceiverToReportAgain) {
    // A reset succeeds once the receiver reports again after the reset pause set in SetUp.
    const CtlResult reset = Run({"reset", "1", "--json"});
    EXPECT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_EQ(reset.json()["messages"].toArray()[0].toObject()["text"].toString(),
              "Q58 successfully reset");

    // With replies swallowed the reset is never acknowledged: exit 4 and a hint to check the
    // network settings.
    receiver_.SetFaults([](sim::ReceiverFaults& f) { f.swallowReplies = 100; });
    const CtlResult silent = Run({"reset", "1"});
    EXPECT_EQ(silent.exitCode, 4);
    EXPECT_EQ(silent.err, "Error: Unable to reset Q58\nPlease check network settings\n");
}

TEST_F(CtlChangeCommands, AResetReceiverThatNeverReportsAgainHasNoFreshStatus) {
    receiver_.With([](sim::SimulatedReceiver& r) { r.SetResetPause(20000); });
    // Run is given 40 seconds for the process; the command itself is expected to end with exit 6
    // and noFreshStatus.
    const CtlResult result = Run({"reset", "1", "--json"}, std::chrono::seconds(40));
    EXPECT_EQ(result.exitCode, 6);
    EXPECT_EQ(result.err, "Error: Unable to reset Q58\n");
    EXPECT_EQ(result.json()["outcome"].toString(), "noFreshStatus");
}

TEST_F(CtlChangeCommands, MoveRefusesAddressesTheRulesRefuse) {
    // An address outside the host's networks is refused with exit 3 and, in JSON, outcome refused
    // with the old address.
    const CtlResult offNetwork = Run({"move", "02-51-58-00-07-06", "127.0.20.90", "--json"});
    EXPECT_EQ(offNetwork.exitCode, 3);
    EXPECT_TRUE(Contains(offNetwork.err, "does not belong to your network")) << offNetwork.err;
    EXPECT_EQ(offNetwork.json()["outcome"].toString(), "refused");
    EXPECT_EQ(offNetwork.json()["previousIp"].toString(), "127.0.20.76");

    struct Case {
        QStringList arguments;
        const char* err;
    };
    // Five MAC groups, a MAC missing from the device list, and a three-part address are each
    // refused with usage status 2.
    const Case cases[] = {
        {{"02-51-58-00-07", "10.0.0.5"}, "Error: MAC must read like 02-51-58-00-00-01"},
        {{"02-51-58-00-07-09", "10.0.0.5"}, "Error: No receiver 02-51-58-00-07-09 in the device"},
        {{"02-51-58-00-07-06", "10.0.0"}, "Error: IP: not an IPv4 address: 10.0.0"},
    };
    for (const Case& c : cases) {
        const CtlResult result = Run(QStringList{"move"} + c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
    }
    EXPECT_EQ(Commands(), 0u);
}

}  // namespace
}  // namespace q58
