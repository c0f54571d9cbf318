/*
 * Checks the 158-byte settings record, with the network, RF and PID blocks at fixed offsets in
 * little-endian order. Parsing needs the full length but ignores extra bytes, and the settings
 * file is read and written whole. AppliedSettings is covered too: each of its Apply calls rewrites
 * one block and sets one flag. SampleRecord gives every field a distinct value, so a shifted or
 * swapped field shows up in the byte slices. SettingsFileTest gives each test an empty temporary
 * folder and a raw writer for truncated or padded files.
 */
#include "formats/settings_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "formats/atomic_file.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Entry i gets tag i + 1 in opaque bytes 0 and 3, the word 0x0100 times the tag and the PID word
// 0x2000 | tag * 10. For the last entry, tag 16, that is word 0x1000 and PID word 0x20A0.
SettingsRecord SampleRecord() {
    SettingsRecord record;
    record.network.statusDestIp = {192, 168, 1, 57};
    record.network.subnetMask = {255, 255, 255, 0};
    record.network.defaultGateway = {192, 168, 1, 1};
    record.network.destUdpPort = 9001;
    record.network.receiverIp = {192, 168, 1, 20};
    record.network.statusDestPort = 8309;
    record.network.code = 5;
    record.network.options = 4;
    record.rf.symbolRate = 27500;
    record.rf.frequency = 12345;
    record.rf.flags = 0x03;
    record.pidTable.header = {0xAB, 0xCD};
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        const auto tag = static_cast<std::uint8_t>(i + 1);
        record.pidTable.entries[i] = PidEntry{{tag, 0, 0, tag},
                                              static_cast<std::uint16_t>(0x0100 * tag),
                                              static_cast<std::uint16_t>(0x2000 | (tag * 10))};
    }
    return record;
}

template <std::size_t N>
Bytes ToVector(const std::array<std::uint8_t, N>& array) {
    return Bytes(array.begin(), array.end());
}

Bytes Serialized(const SettingsRecord& record) {
    return ToVector(SerializeSettingsRecord(record));
}

// Returns the bytes from index from up to, but not including, index to.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + from, bytes.begin() + to);
}

TEST(SettingsRecordLayout, BlocksAtTheirOffsetsLittleEndian) {
    const Bytes bytes = Serialized(SampleRecord());
    // 22 network bytes, 6 RF bytes, a 2-byte PID header and 16 entries of 8 bytes: 22 + 6 + 2 +
    // 128 = 158.
    ASSERT_EQ(bytes.size(), 158u);
    // Same field order as the network command, but the ports are little-endian: 9001 is 0x29 0x23
    // and 8309 is 0x75 0x20, followed by code 5 and options 4.
    EXPECT_EQ(Slice(bytes, 0, 22),
              (Bytes{192, 168,  1,    57,  255, 255, 255, 0,    192,  168, 1,
                     1,   0x29, 0x23, 192, 168, 1,   20,  0x75, 0x20, 5,   4}));
    // 27500 is 0x6B6C and 12345 is 0x3039, each stored low byte first, followed by the flags and
    // the trailing 8.
    EXPECT_EQ(Slice(bytes, 22, 28), (Bytes{0x6C, 0x6B, 0x39, 0x30, 0x03, 0x08}));
    EXPECT_EQ(Slice(bytes, 28, 30), (Bytes{0xAB, 0xCD}));
    // First entry, tag 1: word 0x0100 as 0x00 0x01, and PID word 0x200A as 10 then 0x20. The last
    // entry, at offset 150, has word 0x1000 and PID word 0x20A0.
    EXPECT_EQ(Slice(bytes, 30, 38), (Bytes{1, 0, 0, 1, 0x00, 0x01, 10, 0x20}));
    EXPECT_EQ(Slice(bytes, 150, 158), (Bytes{16, 0, 0, 16, 0x00, 0x10, 160, 0x20}));
}

