// The application as a process and as the single instance: termination signals save the files
// as Exit does, and a second console leaves everything alone.

#include <signal.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <thread>

#include "console/console_app.h"
#include "console/console_dialog.h"
#include "console_fixture.h"
#include "formats/device_list.h"
#include "platform/instance_lock.h"
#include "q58demo/demo_receivers.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

// Points the instance guard of this process at a directory of the test's own.
class ScopedLockDir {
public:
    // Remembers any existing Q58_LOCK_DIR so the destructor can put it back. setenv changes the
    // environment of the whole process, including any InstanceLock built afterwards.
    explicit ScopedLockDir(const std::filesystem::path& directory) {
        if (const char* previous = std::getenv("Q58_LOCK_DIR")) {
            previous_ = previous;
        }
        ::setenv("Q58_LOCK_DIR", directory.c_str(), 1);
    }
    // Restores the earlier value, or removes the variable if there was none before.
    ~ScopedLockDir() {
        if (previous_) {
            ::setenv("Q58_LOCK_DIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("Q58_LOCK_DIR");
        }
    }

private:
    // Empty when the variable was unset before construction.
    std::optional<std::string> previous_;
};

// The test holds the instance guard in this process first, so Run sees another console. It shows
// exactly one warning, returns 0 and writes nothing into the data directory.
TEST(ConsoleApp, ASecondConsoleWarnsAndTouchesNothing) {
    test::TempDir runtime;
    test::TempDir data;
    const ScopedLockDir scoped(runtime.path());
    const InstanceLock first;
    ASSERT_EQ(first.state(), InstanceLock::State::Held);

    test::QuietPrompts prompts;
    EXPECT_EQ(ConsoleApp::Run(data.path()), 0);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0],
              (Prompt{"Q58 Management Console already running", "Q58 Management Console",
                      PromptIcon::Warning, PromptButtons::Ok}));
    EXPECT_TRUE(std::filesystem::is_empty(data.path()));
}

#ifdef Q58_CTL_PATH
// Built only when the q58ctl path is defined. A running `status --watch` holds the status-ports
// lock, so the console refuses with a warning that names the watch's process id. It leaves the
// device list's write time unchanged, writes no settings, and releases its own instance guard.
TEST(ConsoleApp, AConsoleLeavesTheStatusPortsToARunningQ58ctlWatch) {
    test::TempDir runtime;
    test::TempDir data;
    const ScopedLockDir scoped(runtime.path());
    ASSERT_TRUE(WriteDeviceListFile(DemoReceivers::DeviceListFor(DemoReceivers::DemoStates(1)),
                                    data / kDeviceListFileName));
    // Kept so that an unchanged write time later proves the console did not rewrite the list.
    const auto listed = std::filesystem::last_write_time(data / kDeviceListFileName);
    QProcess watch;
    watch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    watch.start(Q58_CTL_PATH,
                {"status", "--watch", "--data-dir", QString::fromStdString(data.path().string())});
    ASSERT_TRUE(watch.waitForStarted(5000));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Polls every 20 ms for up to 10 s until the watch holds the status-ports lock, so the console
    // cannot start before it.
    while (InstanceLock(runtime.path(), kStatusPortsLockName).state() !=
           InstanceLock::State::HeldElsewhere) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the watch never started";
        std::this_thread::sleep_for(20ms);
    }

    test::QuietPrompts prompts;
    EXPECT_EQ(ConsoleApp::Run(data.path()), 0);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0],
              (Prompt{"The status ports are in use by q58ctl status --watch (process " +
                          std::to_string(watch.processId()) + ").",
                      "Q58 Management Console", PromptIcon::Warning, PromptButtons::Ok}));
    EXPECT_EQ(std::filesystem::last_write_time(data / kDeviceListFileName), listed);
    EXPECT_FALSE(std::filesystem::exists(data / kDefaultSettingsFileName));
    // A fresh lock taken here reports Held, which can only happen if the console released its
    // guard when it refused.
    EXPECT_EQ(InstanceLock(runtime.path()).state(), InstanceLock::State::Held)
        << "the console's own guard went with its refusal";

    watch.terminate();
    ASSERT_TRUE(watch.waitForFinished(5000));
    EXPECT_EQ(watch.exitCode(), 0);
}
#endif

// The parameter is the signal number sent to the child console.
class ConsoleProcess : public ::testing::TestWithParam<int> {};

TEST_P(ConsoleProcess, ATerminationSignalRunsTheExitSequence) {
    const int signalNumber = GetParam();
    DemoReceivers receivers;
    auto states = DemoReceivers::DemoStates(1);
    states[0].network.receiverIp = {127, 0, 0, 84};
    ASSERT_TRUE(receivers.Start(states, 100, false));
    test::TempDir runtime;
    test::TempDir data;
    ASSERT_TRUE(
        WriteDeviceListFile(DemoReceivers::DeviceListFor(states), data / kDeviceListFileName));

    QProcess console;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("Q58_LOCK_DIR", QString::fromStdString(runtime.path().string()));
    console.setProcessEnvironment(environment);
    console.setProcessChannelMode(QProcess::ForwardedChannels);
    console.start(Q58_CONSOLE_PATH, {"--data-dir", QString::fromStdString(data.path().string())});
    ASSERT_TRUE(console.waitForStarted(5000));

    // Running once it holds the guard; then a moment for the receiver's status to arrive.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (InstanceLock(runtime.path()).state() != InstanceLock::State::HeldElsewhere) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the console never started";
        std::this_thread::sleep_for(20ms);
    }
    // Gives the receiver's status time to arrive. No settings exist yet, so any settings file
    // found later was written by the exit sequence.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(std::filesystem::exists(data / kDefaultSettingsFileName));

    ::kill(static_cast<pid_t>(console.processId()), signalNumber);
    ASSERT_TRUE(console.waitForFinished(10000));
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0);
    const auto saved = ReadSettingsFile(data / kDefaultSettingsFileName);
    ASSERT_TRUE(saved) << "written by the exit sequence from the fresh status";
    EXPECT_EQ(saved->network.receiverIp, states[0].address());
    EXPECT_TRUE(ReadDeviceListFile(data / kDeviceListFileName));
    EXPECT_EQ(InstanceLock(runtime.path()).state(), InstanceLock::State::Held)
        << "the guard went with the process";
}

// Each of SIGTERM, SIGINT and SIGHUP must trigger the same exit sequence.
INSTANTIATE_TEST_SUITE_P(Signals, ConsoleProcess, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

}  // namespace
}  // namespace q58
