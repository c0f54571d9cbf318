// The console's start-up and exit on the multi-host test bed, with receivers on the console
// host's own network: the first run detects them and saves both files, the next run picks up the
// saved receiver, and an exit while that receiver is silent still keeps the device list.

#include <gtest/gtest.h>

#include <QComboBox>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console_dialog.h"
#include "formats/device_list.h"
#include "formats/host_addresses.h"
#include "formats/settings_record.h"
#include "platform/tick.h"
#include "session/device_selector_text.h"
#include "session/firmware_versions.h"
#include "status/widgets/status_panel.h"
#include "testbed/detection_flow.h"

namespace q58::test {
namespace {

using namespace std::chrono_literals;

struct ReceiverSetup {
    std::uint16_t statusPort;
    std::uint16_t symbolRate;
    std::uint16_t frequency;
    std::uint8_t netOptions;
};

// Hosts 0 and 2 report to the same port, so only the console's address filter keeps one
// receiver's values out of the other's panel. Host 1 has the IGMP filter on, which is the one
// network option Default.Q58 keeps.
constexpr std::array<ReceiverSetup, 3> kReceivers = {{
    {kDefaultStatusPorts[0], 27500, 12345, 0x01},
    {kDefaultStatusPorts[1], 22000, 11700, 0x05},
    {kDefaultStatusPorts[0], 30000, 10950, 0x01},
}};
// The order in which they first speak, so that the first detected is not the first host.
constexpr std::array<std::size_t, 3> kAnnounceOrder = {2, 0, 1};
constexpr std::uint16_t kDistinctPidWord = 0x2123;  // PID 0x123 with the MPE flag

// One run of the console in the test's directory, initialised and shown as the application does.
struct ConsoleRun {
    ConsoleRun(const std::filesystem::path& directory, DetectorDialogs& dialogs)
        : console(firmware, directory) {
        console.state().detector().SetDialogs(&dialogs);
        QObject::connect(&console, &ConsoleDialog::statusPortBound, &console,
                         [this](std::uint16_t port) { boundPorts.push_back(port); });
    }
    void Start() {
        console.Initialise();
        console.show();
    }

    std::vector<std::uint16_t> boundPorts;
    FirmwareVersions firmware;
    ConsoleDialog console;
};

class ConsoleEndToEnd : public BedTest {
protected:
    sim::ReceiverState StateFor(std::size_t host) const {
        const ReceiverSetup& setup = kReceivers[host];
        sim::ReceiverState state = bed.StateFor(host);
        state.network.statusDestPort = setup.statusPort;
        state.network.defaultGateway = {10, 58, 1, 254};
        state.network.options = setup.netOptions;
        state.rf.symbolRate = setup.symbolRate;
        state.rf.frequency = setup.frequency;
        state.pidTable.entries[host].pidWord = kDistinctPidWord;
        return state;
    }

    // Lets the receiver report from now on and waits until the console's detector has listed it.
    bool Announce(ConsoleDialog& console, std::size_t host) {
        DeviceDetector& detector = console.state().detector();
        const std::uint32_t before = detector.devices().count;
        receivers.With(host, [](sim::SimulatedReceiver& receiver) {
            receiver.ResumeStatus();
            receiver.SendStatusNow();
        });
        return PumpEventsUntil([&] { return detector.devices().count > before; }, kDatagramLimit);
    }

    // The panel has shown a datagram of this receiver.
    bool PanelShowsDatagramOf(const ConsoleDialog& console, std::size_t host) const {
        const StatusPanel* panel = console.statusPanel();
        return panel != nullptr && panel->fieldText(StatusPanel::Field::DvbMac) ==
                                       QString::fromStdString(FormatMac(StateFor(host).dvbMac));
    }

    void ExpectPanelShows(const ConsoleDialog& console, std::size_t host) const {
        SCOPED_TRACE("panel of host " + std::to_string(host));
        const StatusPanel& panel = *console.statusPanel();
        const sim::ReceiverState state = StateFor(host);
        const auto shows = [&](StatusPanel::Field field) {
            return panel.fieldText(field).toStdString();
        };
        EXPECT_EQ(shows(StatusPanel::Field::ReceiverIp), FormatIpv4(bed.host(host).address));
        EXPECT_EQ(shows(StatusPanel::Field::StatusDestIp), FormatIpv4(TestBed::kConsoleAddress));
        EXPECT_EQ(shows(StatusPanel::Field::DefaultGateway), "10.58.1.254");
        EXPECT_EQ(shows(StatusPanel::Field::SymbolRate), FormatSymbolRate(state.rf.symbolRate));
        EXPECT_EQ(shows(StatusPanel::Field::Frequency), FormatFrequency(state.rf.frequency));
    }

