// Start-up and exit against simulated receivers on loopback: the saved list, the start-up
// auto-detection, and the files a run leaves for the next.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <fstream>
#include <memory>

#include "console/console_dialog.h"
#include "console_fixture.h"
#include "formats/atomic_file.h"
#include "q58demo/demo_receivers.h"
#include "q58sim/simulated_receiver.h"
#include "status/widgets/status_panel.h"
#include "support/event_pump.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;
using test::PumpEventsUntil;

// Receivers of this folder's own: addresses no other test folder uses, on the first two default
// status ports, where the detector listens.
std::vector<sim::ReceiverState> TwoReceivers() {
    std::vector<sim::ReceiverState> states(2);
    for (std::size_t i = 0; i < states.size(); ++i) {
        const auto n = static_cast<std::uint8_t>(i + 1);
        states[i].mac = {0x02, 0x51, 0x58, 0x00, 0x08, n};
        states[i].network.receiverIp = {127, 0, 0, static_cast<std::uint8_t>(80 + n)};
        states[i].network.statusDestIp = {127, 0, 0, 1};
        states[i].network.statusDestPort = kDefaultStatusPorts[i];
        // The firmware word differs per receiver, so receiver 2 reports 0x0102; the first test
        // checks that value after hearing from states[1].
        states[i].dspFirmware = static_cast<std::uint16_t>(0x0100 + n);
    }
    // Only the second receiver reports these lock flags, which the first test expects to show as
    // tray state 2.
    states[1].lockFlags = kLockSignal;
    return states;
}

class ConsoleStartup : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test needs the receivers sending; a failed start ends the test before any console
        // is built.
        ASSERT_TRUE(receivers.Start(states, 100, false)) << "loopback receivers did not start";
    }

    // Heap-allocated so a test can keep the fixture's directory path and later build a second
    // console in the same directory.
    std::unique_ptr<test::ConsoleFixture> NewConsole() {
        return std::make_unique<test::ConsoleFixture>();
    }

    // Writes a list of both receivers with the given selected index into the directory Initialise
    // reads. An ASSERT inside a void helper only returns from the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void WriteList(const std::filesystem::path& directory, std::uint32_t selectedIndex) {
        DeviceListFile file = DemoReceivers::DeviceListFor(states);
        file.selectedIndex = selectedIndex;
        ASSERT_TRUE(WriteDeviceListFile(file, directory / kDeviceListFileName));
    }

    // True only while the console holds current status whose packet carries this receiver's MAC;
    // stale status or status from the other receiver both give false.
    static bool StatusFrom(test::ConsoleFixture& f, const sim::ReceiverState& receiver) {
        const ReceiverStatus& status = f.console.state().receiverStatus();
        return status.IsCurrent() && status.packet().receiverMac() == receiver.mac;
    }

    std::vector<sim::ReceiverState> states = TwoReceivers();
    DemoReceivers receivers;
};

TEST_F(ConsoleStartup, ASavedListSelectsTheSavedReceiverAndBindsItsPortOnce) {
    test::ConsoleFixture f;
    ASSERT_NO_FATAL_FAILURE(WriteList(f.dir.path(), 1));

    // With a valid saved list, Initialise skips detection, starts the status timer and binds only
    // the selected receiver's port: index 1 gives kDefaultStatusPorts[1].
    f.console.Initialise();
    EXPECT_FALSE(f.console.state().detecting());
    EXPECT_FALSE(f.console.startupDetectionRunning());
    EXPECT_TRUE(f.console.statusTimerRunning());
    EXPECT_EQ(f.console.state().selectedIndex(), 1u);
    EXPECT_EQ(f.console.deviceSelector()->count(), 2);
    EXPECT_EQ(f.console.deviceSelector()->currentIndex(), 1);
    EXPECT_EQ(f.boundPorts, std::vector<std::uint16_t>{kDefaultStatusPorts[1]});
    EXPECT_GE(f.console.state().statusPorts().size(), 2u) << "the probe found the ports free";
    EXPECT_TRUE(std::filesystem::exists(f.dir / "ports.cfg")) << "the probe keeps the history";

    f.console.show();
    // Status only arrives while events are processed, so events are pumped until a packet from the
    // second receiver is current, for at most 3 s.
    ASSERT_TRUE(PumpEventsUntil([&] { return StatusFrom(f, states[1]); }, 3s));
    ASSERT_TRUE(PumpEventsUntil([&] { return f.console.trayState() == 2; }, 2s))
        << "signal without lock: yellow";
    EXPECT_EQ(f.firmware.dspFirmwareVersion, 0x0102);
    ASSERT_TRUE(PumpEventsUntil([&] { return f.console.statusPanel() != nullptr; }, 2s))
        << "the placement timer opens the panel";
    EXPECT_TRUE(f.console.showStatusBox()->isChecked());
    // Showing the console and receiving status must not bind again; boundPorts still holds the
    // single entry from Initialise.
    EXPECT_EQ(f.boundPorts.size(), 1u) << "nothing binds again";
    EXPECT_TRUE(f.prompts.shown.empty());
}

