// A termination signal while a modal box or dialog is open: the process ends at once with its
// files and exit status 0, and shows no further window on its way out.

#include <signal.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>

#include "formats/device_list.h"
#include "formats/port_history.h"
#include "formats/settings_record.h"
#include "formats/status_packet.h"
#include "platform/udp_socket.h"
#include "q58demo/demo_receivers.h"
#include "q58sim/simulated_receiver.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

constexpr MacAddress kFirstMac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x01};
constexpr MacAddress kSecondMac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x02};
constexpr const char* kTwinAddress = "127.0.0.90";

StatusDatagram StatusOf(const MacAddress& mac) {
    StatusDatagram datagram{};
    std::copy(mac.begin(), mac.end(), datagram.begin() + 48);
    return datagram;
}

// Two receivers that share one address, heard by the start-up detection: its duplicate check
// asks for a new address. Sends every 100 ms, at most 150 times, to loopback only.
class TwinReceivers {
public:
    TwinReceivers() {
        thread_ = std::thread([this] {
            UdpSocket socket;
            if (!socket.OpenBoundTo(kTwinAddress, 0)) {
                return;
            }
            for (int i = 0; i < 150 && !stop_; ++i) {
                for (const MacAddress& mac : {kFirstMac, kSecondMac}) {
                    const StatusDatagram datagram = StatusOf(mac);
                    socket.SendTo("127.0.0.1", kDefaultStatusPorts[0], datagram);
                }
                std::this_thread::sleep_for(100ms);
            }
        });
    }
    ~TwinReceivers() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

enum class Scene {
    BusyPortQuestion,       // start-up detection, a default port held elsewhere
    ManualEntryDialog,      // the same, the question answered Yes
    DuplicateWarning,       // start-up detection, two receivers on one address
    ChangeAddressDialog,    // the same, the warning answered
    BusyStatusPortWarning,  // a saved list whose receiver's status port is held elsewhere
};

struct SignalCase {
    const char* name;
    Scene scene;
    const char* window;
    int signalNumber;
};

const SignalCase kCases[] = {
    {"QuestionTerm", Scene::BusyPortQuestion, "Question", SIGTERM},
    {"QuestionInt", Scene::BusyPortQuestion, "Question", SIGINT},
    {"ManualEntryTerm", Scene::ManualEntryDialog, "Enter Device Manually", SIGTERM},
    {"ManualEntryHup", Scene::ManualEntryDialog, "Enter Device Manually", SIGHUP},
    {"WarningTerm", Scene::DuplicateWarning, "Warning", SIGTERM},
    {"ChangeAddressTerm", Scene::ChangeAddressDialog, "Change Device IP Address", SIGTERM},
    {"ChangeAddressInt", Scene::ChangeAddressDialog, "Change Device IP Address", SIGINT},
    {"StartupWarningHup", Scene::BusyStatusPortWarning, "Warning", SIGHUP},
};

class SignalDuringModal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalDuringModal, EndsAtOnceWithItsFiles) {
    const SignalCase& c = GetParam();
    test::TempDir runtime;
    test::TempDir data;
    const std::uint16_t heldPort = kDefaultStatusPorts[0];
    UdpSocket heldElsewhere;
    std::optional<TwinReceivers> twins;
    const auto listFile = data / kDeviceListFileName;
    switch (c.scene) {
        case Scene::BusyPortQuestion:
        case Scene::ManualEntryDialog:
            ASSERT_TRUE(heldElsewhere.OpenBound(heldPort));
            break;
        case Scene::DuplicateWarning:
        case Scene::ChangeAddressDialog:
            twins.emplace();
            break;
        case Scene::BusyStatusPortWarning: {
            ASSERT_TRUE(heldElsewhere.OpenBound(heldPort));
            DeviceListFile saved;
            ASSERT_TRUE(saved.devices.Append({127, 0, 0, 91}, kFirstMac, heldPort));
            ASSERT_TRUE(WriteDeviceListFile(saved, listFile));
            break;
        }
    }

    QProcess console;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("Q58_LOCK_DIR", QString::fromStdString(runtime.path().string()));
    if (c.scene == Scene::ManualEntryDialog || c.scene == Scene::ChangeAddressDialog) {
        environment.insert("Q58_PROBE_ANSWER_FIRST", "1");
    }
    console.setProcessEnvironment(environment);
    console.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    console.start(Q58_EXIT_PROBE_PATH, {QString::fromStdString(data.path().string())});
    ASSERT_TRUE(console.waitForStarted(5000));

