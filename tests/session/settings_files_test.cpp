/*
 * Tests saving the receiver's settings to a .Q58 file, restoring them, and resetting the receiver,
 * all against a simulated receiver on its own thread. The fixture lists and selects the receiver,
 * binds its status port and waits for a current status before each test. A save builds one record
 * from the live status and the receiver's PID table, and takes blocks from the console's record
 * instead where that change was confirmed. A restore reads a record and sends network, RF and
 * table in passes, following the receiver once it echoes a new address. ReportsRecord decides
 * whether a status and a table match a record.
 */
#include "session/settings_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/command_channel.h"
#include "formats/atomic_file.h"
#include "platform/progress_reporter.h"
#include "platform/tick.h"
#include "q58sim/receiver_thread.h"
#include "session/console_operations.h"
#include "session/console_state.h"
#include "session/receiver_reset.h"
#include "support/event_pump.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;
using sim::ReceiverThread;
using test::ScriptedPrompts;
using test::TempDir;

// The receiver starts at kOwnAddress. MovedRecord sends it to kNewAddress, and kOtherReceiver is a
// second listed device whose address a restore must not take.
constexpr Ipv4Address kOwnAddress{127, 0, 0, 51};
constexpr Ipv4Address kNewAddress{127, 0, 0, 52};
constexpr Ipv4Address kOtherReceiver{127, 0, 0, 60};
// Status ports before and after a restore that moves the receiver.
constexpr std::uint16_t kStatusPort = 47130;
constexpr std::uint16_t kNewStatusPort = 47131;

// Boxes for failures: "Error" title, stop icon, OK only.
Prompt ErrorBox(const std::string& text) {
    return {text, "Error", PromptIcon::Stop, PromptButtons::Ok};
}
// Boxes for success: "Success" title, information icon, OK only.
Prompt SuccessBox(const std::string& text) {
    return {text, "Success", PromptIcon::Information, PromptButtons::Ok};
}

// The exact texts the procedures show, built once and compared whole.
const Prompt kNoCurrentSettings =
    ErrorBox("Unable to retrieve current settings from Q58\n\nSettings not saved");
const Prompt kRestoreFailed = ErrorBox("Unable to restore settings");
const Prompt kRestored = SuccessBox("Settings restored successfully");

// Writes the bytes as given, without WriteSettingsFile, to make short, padded or placeholder
// files.
void WriteRaw(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Reads at most 4096 bytes. A file that can't be read compares as an empty vector.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
    return ReadFilePrefix(path, 4096).value_or(std::vector<std::uint8_t>{});
}

// What the procedures showed of their progress.
class RecordingProgress final : public ProgressReporter {
public:
    void Open() override {
        ++opened;
        values.push_back(0);
    }
    void SetProgress(int percent) override { values.push_back(percent); }
    void Close() override { ++closed; }

    int opened = 0;
    int closed = 0;
    std::vector<int> values;
};

sim::ReceiverState InitialState() {
    sim::ReceiverState state;
    state.network.receiverIp = kOwnAddress;
    state.network.statusDestIp = {127, 0, 0, 1};
    state.network.statusDestPort = kStatusPort;
    state.network.defaultGateway = {127, 0, 0, 1};
    // Bit 0x01 is not the IGMP filter. InitialRecord drops it, and the save test expects the file
    // without it.
    state.network.options = kOptionIgmpFilter | 0x01;
    return state;
}

// The receiver takes commands on any loopback address, as a receiver still takes datagrams sent
// to the address it has just given up while the host's neighbour table points it there.
sim::ReceiverHost AnyAddressHost() {
    sim::ReceiverHost host;
    host.anyAddress = true;
    return host;
}

// The settings the receiver starts with, as a file written by this console holds them.
SettingsRecord InitialRecord() {
    const sim::ReceiverState state = InitialState();
    SettingsRecord record;
    record.network = state.network;
    // Only the IGMP filter bit is kept, which is InitialState's options without 0x01.
    record.network.options = kOptionIgmpFilter;
    record.rf = state.rf;
    record.pidTable = state.pidTable;
    return record;
}