TEST(SettingsRecordLayout, DestinationUdpPortIsLittleEndianInTheRecordAndBigOnTheWire) {
    SettingsRecord record;
    record.network.destUdpPort = 9001;
    const Bytes bytes = Serialized(record);
    // The port sits at offset 12 in both layouts, with its two bytes swapped between them.
    EXPECT_EQ(bytes[12], 0x29);
    EXPECT_EQ(bytes[13], 0x23);
    const auto command = BuildNetworkSettingsCommand(record.network);
    EXPECT_EQ(command[12], 0x23);
    EXPECT_EQ(command[13], 0x29);
}

TEST(SettingsRecordLayout, ParseRoundTripsAndIgnoresTrailingBytes) {
    const SettingsRecord record = SampleRecord();
    Bytes bytes = Serialized(record);
    EXPECT_EQ(ParseSettingsRecord(bytes), record);
    // A 400-byte buffer padded with 0xEE still parses to the same record, while 157 bytes, one
    // short, gives nullopt.
    bytes.resize(400, 0xEE);
    EXPECT_EQ(ParseSettingsRecord(bytes), record);
    bytes.resize(157);
    EXPECT_EQ(ParseSettingsRecord(bytes), std::nullopt);
}

TEST(SettingsRecordLayout, StoredPidWordsAreNotNormalised) {
    SettingsRecord record;
    // From a wire reply, 0xFFFF would become 0x1FFF, but the stored record keeps every PID word as
    // written.
    record.pidTable.entries[0].pidWord = 0xFFFF;
    const auto parsed = ParseSettingsRecord(Serialized(record));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->pidTable.entries[0].pidWord, 0xFFFF);
}

class SettingsFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // The default settings file name inside the test's own temporary folder.
    std::filesystem::path path = dir / kDefaultSettingsFileName;

    void WriteRaw(const Bytes& bytes) {
        // Truncates first, so each call leaves exactly these bytes in the file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(SettingsFileTest, WrittenFileReadsBack) {
    ASSERT_TRUE(WriteSettingsFile(SampleRecord(), path));
    EXPECT_EQ(std::filesystem::file_size(path), 158u);
    EXPECT_EQ(ReadSettingsFile(path), SampleRecord());
}

TEST_F(SettingsFileTest, MissingOrShortFileIsNotUsed) {
    EXPECT_EQ(ReadSettingsFile(path), std::nullopt);
    const Bytes full = Serialized(SampleRecord());
    // Lengths at the block boundaries 22 and 28, one just short of the first, and one short of the
    // full record all count as unusable.
    for (const std::size_t size : {0u, 21u, 22u, 28u, 157u}) {
        WriteRaw(Slice(full, 0, size));
        EXPECT_EQ(ReadSettingsFile(path), std::nullopt) << size;
    }
    Bytes longer = full;
    longer.resize(300, 0x11);
    WriteRaw(longer);
    // Bytes after the first 158 are ignored, as in ParseSettingsRecord.
    EXPECT_EQ(ReadSettingsFile(path), SampleRecord());
}

TEST_F(SettingsFileTest, WriteReplacesContentAndLeavesNoTemporaryFiles) {
    // A 1000-byte file is overwritten by two shorter writes. Reading up to 4096 bytes shows the
    // file ends at the record's 158 bytes, with nothing of the old content left.
    WriteRaw(Bytes(1000, 0xCC));
    ASSERT_TRUE(WriteSettingsFile(SettingsRecord{}, path));
    ASSERT_TRUE(WriteSettingsFile(SampleRecord(), path));
    EXPECT_EQ(ReadFilePrefix(path, 4096), Serialized(SampleRecord()));
    std::vector<std::filesystem::path> names;
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(item.path().filename());
    }
    // The folder must hold only the settings file, so no temporary file from the write may remain
    // after success.
    EXPECT_EQ(names, std::vector<std::filesystem::path>{kDefaultSettingsFileName});
}

