// q58ctl on the multi-host test bed, run on the console's host: the commands that give a
// receiver an address the host's networks accept, and follow it there.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ctl_process.h"
#include "q58bed/bed_receivers.h"
#include "q58bed/test_bed.h"
#include "q58sim/receiver_state.h"

namespace q58 {
namespace {

using bed::BedReceivers;
using bed::TestBed;
using test::CtlResult;

// 8309 is 0x2075, the hex form the first test passes; 6516 is 0x1974, as printed by move.
constexpr std::uint16_t kPortA = 6516;
constexpr std::uint16_t kPortB = 8309;
constexpr Ipv4Address kNewAddress{10, 58, 1, 77};

class CtlOnTheBed : public test::CtlProcessTest {
protected:
    // Brings up two hosts and starts a simulated receiver on each, with status port kPortA and
    // gateway 10.58.1.254. It then writes a device list naming both and passes the console's
    // namespace to RunIn for the Run calls that follow.
    void SetUp() override {
        const std::string reason = TestBed::UnavailableReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
        ASSERT_TRUE(bed_.Up(2)) << bed_.error();
        for (std::size_t i = 0; i < 2; ++i) {
            sim::ReceiverState state = bed_.StateFor(i);
            state.network.statusDestPort = kPortA;
            state.network.defaultGateway = {10, 58, 1, 254};
            ASSERT_TRUE(receivers_.Start(i, state));
        }
        WriteList({{kDetectedDeviceType, bed_.host(0).address, bed_.host(0).mac, 0, kPortA},
                   {kDetectedDeviceType, bed_.host(1).address, bed_.host(1).mac, 0, kPortA}});
        RunIn(bed_.consoleNamespace());
    }

    // Rereads the device list file on each call, so it shows what q58ctl last wrote.
    DeviceEntry Listed(std::size_t index) const {
        return ReadDeviceListFile(data() / kDeviceListFileName)->devices.entries[index];
    }

    TestBed bed_;
    // Built from bed_, so bed_ must be declared before it, as it is.
    BedReceivers receivers_{bed_};
};

TEST_F(CtlOnTheBed, SetNetworkMovesTheReceiverAndFollowsIt) {
    // The hex status port 0x2075 is parsed to kPortB. The JSON shows the old address and the new
    // receiver settings, with the status destination kept from the receiver's status and the
    // gateway set in SetUp.
    const CtlResult moved =
        Run({"set-network", "0", "--ip", "10.58.1.77", "--status-port", "0x2075", "--json"});
    EXPECT_EQ(moved.exitCode, 0) << moved.err;
    const QJsonObject json = moved.json();
    EXPECT_EQ(json["outcome"].toString(), "done");
    EXPECT_EQ(json["previousIp"].toString(), "10.58.1.10");
    EXPECT_EQ(json["receiver"].toObject()["ip"].toString(), "10.58.1.77");
    EXPECT_EQ(json["receiver"].toObject()["statusPort"].toInt(), kPortB);
    const QJsonObject sent = json["sent"].toObject();
    EXPECT_EQ(sent["statusDestIp"].toString(), "10.58.1.1") << "kept from the status";
    EXPECT_EQ(sent["defaultGateway"].toString(), "10.58.1.254");

    EXPECT_EQ(receivers_.StateOf(0).address(), kNewAddress);
    const auto addresses = bed_.AddressesOf(0);
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), kNewAddress), addresses.end());
    EXPECT_EQ(Listed(0).ipAddress, kNewAddress) << "the device list follows the receiver";
    EXPECT_EQ(Listed(0).statusPort, kPortB);

    // The receiver is found where it went.
    const CtlResult status = Run({"status", "10.58.1.77", "--json"});
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_EQ(status.json()["receiverMac"].toString().toStdString(), FormatMac(bed_.host(0).mac));
}

// Each refused call exits with code 3 and an error starting with the expected text. The final
// check confirms the receiver's address never changed.
TEST_F(CtlOnTheBed, SetNetworkRefusalsAndAnUnprovenMove) {
    struct Case {
        QStringList arguments;
        std::string err;
    };
    const Case cases[] = {
        {{"--ip", "10.58.1.11"},
         "Warning: The IP address you wish to use for device " + FormatMac(bed_.host(0).mac) +
             " (10.58.1.10)\nis not on this network or is already in use."},
        {{"--ip", "10.58.1.1"}, "Warning: The IP address you wish to use"},
        {{"--ip", "10.58.1.77", "--gateway", "10.58.2.1"},
         "Error: Receiver and Default Gateway must be on same subnet\n"},
        {{"--ip", "10.58.1.77", "--status-port", "6516", "--dest-port", "6516"},
         "Error: Status Destination port must not be the same as the Destination UDP Port\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CtlResult result = Run(QStringList{"set-network", "0"} + c.arguments);
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
    }
    EXPECT_EQ(receivers_.StateOf(0).address(), bed_.host(0).address) << "nothing was sent";

    // Echoed but not applied: no status comes from the new address, and the list keeps it all
    // the same.
    receivers_.With(0, [](sim::SimulatedReceiver& r) { r.faults().ignoreNetworkSettings = true; });
    const CtlResult ignored = Run({"set-network", "0", "--ip", "10.58.1.77"});
    EXPECT_EQ(ignored.exitCode, 6);
    EXPECT_EQ(ignored.err, "Error: Unable to apply new network settings to Q58\n");
    EXPECT_EQ(Listed(0).ipAddress, kNewAddress);
}

TEST_F(CtlOnTheBed, MoveGivesTheReceiverANewAddressByItsMac) {
    const std::string mac = FormatMac(bed_.host(1).mac);
    const CtlResult moved = Run({"move", QString::fromStdString(mac), "10.58.1.88"});
    EXPECT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_EQ(moved.out, "Moved " + mac + " (10.58.1.88), status port 6516 (0x1974)\n");
    EXPECT_EQ(receivers_.StateOf(1).address(), (Ipv4Address{10, 58, 1, 88}));
    EXPECT_EQ(Listed(1).ipAddress, (Ipv4Address{10, 58, 1, 88}));
    EXPECT_TRUE(bed_.PermanentNeighbours().empty()) << "the temporary entry is gone";

    const CtlResult taken = Run({"move", QString::fromStdString(mac), "10.58.1.10"});
    EXPECT_EQ(taken.exitCode, 3);
    EXPECT_TRUE(taken.err.find("is already in use on the network") != std::string::npos)
        << taken.err;
}

}  // namespace
}  // namespace q58