// Different in every block from what the receiver holds, at a new address and status port.
SettingsRecord MovedRecord() {
    SettingsRecord record = InitialRecord();
    record.network.receiverIp = kNewAddress;
    record.network.statusDestPort = kNewStatusPort;
    record.network.subnetMask = {255, 255, 0, 0};
    record.network.defaultGateway = {127, 0, 0, 2};
    record.network.destUdpPort = 5005;
    record.network.options = 0;
    record.rf = {.symbolRate = 30000, .frequency = 11006, .flags = kLnbHighBand};
    // The table holds only two entries, both with the MPE flag, in slots 3 and 7.
    record.pidTable = PidTable{};
    record.pidTable.entries[3].pidWord = kPidWordMpeFlag | 0x0100;
    record.pidTable.entries[7].pidWord = kPidWordMpeFlag | 8190;
    return record;
}

// Members are built in declaration order. The temp directory exists before state takes its path,
// the receiver thread starts before state, and the console is built after the state it takes.
class SettingsFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(receiver.started());
        state.AddDevice(kOwnAddress, InitialState().mac, kStatusPort);
        state.SetSelectedIndex(0);
        console.ApplySelection();
        console.BindStatusPort(kStatusPort);
        // Every test starts from a current status, which a save needs and a restore compares
        // against.
        ASSERT_TRUE(WaitForFreshStatus());
    }

    bool WaitForFreshStatus() {
        // The new-status flag is cleared first, so a status stored before this call can't end the
        // wait at once. The wait gives up after 3 s and returns false.
        state.receiverStatus().ClearNewStatus();
        return test::PumpEventsUntil(
            [&] {
                return state.receiverStatus().newStatus() && state.receiverStatus().IsCurrent();
            },
            3s);
    }

    // EXPECT rather than ASSERT, so a failed write is reported and the path is still returned.
    std::filesystem::path FileWith(const SettingsRecord& record, const char* name = "r.Q58") {
        const auto path = dir / name;
        EXPECT_TRUE(WriteSettingsFile(record, path));
        return path;
    }

    // The receiver's count of every command it took. Tests use 0 to prove that nothing was sent.
    std::uint64_t CommandsSent() { return receiver.commandsReceived(); }

    TempDir dir;
    ScriptedPrompts prompts;
    // Any-address hosting lets the old address keep taking commands after the receiver has moved.
    ReceiverThread receiver{InitialState(), AnyAddressHost()};
    ConsoleState state{dir.path()};
    HeadlessConsole console{state};
    RecordingProgress progress;
};

TEST_F(SettingsFilesTest, SavedSettingsRestoredToTheSameReceiverConfirm) {
    // The typed name has no extension; the file is expected at typed.Q58.
    prompts.ScriptFileName(dir / "typed");
    ASSERT_TRUE(SaveSettings(state));
    ASSERT_EQ(prompts.fileRequests().size(), 1u);
    EXPECT_EQ(prompts.fileRequests()[0],
              (FileRequest{FileDialogMode::Save, "Q58 Configuration Files (*.Q58);;All Files (*)",
                           "Q58"}));
    EXPECT_TRUE(prompts.shown().empty());
    const auto saved = dir / "typed.Q58";
    const auto bytes = FileBytes(saved);
    // The file is exactly one record long, and its network, RF and table equal InitialRecord's.
    ASSERT_EQ(bytes.size(), kSettingsRecordSize);
    const SettingsRecord record = *ParseSettingsRecord(bytes);
    EXPECT_EQ(record.network, InitialRecord().network);
    EXPECT_EQ(record.rf, InitialRecord().rf);
    EXPECT_EQ(record.pidTable.entries, InitialRecord().pidTable.entries);

    prompts.ScriptFileName(saved);
    ASSERT_TRUE(RestoreSettings(console, progress));
    EXPECT_EQ(prompts.fileRequests().back().mode, FileDialogMode::Open);
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{kRestored});
    // The restore reaches 40, closes once and stores the record as applied with all four flags
    // cleared.
    EXPECT_EQ(progress.values, (std::vector<int>{0, 20, 40}));
    EXPECT_EQ(progress.closed, 1);
    EXPECT_EQ(state.appliedSettings().record, record);
    EXPECT_FALSE(state.appliedSettings().networkApplied || state.appliedSettings().rfApplied ||
                 state.appliedSettings().pidApplied || state.appliedSettings().defaultLoaded);
}

