// Every receiver procedure run as a front end without windows runs it: a ReceiverLink built by
// hand (no console state), a status record of its own, no boxes, and the outcome and its text as
// the result. Against the simulated receiver on loopback.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/command_channel.h"
#include "config/content_configuration.h"
#include "config/outcome_messages.h"
#include "config/receiver_link.h"
#include "devices/device_list_editor.h"
#include "devices/receiver_initializer.h"
#include "formats/settings_record.h"
#include "q58sim/receiver_state.h"
#include "q58sim/receiver_thread.h"
#include "session/network_configuration.h"
#include "session/receiver_reset.h"
#include "session/satellite_configuration.h"
#include "session/settings_files.h"
#include "status/receiver_status.h"
#include "support/event_pump.h"
#include "support/recording_progress.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;
using sim::ReceiverThread;
using test::RecordingProgress;

// The receiver starts reporting on kStatusPort; the network change moves it to kNewStatusPort,
// which is entry 1 of the target's port list.
constexpr std::uint16_t kStatusPort = 47401;
constexpr std::uint16_t kNewStatusPort = 47402;
constexpr Ipv4Address kAddress = {127, 0, 0, 71};
constexpr Ipv4Address kNewAddress = {127, 0, 0, 72};
// A first byte of 0x02 marks a locally administered unicast MAC.
constexpr MacAddress kMac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x71};

sim::ReceiverState Receiver() {
    sim::ReceiverState state;
    state.mac = kMac;
    state.address() = kAddress;
    state.network.statusDestIp = {127, 0, 0, 1};
    state.network.statusDestPort = kStatusPort;
    state.network.subnetMask = {255, 0, 0, 0};
    state.network.defaultGateway = {127, 0, 0, 1};
    return state;
}

// An outcome without a message gives an empty string, so a text check then fails as a plain
// mismatch.
std::string TextOf(const Outcome& outcome) {
    const auto message = DescribeOutcome(outcome);
    return message ? message->text : std::string();
}

// Each procedure runs through link, which holds only the address text, this status record and
// AppliedSettings; every test ends by checking that prompts stayed empty.
class HeadlessProcedures : public ::testing::Test {
protected:
    // The receiver thread must be running before its status period is set; opening the socket last
    // also puts kAddress first in followed.
    void SetUp() override {
        ASSERT_TRUE(receiver.started());
        receiver.With([](sim::SimulatedReceiver& r) { r.SetStatusPeriod(50); });
        Listen(kAddress, kStatusPort);
    }

    // What the front end's follow does: its own status record listens where the receiver went.
    bool Listen(const Ipv4Address& address, std::uint16_t port) {
        // Closing before the address and port change makes the socket reopen on the new port;
        // whether it opened is what the link's callback returns.
        followed.push_back(address);
        status.CloseStatusSocket();
        status.SetReceiverIpText(FormatIpv4(address));
        status.SetStatusPort(port);
        status.OpenStatusSocket();
        return status.socket().isOpen();
    }

    bool HeardFresh() {
        // Clearing the flag first means only a datagram that arrives after the call counts.
        status.ClearNewStatus();
        return test::PumpEventsUntil([&] { return status.newStatus() && status.IsCurrent(); }, 3s);
    }

    test::ScriptedPrompts prompts;  // must stay empty: a headless run shows nothing
    test::TempDir dir;
    ReceiverThread receiver{Receiver()};
    ReceiverStatus status;
    AppliedSettings applied;
    std::vector<Ipv4Address> followed;
    // Declared after status, applied and followed, which it uses; its callback is how a procedure
    // that moves the receiver makes the fixture listen there.
    ReceiverLink link{
        FormatIpv4(kAddress), status, applied,
        [this](const Ipv4Address& address, std::uint16_t port) { return Listen(address, port); }};
    RecordingProgress progress;
};

