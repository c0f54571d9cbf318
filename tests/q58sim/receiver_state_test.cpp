/*
 * Checks that BuildStatusDatagram and StatusPacket agree. A state with every field set to an
 * unusual value is built into a datagram, and each accessor of the decoded packet must return the
 * field it came from. A second test pins down what a default state reports.
 */
#include "q58sim/receiver_state.h"

#include <gtest/gtest.h>

#include "formats/status_packet.h"

namespace q58::sim {
namespace {

// Every field differs from the defaults and has distinct high and low bytes, so a swapped or
// shifted field shows.
ReceiverState UnusualState() {
    ReceiverState state;
    state.mac = {0x02, 0x51, 0x58, 0xA1, 0xB2, 0xC3};
    state.network.statusDestIp = {10, 20, 30, 40};
    state.network.subnetMask = {255, 255, 252, 0};
    state.network.defaultGateway = {10, 20, 28, 1};
    state.network.destUdpPort = 0x1234;
    state.network.code = 7;
    state.network.options = 0x05;
    state.rf = {.symbolRate = 0xA1B2, .frequency = 0x5443, .flags = 0x06, .code = 8};
    state.codeRate = 4;
    state.pidTable.entries[3].pidWord = 0x2000 | 0x0ABC;
    state.pidTable.entries[15].pidWord = 0xE123;
    state.dvbMac = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    state.dspFirmware = 0x1A2B;
    state.ucFirmware = 0x3C4D;
    state.rfReport = 0x05;
    state.signalLevel = 0x7E;
    state.lockFlags = 0x05;
    state.berMantissa = 0x0A0B0C;
    state.berExponent = 9;
    state.uncorrectable = 200;
    state.counters = {0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C, 0x0D0E, 0xFFFF};
    state.reservedBytes = {1, 2, 3, 4, 5, 6, 7, 8};
    // The leading bytes are checked below at datagram[0] and datagram[31].
    state.leadingBytes.fill(0xEE);
    return state;
}

TEST(ReceiverStateTest, StatusDatagramDecodesToTheStateGiven) {
    const ReceiverState state = UnusualState();
    const StatusDatagram datagram = BuildStatusDatagram(state);
    const StatusPacket packet = StatusPacket::FromDatagram(datagram);

    EXPECT_EQ(packet.dspFirmware(), state.dspFirmware);
    EXPECT_EQ(packet.statusDestIp(), state.network.statusDestIp);
    EXPECT_EQ(packet.subnetMask(), state.network.subnetMask);
    EXPECT_EQ(packet.defaultGateway(), state.network.defaultGateway);
    EXPECT_EQ(packet.destUdpPort(), state.network.destUdpPort);
    EXPECT_EQ(packet.receiverMac(), state.mac);
    // ReceiverMacOf reads the MAC from the raw datagram, and it must agree with the decoded
    // packet.
    EXPECT_EQ(ReceiverMacOf(datagram), state.mac);
    EXPECT_EQ(packet.rfReportHigh(), state.rfReport);
    EXPECT_EQ(packet.ucFirmware(), state.ucFirmware);
    EXPECT_EQ(packet.symbolRate(), state.rf.symbolRate);
    EXPECT_EQ(packet.frequency(), state.rf.frequency);
    EXPECT_EQ(packet.lnbFlags(), state.rf.flags);
    EXPECT_EQ(packet.codeRate(), state.codeRate);
    EXPECT_EQ(packet.signalLevel(), state.signalLevel);
    EXPECT_EQ(packet.lockFlags(), state.lockFlags);
    EXPECT_EQ(packet.berMantissa(), state.berMantissa);
    EXPECT_EQ(packet.berExponent(), state.berExponent);
    EXPECT_EQ(packet.uncorrectable(), state.uncorrectable);
    EXPECT_EQ(packet.reservedBytes(), state.reservedBytes);
    // PacketCounter values index state.counters, so index i is cast to the enum.
    for (std::size_t i = 0; i < kPacketCounterCount; ++i) {
        EXPECT_EQ(packet.counter(static_cast<PacketCounter>(i)), state.counters[i]) << i;
    }
    EXPECT_EQ(packet.netFlags(), state.network.options);
    EXPECT_EQ(packet.netCode(), state.network.code);
    // Each of the kPidSlotCount slots carries the pid word of the matching table entry.
    for (std::size_t i = 0; i < kPidSlotCount; ++i) {
        EXPECT_EQ(packet.pidSlot(i), state.pidTable.entries[i].pidWord) << i;
    }
    EXPECT_EQ(packet.dvbMac(), state.dvbMac);
    EXPECT_EQ(datagram[0], 0xEE);
    EXPECT_EQ(datagram[31], 0xEE);
}

// A default state must look like a locked receiver: vendor MAC prefix, a valid RF report, signal
// and lock bits both set, net code 5 and symbol rate 27500. Its Viterbi BER must format as
// 2.50e-005, with a three-digit exponent, and slot 0 must be in use while slot 15 is empty.
TEST(ReceiverStateTest, DefaultsAreAPlausibleLockedReceiverWithTheVendorPrefix) {
    const ReceiverState state;
    const StatusPacket packet = StatusPacket::FromDatagram(BuildStatusDatagram(state));
    EXPECT_TRUE(HasVendorPrefix(packet.receiverMac()));
    EXPECT_EQ(packet.rfReportHigh(), kRfReportValid);
    EXPECT_EQ(packet.lockFlags() & (kLockSignal | kLockLocked), kLockSignal | kLockLocked);
    EXPECT_EQ(packet.netCode(), 5);
    EXPECT_EQ(packet.symbolRate(), 27500);
    EXPECT_EQ(FormatBer(packet.viterbiBer()), "2.50e-005");
    EXPECT_FALSE(IsEmptyPidSlot(packet.pidSlot(0)));
    EXPECT_TRUE(IsEmptyPidSlot(packet.pidSlot(15)));
}

}  // namespace
}  // namespace q58::sim