TEST_F(SettingsFilesTest, CancelledFileDialogsEndSilently) {
    // No file name is scripted, so both dialogs end without one. Neither procedure shows a box,
    // opens progress, sends a command or writes a file.
    EXPECT_FALSE(SaveSettings(state));
    EXPECT_FALSE(RestoreSettings(console, progress));
    EXPECT_EQ(prompts.fileRequests().size(), 2u);
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(progress.opened, 0);
    EXPECT_EQ(CommandsSent(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Blocks whose last change the console confirmed come from that change, not from the receiver's
// status, which may have moved on since; the PID table always comes from the receiver.
TEST_F(SettingsFilesTest, ConfirmedBlocksReplaceWhatTheStatusSays) {
    SettingsRecord confirmed = MovedRecord();
    // Entry 0 is changed too. The "nothing confirmed" row sets pidApplied, yet the table still
    // comes from the receiver.
    confirmed.pidTable.entries[0].pidWord = 0x0042;
    struct Case {
        const char* what;
        bool defaultLoaded, networkApplied, rfApplied, pidApplied;
        bool networkConfirmed, rfConfirmed;
    };
    const Case cases[] = {
        {"nothing confirmed", false, false, false, true, false, false},
        {"a confirmed network change", false, true, false, false, true, false},
        {"a confirmed RF change", false, false, true, false, false, true},
        {"Default.Q58 loaded", true, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Positional aggregate: the record, then defaultLoaded, networkApplied, rfApplied and
        // pidApplied in that order.
        state.appliedSettings() = {confirmed, c.defaultLoaded, c.networkApplied, c.rfApplied,
                                   c.pidApplied};
        const auto path = dir / "s.Q58";
        ASSERT_TRUE(SaveSettingsTo(state, path));
        const auto record = ReadSettingsFile(path);
        ASSERT_TRUE(record);
        // The receiver still holds InitialState, so its status reports InitialRecord's blocks.
        const SettingsRecord reported = InitialRecord();
        EXPECT_EQ(record->network, c.networkConfirmed ? confirmed.network : reported.network);
        EXPECT_EQ(record->rf, c.rfConfirmed ? confirmed.rf : reported.rf);
        EXPECT_EQ(record->pidTable.entries, reported.pidTable.entries);
    }
    EXPECT_TRUE(prompts.shown().empty());
}

// Two refusals leave the 0xA5 file byte for byte. First, the status is no longer current, which
// fails before any command. Second, the receiver swallows every reply, so no table comes back.
// Each shows the same error box.
TEST_F(SettingsFilesTest, SavingWithoutCurrentStatusOrTableLeavesTheFileAlone) {
    const auto path = dir / "kept.Q58";
    const std::vector<std::uint8_t> previous(kSettingsRecordSize, 0xA5);
    WriteRaw(path, previous);
    {
        // Four seconds without a datagram.
        ScopedFakeClock clock(Tick() + kStatusFreshMs + 1);
        EXPECT_FALSE(SaveSettingsTo(state, path));
    }
    EXPECT_EQ(CommandsSent(), 0u);
    // Replies are swallowed for as many attempts as an exchange makes, so the table request never
    // gets an answer.
    receiver.With([](sim::SimulatedReceiver& r) { r.faults().swallowReplies = kExchangeAttempts; });
    EXPECT_FALSE(SaveSettingsTo(state, path));
    EXPECT_EQ(prompts.shown(), (std::vector<Prompt>{kNoCurrentSettings, kNoCurrentSettings}));
    EXPECT_EQ(FileBytes(path), previous);
}

TEST_F(SettingsFilesTest, EveryFailedWriteSaysSoAndLeavesNoTrace) {
    const auto folder = dir / "folder.Q58";
    std::filesystem::create_directory(folder);
    // One target whose folder doesn't exist and one that is itself a directory.
    const std::filesystem::path targets[] = {dir / "missing" / "s.Q58", folder};
    for (const auto& target : targets) {
        SCOPED_TRACE(target.string());
        prompts.Clear();
        EXPECT_FALSE(SaveSettingsTo(state, target));
        EXPECT_EQ(prompts.shown(), std::vector<Prompt>{ErrorBox("Error Saving Data to File")});
    }
    // The failed save did not replace the directory.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // No temporary file is left beside the target.
    std::vector<std::filesystem::path> left;
    // The temp directory must hold only the folder made above.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(entry.path());
    }
    EXPECT_EQ(left, std::vector<std::filesystem::path>{folder});
}

// A file holding only the first 157 bytes of a record, or none, is corrupt. A path that can't be
// opened as a file gives the other text. No case opens progress or sends a command.
TEST_F(SettingsFilesTest, UnreadableAndShortFilesAreRefusedBeforeAnythingIsSent) {
    const auto record = SerializeSettingsRecord(InitialRecord());
    WriteRaw(dir / "157.Q58", std::span(record).first(157));
    WriteRaw(dir / "empty.Q58", {});
    std::filesystem::create_directory(dir / "folder.Q58");
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"157.Q58", "Settings File Corrupt"},
        {"empty.Q58", "Settings File Corrupt"},
        {"missing.Q58", "Unable to open settings file"},
        {"folder.Q58", "Unable to open settings file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.Clear();
        EXPECT_FALSE(RestoreSettingsFrom(console, dir / c.name, progress));
        EXPECT_EQ(prompts.shown(), std::vector<Prompt>{ErrorBox(c.text)});
    }
    EXPECT_EQ(progress.opened, 0);
    EXPECT_EQ(CommandsSent(), 0u);
}

TEST_F(SettingsFilesTest, ALongerFileRestoresFromItsFirstRecord) {
    const auto record = SerializeSettingsRecord(InitialRecord());
    std::vector<std::uint8_t> bytes(record.begin(), record.end());
    // The record is padded with 0xEE to 200 bytes. Everything after the first record is ignored,
    // and the applied record equals InitialRecord.
    bytes.resize(200, 0xEE);
    WriteRaw(dir / "200.Q58", bytes);
    EXPECT_TRUE(RestoreSettingsFrom(console, dir / "200.Q58", progress));
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{kRestored});
    EXPECT_EQ(state.appliedSettings().record, InitialRecord());
}

// The file names another listed device's address. The restore is refused up front, with that
// address in the text, and the selection stays on kOwnAddress.
TEST_F(SettingsFilesTest, AnotherListedReceiversAddressIsRefusedWithNothingSent) {
    state.AddDevice(kOtherReceiver, {0x02, 0x51, 0x58, 0, 0, 9}, kStatusPort);
    SettingsRecord record = InitialRecord();
    record.network.receiverIp = kOtherReceiver;
    EXPECT_FALSE(RestoreSettingsFrom(console, FileWith(record), progress));
    EXPECT_EQ(prompts.shown(),
              std::vector<Prompt>{ErrorBox("Unable to restore settings to Q58\nThe IP address you "
                                           "wish to restore (127.0.0.60) is already in use on the "
                                           "network")});
    EXPECT_EQ(progress.opened, 0);
    EXPECT_EQ(CommandsSent(), 0u);
    EXPECT_EQ(state.selectedEntry()->ipAddress, kOwnAddress);
}

TEST_F(SettingsFilesTest, ARestoreToANewAddressMovesTheReceiverAndTheConsoleFollows) {
    const SettingsRecord record = MovedRecord();
    // The receiver moves to the file's address and status port, and the console's selected entry,
    // bound port and shown address follow it.
    ASSERT_TRUE(RestoreSettingsFrom(console, FileWith(record), progress));
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{kRestored});
    EXPECT_EQ(progress.values, (std::vector<int>{0, 20, 40}));

    const sim::ReceiverState moved = receiver.state();
    EXPECT_EQ(moved.address(), kNewAddress);
    EXPECT_EQ(moved.network.statusDestPort, kNewStatusPort);
    EXPECT_EQ(moved.rf, record.rf);
    EXPECT_EQ(state.selectedEntry()->ipAddress, kNewAddress);
    EXPECT_EQ(state.selectedEntry()->statusPort, kNewStatusPort);
    EXPECT_EQ(state.receiverStatus().statusPort(), kNewStatusPort);
    EXPECT_EQ(state.receiverStatus().receiverIpText(), "127.0.0.52");
    EXPECT_EQ(state.appliedSettings().record, record);
    // Live status from the new place.
    EXPECT_TRUE(WaitForFreshStatus());
    EXPECT_EQ(state.receiverStatus().packet().defaultGateway(), record.network.defaultGateway);
}