TEST_F(ConsoleStartup, ASavedIndexBeyondTheEntriesSelectsTheFirst) {
    test::ConsoleFixture f;
    // Index 2 with two entries is out of range, so selection falls back to entry 0 and its port is
    // the one bound.
    ASSERT_NO_FATAL_FAILURE(WriteList(f.dir.path(), 2));
    f.console.Initialise();
    EXPECT_EQ(f.console.state().selectedIndex(), 0u);
    EXPECT_EQ(f.console.deviceSelector()->currentIndex(), 0);
    EXPECT_EQ(f.boundPorts, std::vector<std::uint16_t>{kDefaultStatusPorts[0]});
}

TEST_F(ConsoleStartup, AShortListRunsTheAutoDetectionWhichSelectsTheFirstReceiver) {
    test::ConsoleFixture f;
    // The whole list is serialised, but one byte less than kDeviceListFileSize is written, so the
    // file is too short to load and start-up falls back to detection.
    const auto whole = SerializeDeviceListFile(DemoReceivers::DeviceListFor(states));
    ASSERT_TRUE(WriteFileAtomically(f.dir / kDeviceListFileName,
                                    std::span(whole).first(kDeviceListFileSize - 1)));

    f.console.Initialise();
    EXPECT_TRUE(f.console.state().detecting());
    EXPECT_TRUE(f.console.startupDetectionRunning());
    EXPECT_FALSE(f.console.statusTimerRunning());
    EXPECT_EQ(f.console.progressDialog().caption(), "Auto-Detecting Tavik Units...");
    // While detection runs, commands are refused and RunCommand returns false.
    EXPECT_FALSE(f.console.RunCommand(ConsoleCommand::Help)) << "refused while detecting";

    std::vector<int> progress;
    // On every pump, while the dialog is open, the last character of its text is dropped and the
    // rest is parsed as an integer; each new value is recorded once, so repeats between ticks are
    // not counted twice.
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            if (f.console.progressDialog().isOpen()) {
                const int value = f.console.progressDialog().text().chopped(1).toInt();
                if (progress.empty() || progress.back() != value) {
                    progress.push_back(value);
                }
            }
            return !f.console.startupDetectionRunning();
        },
        8s));
    // Advancing by 5 every 200 ms; the window closes within the tick that reaches 100.
    EXPECT_EQ(progress.front(), 0);
    // At least 90, not 100: the window closes within the tick that reaches 100, so the last value
    // sampled may be from the tick before.
    EXPECT_GE(progress.back(), 90);
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i] % 5, 0);
        EXPECT_GT(progress[i], progress[i - 1]);
    }
    EXPECT_FALSE(f.console.progressDialog().isOpen());
    EXPECT_FALSE(f.console.state().detecting());
    EXPECT_TRUE(f.console.statusTimerRunning());
    ASSERT_EQ(f.console.state().devices().count, 2u);
    // Listed in the order first heard; the first one selected.
    EXPECT_EQ(f.console.state().selectedIndex(), 0u);
    const MacAddress first = f.console.state().devices().entries[0].macAddress;
    // The selector's item text begins with the 17-character formatted MAC, six two-digit groups
    // with five separators.
    EXPECT_EQ(f.console.deviceSelector()->itemText(0).toStdString().substr(0, 17),
              FormatMac(first));
    ASSERT_EQ(f.boundPorts.size(), 1u);
    EXPECT_EQ(f.boundPorts[0], f.console.state().devices().entries[0].statusPort);
    // Loopback lies outside the host's networks: each receiver is reported, none is moved.
    EXPECT_EQ(f.detectorDialogs.asked, 2);
}