    const QByteArray wanted = QByteArray("shown ") + c.window + '\n';
    QByteArray output;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!output.contains(wanted)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << c.window << " never opened; the console said:\n"
            << output.constData();
        console.waitForReadyRead(100);
        output += console.readAllStandardOutput();
    }
    // A moment for the box's own event loop to be the one running, and everything it said
    // before the signal read.
    std::this_thread::sleep_for(200ms);
    while (console.waitForReadyRead(200)) {
        output += console.readAllStandardOutput();
    }
    const qsizetype shownBefore = output.count("shown ");

    ::kill(static_cast<pid_t>(console.processId()), c.signalNumber);
    // Far more than the exit needs; an endless loop would run into it.
    ASSERT_TRUE(console.waitForFinished(5000)) << "still running after the signal";
    output += console.readAllStandardOutput();
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0);
    EXPECT_EQ(output.count("shown "), shownBefore) << "a window opened after the signal:\n"
                                                   << output.constData();

    if (c.scene == Scene::BusyStatusPortWarning) {
        // Still loading its list when the box came: the list it keeps is the one on disk.
        const std::optional<DeviceListFile> kept = ReadDeviceListFile(listFile);
        ASSERT_TRUE(kept);
        ASSERT_EQ(kept->devices.valid().size(), 1u);
        EXPECT_EQ(kept->devices.valid()[0].statusPort, heldPort);
    } else {
        // The detection finished its run, so the busy ports it learnt are remembered; it had
        // not yet delivered a list, so there is none to keep.
        const PortHistory history = ReadPortHistoryFile(data / kPortHistoryFileName);
        const bool heldPortRemembered =
            std::find(history.ports.begin(), history.ports.begin() + history.count, heldPort) !=
            history.ports.begin() + history.count;
        EXPECT_TRUE(std::filesystem::exists(data / kPortHistoryFileName));
        EXPECT_EQ(heldPortRemembered, heldElsewhere.isOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, SignalDuringModal, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal while a procedure waits for a receiver that does not answer: the wait gives up and
// the exit sequence runs, long before the wait would have ended on its own.
struct WaitCase {
    const char* name;
    const char* command;  // run by the probe once the console is shown
    int signalNumber;
};

const WaitCase kWaitCases[] = {
    // The reset is echoed; the receiver then stays silent for longer than the console waits.
    {"ResetWaitTerm", "Reset", SIGTERM},
    {"ResetWaitHup", "Reset", SIGHUP},
    // Every command of the restore goes unanswered: three passes of tries.
    {"RestoreInt", "Load", SIGINT},
};

class SignalDuringWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(SignalDuringWait, EndsTheWaitAndRunsTheExitSequence) {
    const WaitCase& c = GetParam();
    const bool reset = std::string_view(c.command) == "Reset";
    test::TempDir runtime;
    test::TempDir data;
    DemoReceivers receivers;
    auto states = DemoReceivers::DemoStates(1);
    states[0].network.receiverIp = {127, 0, 0, 86};
    ASSERT_TRUE(receivers.Start(states, 100, false));
    receivers.Run(0, [reset](sim::SimulatedReceiver& receiver) {
        if (reset) {
            receiver.SetResetPause(60000);
        } else {
            receiver.faults().swallowReplies = 1000;
        }
    });
    ASSERT_TRUE(
        WriteDeviceListFile(DemoReceivers::DeviceListFor(states), data / kDeviceListFileName));
    const auto restoreFile = data / "restore.Q58";
    ASSERT_TRUE(
        WriteSettingsFile({states[0].network, states[0].rf, states[0].pidTable}, restoreFile));

    QProcess console;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("Q58_LOCK_DIR", QString::fromStdString(runtime.path().string()));
    environment.insert("Q58_PROBE_RUN", c.command);
    environment.insert("Q58_PROBE_FILE", QString::fromStdString(restoreFile.string()));
    console.setProcessEnvironment(environment);
    console.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    console.start(Q58_EXIT_PROBE_PATH, {QString::fromStdString(data.path().string())});
    ASSERT_TRUE(console.waitForStarted(5000));

    const QByteArray wanted = "shown Transmission Progress\n";
    QByteArray output;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!output.contains(wanted)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "the procedure never started; the console said:\n"
            << output.constData();
        console.waitForReadyRead(100);
        output += console.readAllStandardOutput();
    }
    // Well inside the wait: the reset's echo has come, the restore's first tries are running.
    std::this_thread::sleep_for(1500ms);
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(console.processId()), c.signalNumber);
    // The waits left would take far longer (the reset's ten seconds, the restore's twelve).
    ASSERT_TRUE(console.waitForFinished(5000)) << "the wait went on after the signal";
    const auto took = std::chrono::steady_clock::now() - signalled;
    output += console.readAllStandardOutput();
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0);
    EXPECT_FALSE(output.contains("shown Error") || output.contains("shown Warning"))
        << "a box of the cut wait opened on the way out:\n"
        << output.constData();
    RecordProperty(
        "ms_to_exit",
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

    // The exit sequence's files, whole. A receiver silent since its reset leaves no current
    // status to save.
    const auto defaults = data / kDefaultSettingsFileName;
    if (!reset || std::filesystem::exists(defaults)) {
        const auto saved = ReadSettingsFile(defaults);
        ASSERT_TRUE(saved) << "written by the exit sequence";
        EXPECT_EQ(saved->network.receiverIp, states[0].address());
    }
    const std::optional<DeviceListFile> list = ReadDeviceListFile(data / kDeviceListFileName);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->devices.valid().size(), 1u);
    EXPECT_EQ(ReadSettingsFile(restoreFile),
              (SettingsRecord{states[0].network, states[0].rf, states[0].pidTable}));
}

INSTANTIATE_TEST_SUITE_P(Procedures, SignalDuringWait, ::testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace q58