    void ExpectSelected(const ConsoleDialog& console, std::uint32_t index, std::size_t host) const {
        SCOPED_TRACE("selection of host " + std::to_string(host));
        const ConsoleState& state = console.state();
        EXPECT_EQ(state.selectedIndex(), index);
        EXPECT_EQ(console.deviceSelector()->currentIndex(), static_cast<int>(index));
        ASSERT_NE(state.selectedEntry(), nullptr);
        EXPECT_EQ(FormatMac(state.selectedEntry()->macAddress), FormatMac(bed.host(host).mac));
        EXPECT_EQ(console.deviceSelector()->currentText().toStdString(),
                  DeviceSelectorText(*state.selectedEntry()));
        EXPECT_EQ(state.receiverStatus().receiverIpText(), FormatIpv4(bed.host(host).address));
    }

    // Lines "address MAC port", in table order.
    static std::vector<std::string> Listed(const DeviceList& devices) {
        std::vector<std::string> lines;
        for (const DeviceEntry& entry : devices.valid()) {
            lines.push_back(FormatIpv4(entry.ipAddress) + " " + FormatMac(entry.macAddress) + " " +
                            std::to_string(entry.statusPort));
        }
        return lines;
    }
    std::vector<std::string> InAnnounceOrder() const {
        std::vector<std::string> lines;
        for (const std::size_t host : kAnnounceOrder) {
            lines.push_back(FormatIpv4(bed.host(host).address) + " " +
                            FormatMac(bed.host(host).mac) + " " +
                            std::to_string(kReceivers[host].statusPort));
        }
        return lines;
    }

    // What an exit writes for a receiver it knows only from its status.
    static SettingsRecord FilledFrom(const sim::ReceiverState& state) {
        SettingsRecord record;
        record.network = state.network;
        record.network.options &= kNetIgmpFilter;
        record.rf = state.rf;
        record.rf.code = 8;
        for (std::size_t i = 0; i < kPidEntryCount; ++i) {
            record.pidTable.entries[i] = {{}, 0, state.pidTable.entries[i].pidWord};
        }
        return record;
    }

    BedReceivers receivers{bed};
    TempDir dir;
    ScriptedPrompts prompts;
    TypingDialogs dialogs;
};

TEST_F(ConsoleEndToEnd, DetectsAndSavesThenRestoresTheSelectionAndKeepsTheListWhenSilent) {
    ASSERT_TRUE(bed.Up(kReceivers.size())) << bed.error();
    for (std::size_t host = 0; host < kReceivers.size(); ++host) {
        ASSERT_TRUE(receivers.Start(host, StateFor(host), [](sim::SimulatedReceiver& receiver) {
            receiver.StopStatus();
        })) << host;
    }
    const ScopedNetns consoleHost = bed.EnterConsole();
    ASSERT_TRUE(consoleHost.entered());
    const auto defaultFile = dir / kDefaultSettingsFileName;
    const auto listFile = dir / kDeviceListFileName;

    // First run, without DeviceList.cfg: the start-up auto-detection finds all three.
    constexpr std::size_t kFirstHeard = kAnnounceOrder[0];
    constexpr std::size_t kPicked = 1;  // index 2 of the list
    DeviceList detected;
    {
        ConsoleRun run(dir.path(), dialogs);
        run.Start();
        ASSERT_TRUE(run.console.startupDetectionRunning());
        for (const std::size_t host : kAnnounceOrder) {
            ASSERT_TRUE(Announce(run.console, host)) << host;
        }
        ASSERT_TRUE(PumpEventsUntil([&] { return !run.console.startupDetectionRunning(); },
                                    kDatagramLimit));
        const ConsoleState& state = run.console.state();
        EXPECT_FALSE(state.detecting());
        EXPECT_TRUE(run.console.statusTimerRunning());
        detected = state.devices();
        ASSERT_EQ(Listed(detected), InAnnounceOrder());
        EXPECT_EQ(run.console.deviceSelector()->count(), 3);
        ExpectSelected(run.console, 0, kFirstHeard);
        EXPECT_EQ(run.boundPorts, std::vector<std::uint16_t>{kReceivers[kFirstHeard].statusPort});
        // On the console host's own network: nothing to warn about, nothing to move.
        EXPECT_TRUE(IsOnHostNetwork(TestBed::kConsoleAddress, state.hostAddresses()));
        EXPECT_TRUE(prompts.shown().empty()) << ::testing::PrintToString(prompts.shown());
        EXPECT_TRUE(dialogs.opened.empty());

        // The placement timer has opened the panel; host 0's datagrams on the same port stay out.
        ASSERT_TRUE(PumpEventsUntil([&] { return PanelShowsDatagramOf(run.console, kFirstHeard); },
                                    kDatagramLimit));
        ExpectPanelShows(run.console, kFirstHeard);

        // The user picks the last one heard, then exits with its status fresh.
        run.console.deviceSelector()->setCurrentIndex(2);
        ExpectSelected(run.console, 2, kPicked);
        EXPECT_EQ(run.boundPorts.back(), kReceivers[kPicked].statusPort);
        ASSERT_TRUE(PumpEventsUntil([&] { return PanelShowsDatagramOf(run.console, kPicked); },
                                    kDatagramLimit));
        ExpectPanelShows(run.console, kPicked);
        ASSERT_TRUE(state.receiverStatus().IsCurrent());
        run.console.ExitConsole();
        EXPECT_TRUE(run.console.exitOutcome().settingsKnown);
        EXPECT_TRUE(run.console.exitOutcome().defaultWritten);
        EXPECT_TRUE(run.console.exitOutcome().deviceListWritten);
    }
    const std::optional<SettingsRecord> saved = ReadSettingsFile(defaultFile);
    ASSERT_TRUE(saved);
    const SettingsRecord expected = FilledFrom(receivers.StateOf(kPicked));
    EXPECT_EQ(SettingsText(saved->network), SettingsText(expected.network));
    EXPECT_EQ(saved->rf, expected.rf);
    EXPECT_EQ(saved->pidTable, expected.pidTable);
    std::optional<DeviceListFile> list = ReadDeviceListFile(listFile);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->selectedIndex, 2u);
    EXPECT_EQ(Listed(list->devices), Listed(detected));