TEST_F(ConsoleStartup, ARunLeavesItsFilesAndTheNextRunPicksUpWhereItEnded) {
    // First run: no list, so detection; then the user picks the second receiver and exits.
    auto first = NewConsole();
    const std::filesystem::path directory = first->dir.path();
    first->console.Initialise();
    ASSERT_TRUE(PumpEventsUntil([&] { return !first->console.startupDetectionRunning(); }, 8s));
    ASSERT_EQ(first->console.state().devices().count, 2u);
    // The second receiver's index depends on the order first heard, so it is looked up by MAC
    // instead of assumed.
    const std::size_t second = *first->console.state().devices().FindByMac(states[1].mac);
    first->console.deviceSelector()->setCurrentIndex(static_cast<int>(second));
    ASSERT_TRUE(PumpEventsUntil([&] { return StatusFrom(*first, states[1]); }, 3s));
    // At exit both files are written: Default settings from the current status of the second
    // receiver, and the device list with its selection.
    first->console.ExitConsole();
    EXPECT_TRUE(first->console.exitOutcome().defaultWritten);
    EXPECT_TRUE(first->console.exitOutcome().deviceListWritten);
    const auto saved = ReadSettingsFile(directory / kDefaultSettingsFileName);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->network.receiverIp, states[1].address());
    EXPECT_EQ(saved->network.statusDestPort, kDefaultStatusPorts[1]);
    EXPECT_EQ(saved->rf.symbolRate, states[1].rf.symbolRate);

    // Second run in the same directory, the receivers silent and Default.Q58 gone.
    std::filesystem::remove(directory / kDefaultSettingsFileName);
    receivers.Run(0, [](sim::SimulatedReceiver& r) { r.StopStatus(); });
    receivers.Run(1, [](sim::SimulatedReceiver& r) { r.StopStatus(); });
    FirmwareVersions firmware;
    test::QuietPrompts prompts;
    // Built directly rather than through a fixture so that it reads the first run's directory;
    // statusPortBound is recorded by hand.
    ConsoleDialog next(firmware, directory);
    std::vector<std::uint16_t> bound;
    QObject::connect(&next, &ConsoleDialog::statusPortBound,
                     [&](std::uint16_t port) { bound.push_back(port); });
    next.Initialise();
    EXPECT_EQ(next.state().selectedIndex(), second);
    EXPECT_EQ(bound, std::vector<std::uint16_t>{kDefaultStatusPorts[1]});

    // The list is edited meanwhile; at exit nothing is known of the settings, but the list is
    // kept.
    DeviceList edited = next.state().devices();
    // Removes whichever entry is not the second receiver, leaving only the entry that was
    // selected.
    edited.Remove(second == 0 ? 1 : 0);
    next.state().SetDevices(edited);
    next.RebuildDeviceSelector();
    // Waits up to 6 s for the status to go stale, so that at exit no current status exists and no
    // Default settings are written.
    ASSERT_TRUE(PumpEventsUntil([&] { return !next.state().receiverStatus().IsCurrent(); }, 6s));
    next.ExitConsole();
    EXPECT_FALSE(next.exitOutcome().defaultWritten);
    EXPECT_FALSE(std::filesystem::exists(directory / kDefaultSettingsFileName));
    const auto list = ReadDeviceListFile(directory / kDeviceListFileName);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->devices.count, 1u);
    EXPECT_EQ(list->devices.entries[0].macAddress, states[1].mac);
    // The one remaining entry sits at index 0, so the saved selection is 0.
    EXPECT_EQ(list->selectedIndex, 0u);
}

}  // namespace
}  // namespace q58