TEST_F(SettingsFilesTest, AReceiverReportingOtherSettingsFailsButIsFollowed) {
    const SettingsRecord record = MovedRecord();
    receiver.With([](sim::SimulatedReceiver& r) { r.faults().reportedGateway = {127, 0, 0, 9}; });
    const AppliedSettings before = state.appliedSettings();
    EXPECT_FALSE(RestoreSettingsFrom(console, FileWith(record), progress));
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{kRestoreFailed});
    EXPECT_EQ(progress.closed, 1);
    EXPECT_EQ(state.selectedEntry()->ipAddress, kNewAddress);
    EXPECT_EQ(state.selectedEntry()->statusPort, kNewStatusPort);
    EXPECT_EQ(state.appliedSettings().record, before.record);
}

TEST_F(SettingsFilesTest, ATableUploadThatNeverTakesChangesNothingInTheConsole) {
    // With replies swallowed 100 times, the restore uses all four passes, reaching 80, then fails.
    receiver.With([](sim::SimulatedReceiver& r) { r.faults().swallowReplies = 100; });
    EXPECT_FALSE(RestoreSettingsFrom(console, FileWith(MovedRecord()), progress));
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{kRestoreFailed});
    EXPECT_EQ(progress.values, (std::vector<int>{0, 20, 40, 60, 80}));
    EXPECT_EQ(progress.closed, 1);
    // Network, RF and table in each of the four passes, all to the old address.
    EXPECT_EQ(CommandsSent(), 12u);
    // No echo ever arrived, so the console keeps the old address and status port.
    EXPECT_EQ(state.selectedEntry()->ipAddress, kOwnAddress);
    EXPECT_EQ(state.receiverStatus().statusPort(), kStatusPort);
}