    // Second run, with the list but without Default.Q58: the saved receiver again, bound once.
    ASSERT_TRUE(std::filesystem::remove(defaultFile));
    constexpr std::size_t kSilenced = 0;  // index 1 of the list, on the port host 2 shares
    {
        ConsoleRun run(dir.path(), dialogs);
        run.Start();
        const ConsoleState& state = run.console.state();
        EXPECT_FALSE(state.appliedSettings().defaultLoaded);
        EXPECT_FALSE(run.console.startupDetectionRunning());
        EXPECT_EQ(Listed(state.devices()), Listed(detected));
        ExpectSelected(run.console, 2, kPicked);
        EXPECT_EQ(run.boundPorts, std::vector<std::uint16_t>{kReceivers[kPicked].statusPort});
        ASSERT_TRUE(PumpEventsUntil([&] { return PanelShowsDatagramOf(run.console, kPicked); },
                                    kDatagramLimit));
        ExpectPanelShows(run.console, kPicked);
        EXPECT_EQ(run.boundPorts.size(), 1u) << "nothing binds again";

        // Another pick changes the list's selection; then that receiver falls silent while
        // host 2 keeps reporting to the same port.
        run.console.deviceSelector()->setCurrentIndex(1);
        ExpectSelected(run.console, 1, kSilenced);
        ASSERT_TRUE(PumpEventsUntil([&] { return PanelShowsDatagramOf(run.console, kSilenced); },
                                    kDatagramLimit));
        ASSERT_TRUE(receivers.With(kSilenced, [](sim::SimulatedReceiver& r) { r.StopStatus(); }));
        const auto twoPeriods =
            2 * std::chrono::milliseconds(sim::SimulatedReceiver::kDefaultStatusPeriodMs);
        // Whatever it sent before is taken now, before the clock moves on.
        PumpEventsFor(twoPeriods);
        const ScopedFakeClock clock(Tick() + kStatusFreshMs);
        // Host 2's datagrams on that port do not make the status fresh again.
        PumpEventsFor(twoPeriods);
        ASSERT_FALSE(state.receiverStatus().IsCurrent());
        run.console.ExitConsole();
        EXPECT_FALSE(run.console.exitOutcome().settingsKnown);
        EXPECT_FALSE(run.console.exitOutcome().defaultWritten);
        EXPECT_TRUE(run.console.exitOutcome().deviceListWritten);
    }
    EXPECT_FALSE(std::filesystem::exists(defaultFile));
    list = ReadDeviceListFile(listFile);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->selectedIndex, 1u) << "the selection made in the silent run is kept";
    EXPECT_EQ(Listed(list->devices), Listed(detected));
    EXPECT_TRUE(prompts.shown().empty()) << ::testing::PrintToString(prompts.shown());
}

}  // namespace
}  // namespace q58::test
