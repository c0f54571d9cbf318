/*
 * Runs the q58ctl binary against a simulated receiver on a loopback address and checks the read
 * commands list, status, status --watch and pids get, plus the dvb-mac form, each as text and as a
 * --json object. SetUp gives each test a fresh device list with two entries, and only the selected
 * second one has a ReceiverThread answering on its status port, so commands that fall back to the
 * selected receiver reach the simulator. Exit codes are part of what is pinned: the tests expect 0
 * on success, 2 for usage, 3 for a refused value, 4 when retries run out and 6 when no status
 * arrives.
 */
#include <signal.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <chrono>
#include <string>
#include <thread>

#include "config/content_configuration.h"
#include "config/dvb_mac_configuration.h"
#include "ctl_process.h"
#include "platform/kv_store.h"
#include "q58sim/receiver_state.h"
#include "q58sim/receiver_thread.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;
using sim::ReceiverThread;
using test::CtlResult;

// The simulator listens on this port and the list entry points at it; the expected output prints
// 47331 as 0xB8E3.
constexpr std::uint16_t kStatusPort = 47331;
// Address and MAC of the one simulated receiver; the list's other entry differs only in the last
// octet (.70 and :00), so a lookup by either names exactly one entry.
constexpr Ipv4Address kAddress = {127, 0, 20, 71};
constexpr MacAddress kMac = {0x02, 0x51, 0x58, 0x00, 0x07, 0x01};

// Used where a test pins only some lines of the output rather than all of it.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Raw fields the simulator reports; the status test expects them in display units, e.g. symbolRate
// 27509 as 27.509 Msps, frequency 12345 as 1234.5 MHz and signalLevel 150 as strength 50%.
sim::ReceiverState Receiver() {
    sim::ReceiverState state;
    state.mac = kMac;
    // The assignment goes through address(), so it must yield a modifiable reference into the
    // state.
    state.address() = kAddress;
    state.network.subnetMask = {255, 255, 0, 0};
    state.network.defaultGateway = {127, 0, 0, 1};
    state.network.options = 0x05;
    // Both LNB flags are set; the JSON expects lnbPower true and band high.
    state.rf = {.symbolRate = 27509, .frequency = 12345, .flags = kLnbPowerOn | kLnbHighBand};
    state.signalLevel = 150;
    // Each status datagram reports 2 uncorrectable blocks; the watch test adds these up.
    state.uncorrectable = 2;
    return state;
}

class CtlReadCommands : public test::CtlProcessTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(receiver_.started());
        WriteList({{kDetectedDeviceType, {127, 0, 20, 70}, {0x02, 0x51, 0x58, 0, 7, 0}, 0, 47330},
                   {kDetectedDeviceType, kAddress, kMac, 0, kStatusPort}},
                  1);
    }

    // Built with each fixture, so each test gets its own simulator and its own command count.
    ReceiverThread receiver_{Receiver(), kStatusPort};
};

