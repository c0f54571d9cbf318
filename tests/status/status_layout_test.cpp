/*
 * Checks the status datagram layout in three ways. A field set with a distinct value in every
 * field is written, and its bytes are compared with offsets listed here by hand. A patterned
 * datagram must survive a read and a write in either byte order. A little-endian write must swap
 * the 16-bit words while leaving single bytes, byte arrays and the 24-bit mantissa where the
 * big-endian writer puts them.
 */
#include "formats/status_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace q58 {
namespace {

// Every field gets its own value, so a field written at a wrong offset, or with its bytes swapped,
// fails a byte comparison below.
StatusFields DistinctFields() {
    StatusFields fields;
    fields.leadingBytes.fill(0xEE);
    fields.dspFirmware = 0x0123;
    fields.statusDestIp = {10, 0, 0, 1};
    fields.subnetMask = {255, 255, 255, 0};
    fields.defaultGateway = {10, 0, 0, 254};
    fields.destUdpPort = 0x2329;
    fields.receiverMac = {0x02, 0x51, 0x58, 0xAA, 0xBB, 0xCC};
    fields.rfReportWord = 0x0499;
    fields.ucFirmware = 0x0456;
    fields.symbolRate = 0x6B6C;
    fields.frequency = 0x3039;
    fields.lnbFlags = 0x05;
    fields.codeRate = 4;
    fields.signalLevel = 0x80;
    fields.lockFlags = 0x03;
    fields.berMantissa = 0x123456;
    fields.berExponent = 9;
    fields.uncorrectable = 200;
    fields.spareByte = 0x71;
    fields.reservedBytes = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    fields.spareWord = {0x80, 0x81};
    for (std::size_t i = 0; i < kPacketCounterCount; ++i) {
        // Counter 0 is 0x0102, counter 1 is 0x1102 and counter 7 is 0x7102, which together fill
        // offsets 82 to 97.
        fields.counters[i] = static_cast<std::uint16_t>(0x1000 * i + 0x0102);
    }
    fields.netFlags = 0x04;
    fields.netCode = 5;
    for (std::size_t i = 0; i < kPidSlotCount; ++i) {
        // Slot 1 is 0x2000 | 300 = 0x212C at offset 102, and slot 15 is 0x2000 | 4500 = 0x3194 at
        // offset 130.
        fields.pidSlots[i] = static_cast<std::uint16_t>(0x2000 | (i * 300));
    }
    fields.dvbMac = {0x01, 0x00, 0x5E, 0x01, 0x02, 0x03};
    return fields;
}

// Where the receiver puts each field, written out by hand so the layout is checked against an
// independent description.
TEST(StatusLayout, WriterPutsEachFieldAtItsWireOffset) {
    const StatusDatagram wire = WriteStatusDatagram(DistinctFields());
    struct Case {
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {0, {0xEE}},
        {31, {0xEE}},
        {32, {0x01, 0x23}},
        {34, {10, 0, 0, 1, 255, 255, 255, 0, 10, 0, 0, 254}},
        {46, {0x23, 0x29}},
        {48, {0x02, 0x51, 0x58, 0xAA, 0xBB, 0xCC}},
        {54, {0x04, 0x99, 0x04, 0x56, 0x6B, 0x6C, 0x30, 0x39}},
        {62, {0x05, 4, 0x80, 0x03, 0x12, 0x34, 0x56, 9, 200, 0x71}},
        {72, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0x80, 0x81}},
        {82, {0x01, 0x02, 0x11, 0x02}},
        {96, {0x71, 0x02, 0x04, 5, 0x20, 0x00, 0x21, 0x2C}},
        {130, {0x31, 0x94, 0x01, 0x00, 0x5E, 0x01, 0x02, 0x03}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            EXPECT_EQ(wire[c.offset + i], c.bytes[i]) << "offset " << c.offset + i;
        }
    }
}

TEST(StatusLayout, EveryByteSurvivesAReadAndAWriteInBothOrders) {
    // The value i * 7 + 1 wraps modulo 256, so neighbouring offsets almost never share a byte, and
    // the reserved and spare bytes are covered as well.
    StatusDatagram pattern{};
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    for (const ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
        StatusDatagram written{};
        // Reading and then writing in the same order must restore every byte, including those no
        // field interprets.
        WriteStatusFields(written, ReadStatusFields(pattern, order), order);
        EXPECT_EQ(written, pattern);
    }
    // Reading the plain writer's output as big-endian must give the fields back, so
    // WriteStatusDatagram and ByteOrder::Big agree.
    EXPECT_EQ(ReadStatusFields(WriteStatusDatagram(DistinctFields()), ByteOrder::Big),
              DistinctFields());
}

TEST(StatusLayout, LittleEndianSwapsOnlyTheWords) {
    const StatusFields fields = DistinctFields();
    StatusDatagram little{};
    WriteStatusFields(little, fields, ByteOrder::Little);
    const StatusDatagram big = WriteStatusDatagram(fields);
    // The firmware word at 32 and 33 swaps its two bytes.
    EXPECT_EQ(little[32], big[33]);
    EXPECT_EQ(little[54], 0x99);  // the report flag moves to the word's second byte
    EXPECT_EQ(little[55], 0x04);
    EXPECT_EQ(little[66], big[66]);  // the 24-bit mantissa is never swapped
    // The spare word is a two-byte array, so neither of its bytes is swapped.
    EXPECT_EQ(little[80], big[80]);
    // The last PID slot, 0x3194, is swapped as well, so its high byte moves to 131.
    EXPECT_EQ(little[131], big[130]);
}

}  // namespace
}  // namespace q58