TEST(AppliedSettingsBlocks, NetworkRewritesOnlyItsBlockWithTheIgmpBitKept) {
    // Options 5 and 0xFF both contain the bit of value 4 and 1 does not, so the stored options
    // byte must come out as 4, 0 and 4.
    for (const std::uint8_t options : {std::uint8_t{5}, std::uint8_t{1}, std::uint8_t{0xFF}}) {
        AppliedSettings applied;
        applied.record = SampleRecord();
        const Bytes before = Serialized(applied.record);

        NetworkSettings sent;
        sent.statusDestIp = {10, 0, 0, 1};
        sent.subnetMask = {255, 0, 0, 0};
        sent.defaultGateway = {10, 0, 0, 254};
        sent.destUdpPort = 1234;
        sent.receiverIp = {10, 0, 0, 20};
        sent.statusDestPort = 18037;
        sent.options = options;
        applied.ApplyNetwork(sent);

        const Bytes after = Serialized(applied.record);
        NetworkSettings stored = sent;
        // The stored block equals the sent one with options masked to kOptionIgmpFilter; the next
        // check pins that mask to the value 4.
        stored.options = options & kOptionIgmpFilter;
        EXPECT_EQ(Slice(after, 0, 22), ToVector(SerializeNetworkBlock(stored)));
        EXPECT_EQ(after[21], options & 4) << int{options};
        // Everything past the network block, RF and PID alike, must stay byte for byte.
        EXPECT_EQ(Slice(after, 22, 158), Slice(before, 22, 158));
        EXPECT_TRUE(applied.networkApplied);
        EXPECT_FALSE(applied.rfApplied || applied.pidApplied || applied.defaultLoaded);
    }
}

TEST(AppliedSettingsBlocks, RfRewritesOnlyItsBlock) {
    AppliedSettings applied;
    applied.record = SampleRecord();
    const Bytes before = Serialized(applied.record);
    applied.ApplyRf(RfSettings{45000, 21500, 0x04, 8});
    const Bytes after = Serialized(applied.record);
    // 45000 is 0xAFC8 and 21500 is 0x53FC, each stored low byte first, followed by the given flags
    // and last byte.
    EXPECT_EQ(Slice(after, 22, 28), (Bytes{0xC8, 0xAF, 0xFC, 0x53, 0x04, 0x08}));
    EXPECT_EQ(Slice(after, 0, 22), Slice(before, 0, 22));
    EXPECT_EQ(Slice(after, 28, 158), Slice(before, 28, 158));
    EXPECT_TRUE(applied.rfApplied);
    EXPECT_FALSE(applied.networkApplied || applied.pidApplied || applied.defaultLoaded);
}

TEST(AppliedSettingsBlocks, PidEntriesLeaveTheHeader) {
    AppliedSettings applied;
    applied.record = SampleRecord();
    const Bytes before = Serialized(applied.record);
    // Value-initialised entries take the default PidEntry values; only entry 2 is set.
    std::array<PidEntry, kPidEntryCount> entries{};
    entries[2] = PidEntry{{}, 0, 0x2000 | 300};
    applied.ApplyPidEntries(entries);

    const Bytes after = Serialized(applied.record);
    // The first 30 bytes, covering network, RF and the PID header, stay as before; only the entry
    // bytes change.
    EXPECT_EQ(Slice(after, 0, 30), Slice(before, 0, 30));
    EXPECT_EQ(applied.record.pidTable.entries, entries);
    // Entry 2 starts at 30 + 2 * 8 = 46, and 0x2000 | 300 is 0x212C, stored as 0x2C 0x21.
    EXPECT_EQ(Slice(after, 46, 54), (Bytes{0, 0, 0, 0, 0, 0, 0x2C, 0x21}));
    EXPECT_TRUE(applied.pidApplied);
    EXPECT_FALSE(applied.networkApplied || applied.rfApplied || applied.defaultLoaded);
}

TEST(AppliedSettingsBlocks, RestoreReplacesTheRecordAndKeepsTheFlags) {
    AppliedSettings applied;
    applied.ApplyRf(RfSettings{1000, 9500, 0, 8});
    // Restore swaps in the whole record but keeps the rfApplied flag set by the earlier ApplyRf,
    // and sets no other flag.
    applied.Restore(SampleRecord());
    EXPECT_EQ(applied.record, SampleRecord());
    EXPECT_TRUE(applied.rfApplied);
    EXPECT_FALSE(applied.networkApplied || applied.pidApplied || applied.defaultLoaded);
}

}  // namespace
}  // namespace q58