TEST_F(HeadlessProcedures, TuningAppliedAndRefusedAndFailed) {
    const SatelliteValues values{30.0F, 1100.6F, true, true, false};
    // A confirmed change records open, 20, 40, close and sets rfApplied.
    const Outcome applied = ChangeTuning(link, values, progress);
    EXPECT_EQ(applied, MakeOutcome(Procedure::TuningChange, OutcomeKind::Applied));
    EXPECT_EQ(DescribeOutcome(applied),
              (OutcomeMessage{MessageKind::Success, "New configuration successfully applied"}));
    EXPECT_EQ(progress.steps, (std::vector<std::string>{"open", "20", "40", "close"}));
    EXPECT_TRUE(this->applied.rfApplied);

    // 46 is one past the top of 1..45, so the check returns a refusal Outcome instead of values.
    const auto refused = CheckSatelliteFields({"46", "1000", true, true, true});
    ASSERT_TRUE(std::holds_alternative<Outcome>(refused));
    EXPECT_EQ(std::get<Outcome>(refused).reason, Reason::NumberOutOfRange);
    EXPECT_EQ(TextOf(std::get<Outcome>(refused)), "Please enter a number between 1 and 45.");

    // The receiver answers but keeps its old RF state, so this is NotConfirmed, not NoEcho.
    receiver.SetFaults([](sim::ReceiverFaults& f) { f.ignoreRfSettings = true; });
    EXPECT_EQ(ChangeTuning(link, {3.0F, 1900.0F, true, true, true}, progress).kind,
              OutcomeKind::NotConfirmed);
    // Every attempt goes unanswered, giving NoEcho.
    receiver.SetFaults([](sim::ReceiverFaults& f) { f.swallowReplies = kExchangeAttempts; });
    const Outcome silent = ChangeTuning(link, values, progress);
    EXPECT_EQ(silent.kind, OutcomeKind::NoEcho);
    EXPECT_EQ(DescribeOutcome(silent),
              (OutcomeMessage{MessageKind::Error, "Unable to apply new RF settings to Q58"}));
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(HeadlessProcedures, NetworkChangeFollowsTheReceiverAndRefusesBadFields) {
    // The predicate here holds for any address in 127/8; kNewStatusPort is index 1 of the port
    // list.
    const NetworkTarget target{
        kMac, kAddress, {kStatusPort, kNewStatusPort}, [](const Ipv4Address& address) {
            return address[0] == 127;
        }};
    NetworkFields fields;
    fields.receiverIp = kNewAddress;
    fields.subnetMask = {255, 0, 0, 0};
    fields.defaultGateway = {127, 0, 0, 1};
    fields.statusDestIp = {127, 0, 0, 1};
    fields.destUdpPort = 5000;
    fields.statusPortIndex = 1;

    NetworkFields badPort = fields;
    // Port 0 is below 1; the refusal comes before any exchange, so no progress step is recorded.
    badPort.destUdpPort = 0;
    const Outcome refused = ChangeNetworkSettings(link, target, badPort, progress);
    EXPECT_EQ(refused, Refusal(Procedure::NetworkChange, Reason::PortOutOfRange).Between(1, 65535));
    EXPECT_EQ(TextOf(refused), "Please enter an integer between 1 and 65535.");
    EXPECT_TRUE(progress.steps.empty());

    const Outcome outcome = ChangeNetworkSettings(link, target, fields, progress);
    EXPECT_TRUE(outcome.applied());
    // The link host, the last follow, the status port and the simulator's own address all move to
    // the new place.
    EXPECT_EQ(link.host, "127.0.0.72");
    EXPECT_EQ(followed.back(), kNewAddress);
    EXPECT_EQ(status.statusPort(), kNewStatusPort);
    EXPECT_EQ(receiver.state().address(), kNewAddress);
    EXPECT_TRUE(applied.networkApplied);
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(HeadlessProcedures, ResetIsProvenByTheReceiversReturn) {
    // The outcome is Applied only once the receiver returns from its pause.
    receiver.With([](sim::SimulatedReceiver& r) { r.SetResetPause(300); });
    const Outcome outcome = ResetReceiver(link, progress);
    EXPECT_EQ(outcome, MakeOutcome(Procedure::Reset, OutcomeKind::Applied));
    EXPECT_EQ(TextOf(outcome), "Q58 successfully reset");
    EXPECT_EQ(progress.steps.front(), "open");
    // Only the first, second and last steps are pinned.
    EXPECT_EQ(progress.steps[1], "7");
    EXPECT_EQ(progress.steps.back(), "close");
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(HeadlessProcedures, SaveThenRestoreToANewAddress) {
    ASSERT_TRUE(HeardFresh());
    const auto path = dir / "saved.Q58";
    const DeviceEntry entry{kDetectedDeviceType, kAddress, kMac, 0, kStatusPort};
    EXPECT_TRUE(SaveReceiverSettings(entry, status, applied, path).applied());
    // With no device entry, the second save gives NoFreshStatus.
    EXPECT_EQ(SaveReceiverSettings(std::nullopt, status, applied, path).kind,
              OutcomeKind::NoFreshStatus);

    // The saved file is moved to kNewAddress and kNewStatusPort and rewritten, so restoring it
    // moves the receiver.
    SettingsRecord record = *ReadSettingsFile(path);
    record.network.receiverIp = kNewAddress;
    record.network.statusDestPort = kNewStatusPort;
    ASSERT_TRUE(WriteSettingsFile(record, path));
    // Only addresses ending in .99 count as held, so .72 is free.
    const auto heldByAnother = [](const Ipv4Address& address) { return address[3] == 99; };
    const Outcome restored = RestoreReceiverSettings(link, path, heldByAnother, progress);
    EXPECT_EQ(restored, MakeOutcome(Procedure::SettingsRestore, OutcomeKind::Applied));
    EXPECT_EQ(TextOf(restored), "Settings restored successfully");
    EXPECT_EQ(link.host, "127.0.0.72");
    EXPECT_EQ(applied.record, record);

    const Outcome missing =
        RestoreReceiverSettings(link, dir / "none.Q58", heldByAnother, progress);
    EXPECT_EQ(missing.reason, Reason::CannotOpenFile);
    EXPECT_EQ(TextOf(missing), "Unable to open settings file");
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(HeadlessProcedures, PidTableUploadIsVerifiedByADownload) {
    ContentConfiguration content(applied);
    ASSERT_TRUE(content.Open(link.host, progress));
    ASSERT_EQ(content.editor().Add("4000", std::nullopt), PidEditResult::Added);
    const Outcome outcome = content.Send(progress);
    EXPECT_EQ(outcome, MakeOutcome(Procedure::PidTableUpload, OutcomeKind::Applied));
    EXPECT_TRUE(applied.pidApplied);
    // With the flag stripped, the download that checks the upload no longer matches, so the same
    // upload ends NotConfirmed.
    receiver.SetFaults([](sim::ReceiverFaults& f) { f.stripMpeFlag = true; });
    EXPECT_EQ(content.Send(progress).kind, OutcomeKind::NotConfirmed);
    EXPECT_TRUE(prompts.shown().empty());
}

// The device list's steps run headless too: the check with its wait, and the refusals of
// "Change IP" (the change itself needs a neighbour entry, which the test bed makes).
TEST_F(HeadlessProcedures, DeviceListCheckAndChangeIpRefusals) {
    // The fixture's status socket is closed before the device list checks on the same port.
    status.CloseStatusSocket();
    DeviceListEditor list(dir / "ports.cfg");
    DeviceListCopy copy;
    // Entry 1, at .73, has nothing behind it and serves as an address already in use.
    copy.devices.Append(kAddress, kMac, kStatusPort);
    copy.devices.Append({127, 0, 0, 73}, {0x02, 0x51, 0x58, 0, 0, 0x73}, kStatusPort);
    copy.hosts.addresses[0] = {127, 0, 0, 1};
    copy.hosts.masks[0] = {255, 0, 0, 0};
    copy.hosts.count = 1;
    copy.statusPorts = {kStatusPort};
    list.Load(copy);

    // A progress sink that ignores every call; the check is judged only by the state it leaves.
    struct Steps final : StatusCheckProgress {
        void Open() override {}
        void SetProgress(int) override {}
        void SetCaption(const std::string&) override {}
        void Close() override {}
    } steps;
    const std::vector<std::size_t> first{0};
    // Only entry 0 is checked, and the simulated receiver answers at kAddress.
    list.CheckDevices(first, steps);
    EXPECT_EQ(list.state(0), DeviceState::Responding);

    ReceiverInitializer initializer;
    // Asking for entry 1's address refuses with AddressInUse about kMac and kAddress, a refusal
    // that keeps the dialog open.
    const Outcome inUse = initializer.ChangeIp(list, {127, 0, 0, 73}, FormatMac(kMac), progress);
    EXPECT_EQ(
        inUse,
        Refusal(Procedure::ReceiverInitialisation, Reason::AddressInUse).About(kMac, kAddress));
    EXPECT_TRUE(ReceiverInitializer::KeepsDialogOpen(inUse));
    // Three bytes of MAC text are invalid; neither refusal records a progress step.
    const Outcome badMac = initializer.ChangeIp(list, kNewAddress, "02-51-58", progress);
    EXPECT_EQ(TextOf(badMac), "Invalid MAC address");
    EXPECT_TRUE(progress.steps.empty());
    EXPECT_TRUE(prompts.shown().empty());
}

}  // namespace
}  // namespace q58