TEST_F(CtlReadCommands, ListShowsTheDeviceListWithItsSelection) {
    const CtlResult text = Run({"list"});
    EXPECT_EQ(text.exitCode, 0);
    // The star in the first column marks the saved selectedIndex 1; each port prints in decimal
    // and then in hex.
    EXPECT_EQ(text.out,
              "  #  MAC Address        IP Address       Status Port\n"
              "   0  02-51-58-00-07-00  127.0.20.70      47330 (0xB8E2)\n"
              "*  1  02-51-58-00-07-01  127.0.20.71      47331 (0xB8E3)\n");
    EXPECT_EQ(text.err, "");

    // Besides the list itself, the --json object carries outcome and exitCode.
    const CtlResult json = Run({"list", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    const QJsonObject object = json.json();
    EXPECT_EQ(object["selectedIndex"].toInt(), 1);
    EXPECT_EQ(object["outcome"].toString(), "done");
    EXPECT_EQ(object["exitCode"].toInt(), 0);
    const QJsonArray devices = object["devices"].toArray();
    ASSERT_EQ(devices.size(), 2);
    const QJsonObject second = devices[1].toObject();
    EXPECT_EQ(second["index"].toInt(), 1);
    EXPECT_EQ(second["mac"].toString(), "02-51-58-00-07-01");
    EXPECT_EQ(second["ip"].toString(), "127.0.20.71");
    EXPECT_EQ(second["statusPort"].toInt(), kStatusPort);
    // kDetectedDeviceType, as written by SetUp, comes back as 3.
    EXPECT_EQ(second["deviceType"].toInt(), 3);
    EXPECT_TRUE(second["selected"].toBool());
    EXPECT_FALSE(devices[0].toObject()["selected"].toBool());
}

TEST_F(CtlReadCommands, StatusShowsOneFreshStatusAsThePanelDoes) {
    // With no receiver argument, the selected entry is used.
    const CtlResult text = Run({"status"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    // Each line is matched as a substring, so the column padding and the trailing newlines here
    // are part of what is checked.
    for (const char* line : {
             "Receiver               02-51-58-00-07-01 (127.0.20.71), status port 47331 (0xB8E3)",
             "Receiver IP Address    127.0.20.71\n",
             "Default Gateway        127.0.0.1\n",
             "Subnet Mask            255.255.0.0\n",
             "Status Destination IP  127.0.0.1\n",
             "IGMP Filter Enabled    yes\n",
             "Symbol Rate (Msps)     27.509\n",
             "Frequency (MHz)        1234.5\n",
             "Viterbi BER            2.50e-005\n",
             "Strength               50%\n",
             "Band                   High\n",
             "Selected Contents      256 (0x0100), 257 (0x0101)\n",
         }) {
        EXPECT_TRUE(Contains(text.out, line)) << line << " in\n" << text.out;
    }

    // Naming the receiver by its MAC must reach the same entry as the default selection.
    const CtlResult json = Run({"status", "02-51-58-00-07-01", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const QJsonObject status = json.json();
    EXPECT_EQ(status["receiver"].toObject()["mac"].toString(), "02-51-58-00-07-01");
    EXPECT_EQ(status["receiverIp"].toString(), "127.0.20.71");
    EXPECT_EQ(status["subnetMask"].toString(), "255.255.0.0");
    EXPECT_EQ(status["defaultGateway"].toString(), "127.0.0.1");
    EXPECT_EQ(status["statusDestIp"].toString(), "127.0.0.1");
    EXPECT_EQ(status["destUdpPort"].toInt(), 9001);
    EXPECT_TRUE(status["igmpFilter"].toBool());
    EXPECT_EQ(status["netCode"].toInt(), 5);
    EXPECT_EQ(status["receiverMac"].toString(), "02-51-58-00-07-01");
    EXPECT_EQ(status["dvbMac"].toString(), "02-51-58-80-00-01");
    EXPECT_TRUE(status["rfReportValid"].toBool());
    EXPECT_DOUBLE_EQ(status["symbolRateMsps"].toDouble(), 27.509);
    EXPECT_DOUBLE_EQ(status["frequencyMhz"].toDouble(), 1234.5);
    EXPECT_TRUE(status["lnbPower"].toBool());
    EXPECT_EQ(status["polarity"].toString(), "vertical");
    EXPECT_EQ(status["band"].toString(), "high");
    EXPECT_EQ(status["codeRate"].toString(), "3/4");
    EXPECT_DOUBLE_EQ(status["viterbiBer"].toDouble(), 25e-6);
    EXPECT_EQ(status["uncorrectable"].toInt(), 2);
    EXPECT_EQ(status["signalLevel"].toInt(), 150);
    EXPECT_EQ(status["strength"].toInt(), 50);
    EXPECT_TRUE(status["signal"].toBool());
    EXPECT_TRUE(status["lock"].toBool());
    EXPECT_FALSE(status["lnbFault"].toBool());
    // Receiver() sets no PIDs, so these are what the simulator reports by default.
    EXPECT_EQ(status["pids"].toArray(), (QJsonArray{256, 257}));
    EXPECT_EQ(status["counters"].toObject()["ethTxPackets"].toInt() % 120, 0);
    EXPECT_EQ(status["dspFirmware"].toInt(), 0x0103);
    EXPECT_EQ(status["ucFirmware"].toInt(), 0x0207);
    EXPECT_FALSE(status["receivedAt"].toString().isEmpty());
    EXPECT_EQ(status["outcome"].toString(), "done");
}

TEST_F(CtlReadCommands, StatusFailsWithItsOwnCodeWhenTheReceiverIsSilent) {
    // With runs StopStatus on the simulator, which then goes silent. The command exits 6 with
    // nothing on stdout, whether the receiver is named by index in text mode or by address in JSON
    // mode.
    receiver_.With([](sim::SimulatedReceiver& r) { r.StopStatus(); });
    const CtlResult text = Run({"status", "1"});
    EXPECT_EQ(text.exitCode, 6);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err,
              "Error: Not receiving status from 02-51-58-00-07-01 (127.0.20.71), status port "
              "47331 (0xB8E3)\n");

    const CtlResult json = Run({"status", "127.0.20.71", "--json"});
    EXPECT_EQ(json.exitCode, 6);
    // Even on failure, the JSON result names the receiver it tried.
    EXPECT_EQ(json.json()["outcome"].toString(), "noFreshStatus");
    EXPECT_EQ(json.json()["receiver"].toObject()["ip"].toString(), "127.0.20.71");
}

TEST_F(CtlReadCommands, UnknownReceiversAreUsageErrors) {
    // Index 2 is past the two-entry list, the address and MAC are not listed, and receiver-one is
    // not a receiver form at all. Each is refused before anything is sent, which a
    // commandsReceived of 0 confirms.
    for (const char* receiver : {"2", "127.0.20.72", "02-51-58-00-07-09", "receiver-one"}) {
        const CtlResult result = Run({"status", receiver});
        EXPECT_EQ(result.exitCode, 2) << receiver;
        EXPECT_EQ(result.err.rfind("Error: ", 0), 0u) << result.err;
        EXPECT_EQ(receiver_.commandsReceived(), 0u);
    }
    // Without a device list file, even a command that would talk to the receiver fails as a usage
    // error, and the message points to detect --save.
    std::filesystem::remove(data() / kDeviceListFileName);
    const CtlResult none = Run({"pids", "get", "--json"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.json()["outcome"].toString(), "usage");
    EXPECT_TRUE(Contains(none.err, "q58ctl detect --save")) << none.err;
}

// Starts the process without waiting for it, reads whole lines as they come and stops it by a
// signal; SIGINT and SIGTERM must each end it with exit code 0.
TEST_F(CtlReadCommands, WatchPrintsEveryStatusUntilInterrupted) {
    QProcess watch;
    Start(watch, {"status", "--watch", "--json"});
    std::vector<QJsonObject> lines;
    // At most 50 waits of 200 ms, about 10 s in all, stopping once three lines are in.
    for (int i = 0; i < 50 && lines.size() < 3; ++i) {
        watch.waitForReadyRead(200);
        while (watch.canReadLine()) {
            // Each line is one JSON object, parsed on its own.
            lines.push_back(QJsonDocument::fromJson(watch.readLine()).object());
        }
    }
    ASSERT_GE(lines.size(), 3u);
    for (const QJsonObject& line : lines) {
        EXPECT_EQ(line["receiverMac"].toString(), "02-51-58-00-07-01");
        EXPECT_FALSE(line.contains("outcome")) << "a line per datagram, no result object";
    }
    // uncorrectable is 2 per datagram, so the third line totals 2 + 2 + 2 = 6.
    EXPECT_EQ(lines[2]["uncorrectableTotal"].toInt(), 6) << "counted since it began listening";
    ::kill(static_cast<pid_t>(watch.processId()), SIGINT);
    ASSERT_TRUE(watch.waitForFinished(5000));
    EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.exitCode(), 0);

    QProcess text;
    Start(text, {"status", "--watch"});
    ASSERT_TRUE(text.waitForReadyRead(3000));
    // waitForReadyRead can return with only part of a line, so this loop keeps waiting until a
    // full line is buffered.
    while (!text.canReadLine()) {
        ASSERT_TRUE(text.waitForReadyRead(3000));
    }
    const std::string line = text.readLine().toStdString();
    EXPECT_TRUE(Contains(line,
                         "  02-51-58-00-07-01  127.0.20.71  27.509 Msps  1234.5 MHz  signal "
                         "yes  lock yes  strength 50%  BER 2.50e-005  uncorrectable 2\n"))
        << line;
    ::kill(static_cast<pid_t>(text.processId()), SIGTERM);
    ASSERT_TRUE(text.waitForFinished(5000));
    EXPECT_EQ(text.exitCode(), 0);
}

TEST_F(CtlReadCommands, PidsGetShowsTheReceiversTable) {
    // Each PID prints in decimal and hex with its MPE flag; the JSON also carries the raw table
    // word, which is 0x2100 for PID 256.
    const CtlResult text = Run({"pids", "get"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, "256 (0x0100)  MPE\n257 (0x0101)  MPE\n");

    const CtlResult json = Run({"pids", "get", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    const QJsonArray pids = json.json()["pids"].toArray();
    ASSERT_EQ(pids.size(), 2);
    EXPECT_EQ(pids[0].toObject()["pid"].toInt(), 256);
    EXPECT_TRUE(pids[0].toObject()["mpe"].toBool());
    EXPECT_EQ(pids[0].toObject()["word"].toInt(), 0x2100);
}

TEST_F(CtlReadCommands, PidsGetTriesAgainAsOftenAsToldThenGivesUp) {
    // swallowReplies 100 drops far more replies than the command sends, so no try is ever
    // answered. With --retries 1, the first failure is answered Retry and the second Abort, both
    // logged in messages, and the run ends with exit 4.
    receiver_.SetFaults([](sim::ReceiverFaults& faults) { faults.swallowReplies = 100; });
    const CtlResult result = Run({"pids", "get", "--retries", "1", "--json"});
    EXPECT_EQ(result.exitCode, 4);
    const QJsonObject object = result.json();
    EXPECT_EQ(object["outcome"].toString(), "noAnswer");
    const QJsonArray messages = object["messages"].toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject()["text"].toString().toStdString(), kPidDownloadErrorText);
    EXPECT_EQ(messages[0].toObject()["answer"].toString(), "Retry");
    EXPECT_EQ(messages[1].toObject()["answer"].toString(), "Abort");
    EXPECT_TRUE(Contains(result.err, "Error: Error downloading PID Table from Q58.\n"));
    EXPECT_TRUE(Contains(result.err, "(answered Abort)"));
    EXPECT_EQ(receiver_.commandsReceived(), 8u) << "two rounds of four tries";
}

TEST_F(CtlReadCommands, DvbMacSetRecordsTheModeAndGetReadsItBack) {
    // The static MAC keeps the mixed case it was typed with, both in the store and in the dvb-mac
    // get form; the form also shows the receiver's factory MAC and its address from the list.
    const CtlResult saved = Run({"dvb-mac", "set", "--mode", "static", "--static-mac",
                                 "00-1a-2B-3c-4D-5e", "--hub", "10.1.2.3"});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(saved.out.substr(0, saved.out.find('\n')), kDvbMacSavedText);
    // This reads the SQLite file at storePath, which is the Q58_STORE_PATH the process was given.
    const auto store = KvStore::Open(storePath(), KvStore::Access::Read);
    ASSERT_TRUE(store);
    const auto current = store->Query(kDvbMacKeyPath, kCurrentDvbMacName);
    ASSERT_TRUE(current);
    EXPECT_EQ(KvTextFromBuffer(current->data, current->data.size()), "00-1a-2B-3c-4D-5e");

    const CtlResult json = Run({"dvb-mac", "get", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    const QJsonObject form = json.json();
    EXPECT_EQ(form["mode"].toString(), "static");
    EXPECT_EQ(form["currentMac"].toString(), "00-1a-2B-3c-4D-5e");
    EXPECT_EQ(form["staticMac"].toString(), "00-1a-2B-3c-4D-5e");
    EXPECT_EQ(form["hubIp"].toString(), "10.1.2.3");
    EXPECT_EQ(form["factoryMac"].toString(), "02-51-58-00-07-01");
    EXPECT_EQ(form["receiverIp"].toString(), "127.0.20.71");
}

TEST_F(CtlReadCommands, DvbMacRefusesAStaticMacOfTheWrongShape) {
    // A MAC with colons is refused as a value with exit 3, before the store file is ever created;
    // a hub address of three octets is a usage error with exit 2 instead.
    const CtlResult refused =
        Run({"dvb-mac", "set", "--mode", "static", "--static-mac", "00:1A:2B:3C:4D:5E"});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_EQ(refused.err, "Error: Invalid MAC address\n");
    EXPECT_FALSE(std::filesystem::exists(storePath())) << "nothing written";

    const CtlResult badHub = Run({"dvb-mac", "set", "--hub", "10.1.2"});
    EXPECT_EQ(badHub.exitCode, 2);
    EXPECT_EQ(badHub.err, "Error: --hub: not an IPv4 address: 10.1.2\n");
}

}  // namespace
}  // namespace q58