// Once the receiver has echoed a new address it takes commands only there; one that echoes but
// stays where it was is not followed.
TEST_F(SettingsFilesTest, TheRestOfAPassFollowsAnEchoedAddressChange) {
    // Each row returns the receiver and the console to the start before its fault is applied.
    struct Case {
        const char* what;
        std::function<void(sim::SimulatedReceiver&)> fault;
        bool restored;
        Ipv4Address listedAt;
    };
    const Case cases[] = {
        {"first network echo lost, applied all the same",
         [](sim::SimulatedReceiver& r) {
             // The first reply is dropped but the settings still take effect, so the receiver
             // moves without the console seeing that echo. The restore still succeeds and the
             // console ends at the new address.
             r.faults().swallowReplies = 1;
             r.faults().applySwallowed = true;
         },
         true, kNewAddress},
        {"network settings echoed but ignored",
         [](sim::SimulatedReceiver& r) { r.faults().ignoreNetworkSettings = true; }, false,
         kOwnAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back where it started, reporting to the first status port.
        receiver.With([](sim::SimulatedReceiver& r) {
            r.faults() = {};
            r.SetState(InitialState());
        });
        // Points the console back at kOwnAddress and the first status port, undoing the previous
        // row's move.
        FollowSelectedReceiver(console, kOwnAddress, kStatusPort);
        receiver.With(c.fault);
        prompts.Clear();
        progress = {};
        EXPECT_EQ(RestoreSettingsFrom(console, FileWith(MovedRecord()), progress), c.restored);
        EXPECT_EQ(prompts.shown(), std::vector<Prompt>{c.restored ? kRestored : kRestoreFailed});
        EXPECT_EQ(state.selectedEntry()->ipAddress, c.listedAt);
    }
}

// Each row builds a status from a receiver holding exactly the record, with one change. Symbol
// rate may drift by 10 and frequency by 100 units. Any other network or LNB change fails the
// match, except option bits other than the IGMP filter.
TEST(SettingsComparison, ToleratesOnlyTheTuningDrift) {
    SettingsRecord record = MovedRecord();
    const auto statusFor = [&](const std::function<void(sim::ReceiverState&)>& change) {
        sim::ReceiverState reported;
        reported.network = record.network;
        reported.rf = record.rf;
        if (change) {
            change(reported);
        }
        const StatusDatagram datagram = sim::BuildStatusDatagram(reported);
        return StatusPacket::FromDatagram(datagram);
    };
    PidTable shuffled;
    // The entries sit in slots 0 and 15 instead of 3 and 7, so a match shows the table is compared
    // by content, not by slot.
    shuffled.entries[0] = record.pidTable.entries[7];
    shuffled.entries[15] = record.pidTable.entries[3];
    struct Case {
        const char* what;
        std::function<void(sim::ReceiverState&)> change;
        bool matches;
    };
    const Case cases[] = {
        {"as sent", nullptr, true},
        {"symbol rate +10", [](sim::ReceiverState& s) { s.rf.symbolRate += 10; }, true},
        {"symbol rate -11", [](sim::ReceiverState& s) { s.rf.symbolRate -= 11; }, false},
        {"frequency -100", [](sim::ReceiverState& s) { s.rf.frequency -= 100; }, true},
        {"frequency +101", [](sim::ReceiverState& s) { s.rf.frequency += 101; }, false},
        {"LNB power", [](sim::ReceiverState& s) { s.rf.flags ^= kLnbPowerOn; }, false},
        {"mask", [](sim::ReceiverState& s) { s.network.subnetMask[3] = 1; }, false},
        {"status destination", [](sim::ReceiverState& s) { s.network.statusDestIp[0] = 10; },
         false},
        {"destination port", [](sim::ReceiverState& s) { ++s.network.destUdpPort; }, false},
        {"network code", [](sim::ReceiverState& s) { s.network.code = 1; }, false},
        {"IGMP bit", [](sim::ReceiverState& s) { s.network.options ^= kNetIgmpFilter; }, false},
        {"other option bits", [](sim::ReceiverState& s) { s.network.options |= 0x01; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReportsRecord(statusFor(c.change), shuffled, record), c.matches);
    }
    // An extra entry, or an entry without the MPE flag, makes the table differ.
    PidTable extra = shuffled;
    extra.entries[5].pidWord = 0x0033;
    PidTable noMpe = shuffled;
    noMpe.entries[0].pidWord &= ~kPidWordMpeFlag;
    EXPECT_FALSE(ReportsRecord(statusFor(nullptr), extra, record));
    EXPECT_FALSE(ReportsRecord(statusFor(nullptr), noMpe, record));
}

// The reset tests reuse the fixture, so the receiver is listed, selected and current before each
// one.
class ReceiverResetTest : public SettingsFilesTest {};

TEST_F(ReceiverResetTest, SucceedsOnTheFirstStatusAfterTheReset) {
    // The receiver pauses for 2500 before reporting again. The reset succeeds on the first status
    // after that.
    receiver.With([](sim::SimulatedReceiver& r) { r.SetResetPause(2500); });
    EXPECT_TRUE(ResetSelectedReceiver(state, progress));
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{SuccessBox("Q58 successfully reset")});
    ASSERT_GE(progress.values.size(), 4u);
    // Echoed at once, then the drain, then a wait or more: the receiver pauses for 2.5 s.
    EXPECT_EQ(std::vector<int>(progress.values.begin(), progress.values.begin() + 3),
              (std::vector<int>{0, 7, 19}));
    EXPECT_GE(progress.values.back(), 25);
    EXPECT_EQ(progress.closed, 1);
}

// Statuses the receiver sent just before it took the reset are still queued when the wait for
// it begins; they prove nothing about a receiver that never reports again. More than one, so
// that neither the queued datagram nor the one after it can pass for the receiver's return.
TEST_F(ReceiverResetTest, StatusQueuedBeforeTheResetDoesNotProveTheReceiverCameBack) {
    receiver.With([](sim::SimulatedReceiver& r) {
        // Periodic status stops here, so only the three statuses sent at once exist.
        r.StopStatus();
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(r.SendStatusNow());
        }
    });
    EXPECT_FALSE(ResetSelectedReceiver(state, progress));
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{ErrorBox("Unable to reset Q58")});
    // 7 + 12 + 20 × 6 = 139, the same final value as the silent case below.
    EXPECT_EQ(progress.values.back(), 7 + 12 + 20 * 6);
    EXPECT_EQ(progress.closed, 1);
}

TEST_F(ReceiverResetTest, FailsWhenTheReceiverStaysSilentOrDoesNotAnswer) {
    struct Case {
        const char* what;
        std::function<void(sim::SimulatedReceiver&)> fault;
        const char* text;
        int lastProgress;
    };
    // A silent receiver ends at 139 after the full wait. A receiver that never echoes stops at 28,
    // and its text adds the network hint.
    const Case cases[] = {
        {"silent after the reset", [](sim::SimulatedReceiver& r) { r.StopStatus(); },
         "Unable to reset Q58", 7 + 12 + 20 * 6},
        {"no echo",
         [](sim::SimulatedReceiver& r) { r.faults().swallowReplies = kExchangeAttempts; },
         "Unable to reset Q58\nPlease check network settings", 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        receiver.With(c.fault);
        prompts.Clear();
        progress = {};
        EXPECT_FALSE(ResetSelectedReceiver(state, progress));
        EXPECT_EQ(prompts.shown(), std::vector<Prompt>{ErrorBox(c.text)});
        EXPECT_EQ(progress.values.back(), c.lastProgress);
        EXPECT_EQ(progress.closed, 1);
    }
}

}  // namespace
}  // namespace q58
