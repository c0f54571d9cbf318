/*
 * Runs the built q58-sim program as a child process and checks its help text, its refusals and a
 * short live run. SetUp skips every test when the program is not executable at the expected path.
 * RunToEnd waits at most ten seconds for the program to finish. The live run instead keeps the
 * process going, listens for status on loopback, exchanges one command with it and then stops it
 * with terminate.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <set>

#include "formats/command_messages.h"
#include "support/udp_peer.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kProgramStatusPort = 47519;

// The program as the build tree holds it next to the tests.
QString ProgramPath() {
    // The path is relative to the directory of the test executable, not to the working directory.
    return QDir(QCoreApplication::applicationDirPath()).filePath("../tools/q58sim/q58-sim");
}

class Q58SimProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(ProgramPath()).isExecutable()) {
            GTEST_SKIP() << "q58-sim is not built next to the tests";
        }
    }

    // Runs to the end (bounded) and returns the exit code.
    int RunToEnd(QProcess& process, const QStringList& arguments) {
        process.start(ProgramPath(), arguments);
        // A run that does not end within ten seconds fails here, and the exit code read after it
        // then has no meaning.
        EXPECT_TRUE(process.waitForFinished(10000));
        return process.exitCode();
    }
};

TEST_F(Q58SimProgramTest, HelpExplainsTheOptionsWithExamples) {
    QProcess process;
    EXPECT_EQ(RunToEnd(process, {"--help"}), 0);
    const QString help = process.readAllStandardOutput();
    EXPECT_TRUE(help.contains("--status-port <port>"));
    EXPECT_TRUE(help.contains("Examples:"));
}

TEST_F(Q58SimProgramTest, UnsafeOrBadOptionsStopItBeforeAnythingIsSent) {
    struct Case {
        QStringList arguments;
        const char* message;
    };
    // Each case must exit with code 2 and give its reason on standard error. The cases are a
    // non-loopback status destination without the flag, the flag used in the initial namespace,
    // and a period below the minimum.
    const Case cases[] = {
        {{"--status-to", "192.0.2.1"}, "need --allow-non-loopback"},
        {{"--allow-non-loopback"}, "network namespace other than the initial one"},
        {{"--period", "5"}, "Try 'q58-sim --help'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QProcess process;
        EXPECT_EQ(RunToEnd(process, c.arguments), 2);
        EXPECT_TRUE(process.readAllStandardError().contains(c.message));
    }
}

TEST_F(Q58SimProgramTest, RunsItsReceiversAndStopsCleanlyOnSigterm) {
    test::UdpPeer status;
    // The listener binds its own loopback address on the program's status port, so it receives the
    // reports of both receivers.
    ASSERT_TRUE(status.Bind("127.0.0.50", kProgramStatusPort));
    QProcess process;
    process.start(
        ProgramPath(),
        {"--count", "2", "--address", "127.0.0.54", "--status-to", "127.0.0.50", "--status-port",
         QString::number(kProgramStatusPort), "--period", "50", "--duration", "30"});
    ASSERT_TRUE(process.waitForStarted(5000));

    std::set<std::string> senders;
    for (int i = 0; i < 40 && senders.size() < 2; ++i) {
        if (const auto datagram = status.Receive(500ms)) {
            EXPECT_EQ(datagram->bytes.size(), 138u);
            senders.insert(datagram->sourceAddress);
        }
    }
    EXPECT_EQ(senders, (std::set<std::string>{"127.0.0.54", "127.0.0.55"}));
    const auto rf = BuildRfSettingsCommand({.symbolRate = 27500, .frequency = 9500});
    // The second receiver must echo the RF command byte for byte.
    const auto echo = test::Exchange("127.0.0.55", kRfSettingsPort, rf);
    EXPECT_TRUE(echo && std::equal(echo->begin(), echo->end(), rf.begin(), rf.end()));

    // On Unix terminate sends SIGTERM. The program must then exit normally with code 0, and its
    // log must show the command on the second receiver and the shutdown.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QString log = process.readAllStandardOutput();
    EXPECT_TRUE(log.contains("02-51-58-00-00-02 command on port 6531")) << log.toStdString();
    EXPECT_TRUE(log.contains("02-51-58-00-00-02 applied RF settings")) << log.toStdString();
    EXPECT_TRUE(log.contains("terminated, stopping")) << log.toStdString();
}

}  // namespace
}  // namespace q58
