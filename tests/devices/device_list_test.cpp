/*
 * Checks the fixed binary layout of device entries and of the device list file, the in-memory list
 * operations, and reading and writing that file on disk. Each entry is fourteen bytes: a type
 * byte, four address bytes, six MAC bytes, a reserved byte and a little-endian status port. The
 * file puts a four-byte selected index and a four-byte count before 32 entry slots, 456 bytes in
 * all. Many tests fill slots past count to show that lookups and removals ignore them while
 * serialization carries them unchanged. The file tests give each test its own temporary directory
 * through the fixture.
 */
#include "formats/device_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "formats/atomic_file.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Serializes as C0 A8 01 14 in the entry's address bytes, which the layout test expects.
const Ipv4Address kIp{192, 168, 1, 20};
const MacAddress kMac{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};

// Writes bytes straight to disk without going through WriteDeviceListFile, so tests can plant
// short, long or malformed files; trunc makes each call replace any earlier content.
void WriteRaw(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Reads at most 4096 bytes, more than any file these tests make; a failed read gives an empty
// vector instead of an error.
Bytes FileBytes(const std::filesystem::path& path) {
    return ReadFilePrefix(path, 4096).value_or(Bytes{});
}

// Every field depends on tag, so entries from different tags can be told apart by comparing whole
// entries. The reserved byte is 0x50 + tag and never zero, so tests can see whether it survives
// clearing. The port cycles through the default status ports by tag modulo their count.
DeviceEntry MakeEntry(std::uint8_t tag) {
    return DeviceEntry{kDetectedDeviceType,
                       {10, 0, 0, tag},
                       {0x02, 0x51, 0x58, 0x00, 0x00, tag},
                       static_cast<std::uint8_t>(0x50 + tag),
                       kDefaultStatusPorts[tag % kDefaultStatusPortCount]};
}

TEST(DeviceEntryLayout, StoresFieldsAtTheirOffsets) {
    DeviceList list;
    ASSERT_TRUE(list.Append(kIp, kMac, 8309));
    const auto bytes = SerializeDeviceEntry(list.entries[0]);
    // Type 0x03, address C0 A8 01 14, MAC 0A to 0F, reserved 0x00 as Append leaves it, then 8309 =
    // 0x2075 stored low byte first as 75 20.
    const std::array<std::uint8_t, kDeviceEntrySize> expected = {
        0x03, 0xC0, 0xA8, 0x01, 0x14, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x00, 0x75, 0x20};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(ParseDeviceEntry(bytes), list.entries[0]);
}

TEST(DeviceEntryLayout, ReservedByteIsCarried) {
    DeviceEntry entry = MakeEntry(1);
    entry.reserved = 0xA5;
    const auto bytes = SerializeDeviceEntry(entry);
    // Offset 11 is the reserved byte; it must survive serializing and parsing even though Append
    // never sets it.
    EXPECT_EQ(bytes[11], 0xA5);
    EXPECT_EQ(ParseDeviceEntry(bytes).reserved, 0xA5);
}

TEST(DeviceListOps, AppendRefusesTheThirtyThirdEntry) {
    DeviceList list;
    for (std::size_t i = 0; i < kMaxDevices; ++i) {
        ASSERT_TRUE(list.Append({10, 0, 0, static_cast<std::uint8_t>(i)}, kMac, 6516)) << i;
    }
    // The copy is taken before the refused append, so the comparison proves the failing call
    // changed nothing, not even the slots.
    const DeviceList full = list;
    EXPECT_FALSE(list.Append(kIp, kMac, 8309));
    EXPECT_EQ(list, full);
    EXPECT_EQ(list.count, kMaxDevices);
    EXPECT_EQ(list.valid().size(), kMaxDevices);
}

TEST(DeviceListOps, RemoveMovesLaterEntriesDownAndKeepsTheClearedSlotsReservedByte) {
    DeviceList list;
    // Setting count and slots directly bypasses Append, so the entries carry nonzero reserved
    // bytes.
    list.count = 3;
    for (std::uint8_t i = 0; i < 3; ++i) {
        list.entries[i] = MakeEntry(i);
    }
    list.Remove(1);

    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(list.entries[0], MakeEntry(0));
    EXPECT_EQ(list.entries[1], MakeEntry(2));
    // Removing index 1 of 3 shifts entry 2 down to slot 1; slot 2 is then zeroed except byte 11,
    // which keeps entry 2's reserved value 0x52.
    std::array<std::uint8_t, kDeviceEntrySize> cleared{};
    cleared[11] = MakeEntry(2).reserved;
    EXPECT_EQ(SerializeDeviceEntry(list.entries[2]), cleared);
}

TEST(DeviceListOps, RemoveOfTheLastEntryOnlyClearsIt) {
    DeviceList list;
    list.count = 2;
    list.entries[0] = MakeEntry(0);
    list.entries[1] = MakeEntry(1);
    list.Remove(1);
    EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(list.entries[0], MakeEntry(0));
    // Removing the last valid entry shifts nothing; its slot is zeroed apart from the reserved
    // byte.
    EXPECT_EQ(list.entries[1], (DeviceEntry{0, {}, {}, MakeEntry(1).reserved, 0}));
}

TEST(DeviceListOps, RemoveOutsideTheValidEntriesIsIgnored) {
    DeviceList list;
    list.count = 2;
    list.entries[0] = MakeEntry(0);
    list.entries[1] = MakeEntry(1);
    list.entries[2] = MakeEntry(2);  // stale slot beyond count
    const DeviceList before = list;
    // Index 2 equals count, so it lies outside the valid entries even though its slot holds data;
    // neither call changes the list.
    list.Remove(2);
    list.Remove(kMaxDevices + 5);
    EXPECT_EQ(list, before);

    DeviceList empty;
    empty.Remove(0);
    EXPECT_EQ(empty, DeviceList{});
}

TEST(DeviceListOps, LookupsSeeOnlyValidEntries) {
    DeviceList list;
    list.count = 2;
    list.entries[0] = MakeEntry(0);
    list.entries[1] = MakeEntry(1);
    list.entries[2] = MakeEntry(2);  // stale slot beyond count

    // Both lookups search only the first count slots, so the stale slot 2 is never found.
    EXPECT_EQ(list.FindByMac(MakeEntry(1).macAddress), std::optional<std::size_t>(1));
    EXPECT_EQ(list.FindByMac(MakeEntry(2).macAddress), std::nullopt);
    EXPECT_TRUE(list.IsAddressListed(MakeEntry(0).ipAddress));
    EXPECT_FALSE(list.IsAddressListed(MakeEntry(2).ipAddress));
}

TEST(DeviceListOps, StatusPortTexts) {
    // List text is the decimal port followed by its hex value in parentheses; choice text is hex
    // only, with a 0x prefix and uppercase digits, as 65535 gives 0xFFFF.
    EXPECT_EQ(FormatStatusPortForList(8309), "8309 (0x2075)");
    EXPECT_EQ(FormatStatusPortForChoice(8309), "0x2075");
    EXPECT_EQ(FormatStatusPortForList(6516), "6516 (0x1974)");
    EXPECT_EQ(FormatStatusPortForChoice(65535), "0xFFFF");
}

TEST(DeviceListFileLayout, EmptyListIsFourHundredFiftySixBytes) {
    const auto bytes = SerializeDeviceListFile(DeviceListFile{});
    EXPECT_EQ(bytes.size(), 456u);
    // A default file has selected index 0, count 0 and zeroed slots, so every byte is zero.
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(DeviceListFileLayout, HeaderAndSlotsAtTheirOffsets) {
    DeviceListFile file;
    file.selectedIndex = 0x01020304;
    ASSERT_TRUE(file.devices.Append(kIp, kMac, 8309));
    file.devices.entries[31] = MakeEntry(31);  // slots beyond count travel as they are
    const auto bytes = SerializeDeviceListFile(file);

    // selectedIndex 0x01020304 comes out little-endian as 04 03 02 01, then count 1 as 01 00 00
    // 00.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{4, 3, 2, 1, 1, 0, 0, 0}));
    EXPECT_EQ(bytes[8], 0x03);
    EXPECT_EQ(bytes[8 + 12], 0x75);
    EXPECT_EQ(bytes[8 + 13], 0x20);
    const auto last = SerializeDeviceEntry(MakeEntry(31));
    // Slot 31 spans offsets 8 + 31 * 14 = 442 to 456, the end of the file, and is written even
    // though count is 1.
    EXPECT_TRUE(std::equal(last.begin(), last.end(), bytes.begin() + 8 + 31 * 14));

    EXPECT_EQ(ParseDeviceListFile(bytes), file);
}

TEST(DeviceListFileLayout, LengthAndCountDecideWhetherTheFileIsUsed) {
    DeviceListFile file;
    file.selectedIndex = 1;
    ASSERT_TRUE(file.devices.Append(kIp, kMac, 8309));
    const auto image = SerializeDeviceListFile(file);

    struct Case {
        std::size_t size;
        std::uint32_t count;
        bool used;
    };
    // Files shorter than 456 bytes are rejected and longer ones accepted with the tail ignored. A
    // count above 32 (33 or 0xFFFFFFFF) rejects even a long file, while 32 is accepted.
    const Case cases[] = {
        {0, 1, false},  {4, 1, false},   {455, 1, false},  {456, 1, true},
        {500, 1, true}, {456, 32, true}, {456, 33, false}, {500, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        Bytes bytes(image.begin(), image.end());
        // The count is patched little-endian at offset 4 before resizing; resize then either
        // truncates the image or pads it with 0xEE.
        bytes[4] = static_cast<std::uint8_t>(c.count);
        bytes[5] = static_cast<std::uint8_t>(c.count >> 8);
        bytes[6] = static_cast<std::uint8_t>(c.count >> 16);
        bytes[7] = static_cast<std::uint8_t>(c.count >> 24);
        bytes.resize(c.size, 0xEE);
        const auto parsed = ParseDeviceListFile(bytes);
        EXPECT_EQ(parsed.has_value(), c.used) << c.size << " bytes, count " << c.count;
        // Only the count-1 cases leave the header as written, so only they can equal file.
        if (parsed && c.count == 1) {
            EXPECT_EQ(*parsed, file) << c.size << " bytes";
        }
    }
}

TEST(DeviceListFileLayout, EveryByteOfAUsableFileIsWrittenBackAsRead) {
    Bytes bytes(kDeviceListFileSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // 7 shares no factor with 256, so the pattern gives each of the first 256 offsets a
        // different value and a moved or dropped byte would show.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    // Only the count has to be 32 or less for parsing to succeed. Every other byte, including
    // slots and reserved bytes, is arbitrary and must come back exactly.
    bytes[4] = 32;  // a count the table can hold
    bytes[5] = bytes[6] = bytes[7] = 0;
    const auto parsed = ParseDeviceListFile(bytes);
    ASSERT_TRUE(parsed.has_value());
    const auto written = SerializeDeviceListFile(*parsed);
    EXPECT_EQ(Bytes(written.begin(), written.end()), bytes);
}

TEST(DeviceListFileLayout, SelectedIndexBeyondTheEntriesIsLeftToTheCaller) {
    DeviceListFile file;
    // A selected index of 7 with one entry parses back unchanged; the parser does not check it
    // against count.
    file.selectedIndex = 7;
    ASSERT_TRUE(file.devices.Append(kIp, kMac, 8309));
    EXPECT_EQ(ParseDeviceListFile(SerializeDeviceListFile(file)), file);
}

class DeviceListFileTest : public ::testing::Test {
protected:
    // Each test gets a fresh directory, and path names the device list file inside it.
    test::TempDir dir;
    std::filesystem::path path = dir / kDeviceListFileName;
};

TEST_F(DeviceListFileTest, MissingFileReadsAsAbsent) {
    EXPECT_EQ(ReadDeviceListFile(path), std::nullopt);
}

TEST_F(DeviceListFileTest, WrittenFileReadsBackWhole) {
    DeviceListFile file;
    file.selectedIndex = 2;
    for (std::uint8_t i = 0; i < 3; ++i) {
        file.devices.entries[i] = MakeEntry(i);
    }
    file.devices.count = 3;
    // Slot 10 lies beyond count 3 and checks that the disk round trip also keeps stale slots.
    file.devices.entries[10] = MakeEntry(10);
    ASSERT_TRUE(WriteDeviceListFile(file, path));
    EXPECT_EQ(std::filesystem::file_size(path), 456u);
    EXPECT_EQ(ReadDeviceListFile(path), file);
}

TEST_F(DeviceListFileTest, ShortAndOversizedFiles) {
    DeviceListFile file;
    ASSERT_TRUE(file.devices.Append(kIp, kMac, 8309));
    const auto image = SerializeDeviceListFile(file);

    // 455 bytes is one byte short of a usable file.
    WriteRaw(path, Bytes(image.begin(), image.begin() + 455));
    EXPECT_EQ(ReadDeviceListFile(path), std::nullopt);

    Bytes longer(image.begin(), image.end());
    longer.resize(500, 0xEE);
    WriteRaw(path, longer);
    EXPECT_EQ(ReadDeviceListFile(path), file);

    Bytes badCount(image.begin(), image.end());
    // A count of 33 is one more than the slots can hold.
    badCount[4] = 33;
    WriteRaw(path, badCount);
    EXPECT_EQ(ReadDeviceListFile(path), std::nullopt);
}

TEST_F(DeviceListFileTest, WriteReplacesContentAndLeavesNoTemporaryFiles) {
    // A larger file already in place must be replaced whole: the final bytes equal the 456-byte
    // image with no leftover tail.
    WriteRaw(path, Bytes(1000, 0xCC));
    DeviceListFile first;
    ASSERT_TRUE(first.devices.Append(kIp, kMac, 8309));
    ASSERT_TRUE(WriteDeviceListFile(first, path));
    DeviceListFile second;
    second.selectedIndex = 0;
    ASSERT_TRUE(WriteDeviceListFile(second, path));

    const auto expected = SerializeDeviceListFile(second);
    EXPECT_EQ(FileBytes(path), Bytes(expected.begin(), expected.end()));
    std::vector<std::filesystem::path> names;
    // Only the target file remains in the directory, so the write leaves no temporary file beside
    // it.
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(item.path().filename());
    }
    EXPECT_EQ(names, std::vector<std::filesystem::path>{kDeviceListFileName});
}

TEST_F(DeviceListFileTest, WriteIntoAMissingDirectoryFails) {
    // The parent directory does not exist, so the write reports failure.
    EXPECT_FALSE(WriteDeviceListFile(DeviceListFile{}, dir / "no-such-dir" / "DeviceList.cfg"));
}

}  // namespace
}  // namespace q58
