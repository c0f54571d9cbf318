/*
 * Runs the detect command as a process against four simulated devices on loopback: two receivers
 * on the first default status port, one on the second, and a device whose first MAC byte differs.
 * The first test also holds a UDP port so detect finds it busy, then checks the JSON listing, the
 * console's warnings and question, the saved device list and the port history. The second checks
 * that without --save the list file is unchanged and the previously selected receiver is marked.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <algorithm>
#include <set>
#include <string>

#include "ctl_process.h"
#include "formats/port_history.h"
#include "q58sim/receiver_state.h"
#include "q58sim/receiver_thread.h"
#include "support/udp_peer.h"

namespace q58 {
namespace {

using sim::ReceiverThread;
using test::CtlResult;

// Bound by a UDP peer in the first test so detect finds it taken; in hex it is the 0x2175 the
// question names.
constexpr std::uint16_t kHeldPort = 8565;

// Receivers differ only in the last address octet and the last MAC byte.
sim::ReceiverState ReceiverAt(std::uint8_t last, std::uint8_t macLast) {
    sim::ReceiverState state;
    state.mac = {0x02, 0x51, 0x58, 0x00, 0x08, macLast};
    state.address() = {127, 0, 20, last};
    return state;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CtlDetect : public test::CtlProcessTest {
protected:
    void SetUp() override {
        // All four simulators are built with the fixture; each must have started before detect
        // runs.
        for (ReceiverThread* receiver : {&a_, &b_, &c_, &foreign_}) {
            ASSERT_TRUE(receiver->started());
        }
    }

    // Two receivers on the first default port, one on the second, and a foreign device.
    ReceiverThread a_{ReceiverAt(81, 1), kDefaultStatusPorts[0]};
    ReceiverThread b_{ReceiverAt(82, 2), kDefaultStatusPorts[0]};
    ReceiverThread c_{ReceiverAt(83, 3), kDefaultStatusPorts[1]};
    // Same as the others except for first MAC byte 0x0A; detect is expected to leave it out.
    ReceiverThread foreign_{[] {
                                sim::ReceiverState state = ReceiverAt(84, 4);
                                state.mac[0] = 0x0A;
                                return state;
                            }(),
                            kDefaultStatusPorts[0]};
};

TEST_F(CtlDetect, ListsWhatAnswersWithTheConsolesChecksAndSavesItOnRequest) {
    test::UdpPeer holder;
    // The peer keeps the port bound for the whole test, through the detect run.
    ASSERT_TRUE(holder.Bind("127.0.0.1", kHeldPort));
    const CtlResult result = Run({"detect", "--save", "--json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const QJsonObject json = result.json();
    EXPECT_EQ(json["outcome"].toString(), "done");
    EXPECT_TRUE(json["saved"].toBool());
    EXPECT_EQ(json["selectedIndex"].toInt(), 0);
    std::set<std::pair<std::string, int>> heard;
    for (const auto device : json["devices"].toArray()) {
        heard.emplace(device.toObject()["ip"].toString().toStdString(),
                      device.toObject()["statusPort"].toInt());
    }
    // 6516 and 8309 are the first two default status ports in decimal.
    EXPECT_EQ(heard, (std::set<std::pair<std::string, int>>{
                         {"127.0.20.81", 6516}, {"127.0.20.82", 6516}, {"127.0.20.83", 8309}}))
        << "the foreign device is not listed";
    // The held port is reported busy and left out of the nine status ports listed.
    EXPECT_EQ(json["busyPorts"].toArray(), (QJsonArray{kHeldPort}));
    EXPECT_EQ(json["statusPorts"].toArray().size(), 9);
    EXPECT_FALSE(json["statusPorts"].toArray().contains(kHeldPort));

    // Loopback is none of the host's networks: each receiver gets the console's warning, and
    // the busy port its question, answered No since manual entry needs the console.
    int warnings = 0;
    bool asked = false;
    for (const auto message : json["messages"].toArray()) {
        const QJsonObject box = message.toObject();
        if (box["title"] == "Warning") {
            ++warnings;
            EXPECT_TRUE(box["text"].toString().contains("does not belong to your network"));
        }
        if (box["title"] == "Question") {
            asked = true;
            EXPECT_TRUE(box["text"].toString().startsWith(
                "The following status ports are being used by another application:\n\n0x2175\n"));
            EXPECT_EQ(box["answer"].toString(), "No");
        }
    }
    EXPECT_EQ(warnings, 3);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Contains(result.err, "(answered No)"));

    // With --save the list holds exactly the three receivers, each typed as detected, with the
    // first selected; the port history records the busy port once.
    const auto saved = ReadDeviceListFile(data() / kDeviceListFileName);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->selectedIndex, 0u);
    ASSERT_EQ(saved->devices.count, 3u);
    for (const DeviceEntry& entry : saved->devices.valid()) {
        EXPECT_EQ(entry.deviceType, kDetectedDeviceType);
        EXPECT_TRUE(heard.count({FormatIpv4(entry.ipAddress), entry.statusPort}));
    }
    const PortHistory history = ReadPortHistoryFile(data() / kPortHistoryFileName);
    ASSERT_EQ(history.count, 1u);
    EXPECT_EQ(history.ports[0], kHeldPort);
}

TEST_F(CtlDetect, WithoutSaveTheListStaysAndTheTextSaysWhatWasHeard) {
    // c_ alone is written to the list, and so selected, before the run.
    WriteList({{kDetectedDeviceType, {127, 0, 20, 83}, {0x02, 0x51, 0x58, 0, 8, 3}, 0, 8309}});
    const auto before = ReadDeviceListFile(data() / kDeviceListFileName);
    const CtlResult result = Run({"detect"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "  02-51-58-00-08-03  127.0.20.83      8309 (0x2075)\n"))
        << result.out;
    EXPECT_FALSE(Contains(result.out, "Saved to"));
    EXPECT_EQ(ReadDeviceListFile(data() / kDeviceListFileName), before);
    // The receiver selected before stays selected: it leads its line with the mark.
    const std::size_t line = result.out.rfind('\n', result.out.find("02-51-58-00-08-03")) + 1;
    EXPECT_EQ(result.out[line], '*') << result.out;
}

}  // namespace
}  // namespace q58
