/*
 * Checks that the q58ctl commands which listen on the status ports refuse to run, with exit code
 * 7, while the kStatusPortsLockName lock in the test's lock directory is held elsewhere, and that
 * the refusal names whoever holds it. The holder is a running status --watch, or an InstanceLock
 * taken in the test with and without a recorded name, or the console binary when Q58_CONSOLE_PATH
 * is defined. Commands that do not listen still run while the lock is held.
 */
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <chrono>
#include <string>
#include <thread>

#include "ctl_process.h"
#include "platform/instance_lock.h"
#include "q58sim/receiver_state.h"
#include "q58sim/receiver_thread.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;
using test::CtlResult;

constexpr std::uint16_t kStatusPort = 47341;
constexpr Ipv4Address kAddress = {127, 0, 20, 74};
constexpr MacAddress kMac = {0x02, 0x51, 0x58, 0x00, 0x07, 0x04};

class CtlStatusPorts : public test::CtlProcessTest {
protected:
    void SetUp() override { WriteList({{kDetectedDeviceType, kAddress, kMac, 0, kStatusPort}}); }

    // Every command that listens on a status port, and what the refusal prints.
    void ExpectEveryListeningCommandRefused(const std::string& holder) {
        // The JSON message drops the 7-character prefix "Error: " and the trailing newline, hence
        // substr(7, size - 8).
        const std::string text = "Error: The status ports are in use by " + holder + ".\n";
        // status, status --watch and detect all listen, so each is refused the same way, with
        // nothing on stdout.
        for (const QStringList& command :
             {QStringList{"status"}, QStringList{"status", "--watch"}, QStringList{"detect"}}) {
            SCOPED_TRACE(command.join(' ').toStdString());
            const CtlResult result = Run(command);
            EXPECT_EQ(result.exitCode, 7);
            EXPECT_EQ(result.err, text);
            EXPECT_EQ(result.out, "");
        }
        const CtlResult json = Run({"status", "--json"});
        EXPECT_EQ(json.exitCode, 7);
        EXPECT_EQ(json.json()["outcome"].toString(), "portsHeld");
        EXPECT_EQ(json.json()["messages"].toArray()[0].toObject()["text"].toString().toStdString(),
                  text.substr(7, text.size() - 8));
    }
};

TEST_F(CtlStatusPorts, ACommandThatListensIsRefusedWhileAnotherProgramHoldsThePorts) {
    sim::ReceiverThread receiver(
        [] {
            sim::ReceiverState state;
            state.mac = kMac;
            state.address() = kAddress;
            return state;
        }(),
        kStatusPort);
    ASSERT_TRUE(receiver.started());
    QProcess watch;
    Start(watch, {"status", "--watch"});
    // Waiting for the watch's first output makes sure it holds the ports before the other commands
    // run.
    ASSERT_TRUE(watch.waitForReadyRead(5000)) << "the watch never heard its receiver";
    const std::string holder =
        "q58ctl status --watch (process " + std::to_string(watch.processId()) + ")";
    ExpectEveryListeningCommandRefused(holder);

    // Commands that do not listen still run beside it.
    EXPECT_EQ(Run({"list"}).exitCode, 0);
    // list and pids get do not listen, so they succeed beside the watch.
    EXPECT_EQ(Run({"pids", "get"}).exitCode, 0);

    ::kill(static_cast<pid_t>(watch.processId()), SIGINT);
    ASSERT_TRUE(watch.waitForFinished(5000));
    // Once SIGINT has ended the watch, a plain status succeeds, so the lock does not outlive that
    // process.
    EXPECT_EQ(Run({"status"}).exitCode, 0) << "the ports are free again";
}

TEST_F(CtlStatusPorts, TheRefusalNamesWhateverHoldsTheLock) {
    // A lock held with no holder recorded is reported as another program; after RecordHolder, the
    // recorded text is used verbatim.
    InstanceLock held(locks(), kStatusPortsLockName);
    ASSERT_EQ(held.state(), InstanceLock::State::Held);
    ExpectEveryListeningCommandRefused("another program");
    ASSERT_TRUE(held.RecordHolder("Q58 Management Console (process 4242)"));
    ExpectEveryListeningCommandRefused("Q58 Management Console (process 4242)");
}

#ifdef Q58_CONSOLE_PATH
// The console runs offscreen with the same environment, so it shares the lock directory. The loop
// probes the lock every 20 ms for up to 10 s, until the lock shows as held elsewhere.
TEST_F(CtlStatusPorts, TheRunningConsoleKeepsItsPorts) {
    QProcess console;
    QProcessEnvironment environment = Environment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    console.setProcessEnvironment(environment);
    console.setProcessChannelMode(QProcess::ForwardedChannels);
    console.start(Q58_CONSOLE_PATH, {"--data-dir", QString::fromStdString(data().string())});
    ASSERT_TRUE(console.waitForStarted(5000));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (InstanceLock(locks(), kStatusPortsLockName).state() !=
           InstanceLock::State::HeldElsewhere) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the console never started";
        std::this_thread::sleep_for(20ms);
    }
    ExpectEveryListeningCommandRefused("Q58 Management Console (process " +
                                       std::to_string(console.processId()) + ")");
    ::kill(static_cast<pid_t>(console.processId()), SIGTERM);
    ASSERT_TRUE(console.waitForFinished(10000));
}
#endif

}  // namespace
}  // namespace q58
