/*
 * Drives PidTableChannel against an EchoPeer on loopback to check downloading and uploading the
 * PID table. A download sends the two-byte request and accepts only a reply of exactly
 * kPidTableImageSize bytes. That reply replaces channel.table, with words in host order and empty
 * entries normalised; every other reply leaves the table as it was. An upload sends the image of
 * channel.table and succeeds only when the peer echoes it byte for byte, after which only the
 * header reads differently, as 0x00 0x02. The parameterised suites run each failing reply through
 * one shared test body.
 */
#include "config/pid_table_channel.h"

#include <gtest/gtest.h>

#include <string>

#include "config/echo_peer.h"
#include "formats/command_messages.h"

namespace q58 {
namespace {

using namespace test;

// A reply as a receiver sends it: wire order, an arbitrary header.
Bytes WireTable() {
    // Every entry starts empty: bytes 6 and 7 of each 8-byte entry after the 2-byte header hold
    // 0x1F 0xFF.
    Bytes image(kPidTableImageSize, 0);
    image[0] = 0xAB;
    image[1] = 0xCD;
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        image[2 + 8 * i + 6] = 0x1F;
        image[2 + 8 * i + 7] = 0xFF;
    }
    // Entry 0: opaque bytes, a word, PID 100 with the MPE flag.
    const Bytes entry0 = {1, 2, 3, 4, 0x12, 0x34, 0x20, 0x64};
    std::copy(entry0.begin(), entry0.end(), image.begin() + 2);
    // Entry 1: empty with every high bit set; entry 2: empty with bit 15 only.
    image[2 + 8 + 6] = 0xFF;
    image[2 + 16 + 6] = 0x9F;
    // Entry 3: PID 0x0ABC with bits 14..15 carried through.
    image[2 + 24 + 6] = 0xCA;
    image[2 + 24 + 7] = 0xBC;
    return image;
}

// Holds values that no reply contains, so a test can tell whether download wrote to the table at
// all.
PidTable SentinelTable() {
    PidTable table;
    table.header = {0x11, 0x22};
    table.entries[5].pidWord = 0x2101;
    table.entries[5].word = 0x7777;
    return table;
}

TEST(PidTableChannelDownload, AcceptsAny130ByteReplyInHostOrderWithEmptyEntriesNormalised) {
    EchoPeer peer([](const Bytes&) -> std::optional<Bytes> { return WireTable(); });
    PidTableChannel channel;
    channel.host = kLoopback;
    channel.port = kPeerPort;
    channel.table = SentinelTable();

    ASSERT_TRUE(channel.download());

    // Exactly one request, the bytes 0x00 0x01, is sent. The reply is taken as it came, header
    // 0xAB 0xCD included, with no retry.
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0], (Bytes{0x00, 0x01}));
    const PidTable& table = channel.table;
    EXPECT_EQ(table.header, (std::array<std::uint8_t, 2>{0xAB, 0xCD}));
    EXPECT_EQ(table.entries[0].opaque, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(table.entries[0].word, 0x1234);
    EXPECT_EQ(table.entries[0].pidWord, 0x2064);
    EXPECT_EQ(table.entries[1].pidWord, kPidWordEmpty);
    EXPECT_EQ(table.entries[2].pidWord, kPidWordEmpty);
    EXPECT_EQ(table.entries[3].pidWord, 0xCABC);
    // Entries 4 onwards were untouched 0x1F 0xFF words in the reply and must equal a default
    // PidEntry, so the sentinel in entry 5 is gone.
    for (std::size_t i = 4; i < kPidEntryCount; ++i) {
        EXPECT_EQ(table.entries[i], PidEntry{}) << "entry " << i;
    }
}

// A named reply maker; the name becomes the test's suffix through the last argument of
// INSTANTIATE_TEST_SUITE_P.
struct DownloadFailure {
    const char* name;
    EchoPeer::Answer answer;
};

class PidTableChannelDownloadFailure : public ::testing::TestWithParam<DownloadFailure> {};

TEST_P(PidTableChannelDownloadFailure, LeavesTheTableUntouched) {
    EchoPeer peer(GetParam().answer);
    PidTableChannel channel;
    channel.host = kLoopback;
    channel.port = kPeerPort;
    channel.table = SentinelTable();

    EXPECT_FALSE(channel.download());
    // A failed download must not write any part of the reply into the table; the whole sentinel,
    // header included, has to survive.
    EXPECT_EQ(channel.table, SentinelTable());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PidTableChannelDownloadFailure,
    ::testing::Values(DownloadFailure{"OneByteShort",
                                      [](const Bytes&) -> std::optional<Bytes> {
                                          // 129 bytes, one short of the image size, so the size
                                          // check alone must reject it even though every entry is
                                          // well formed.
                                          const Bytes image = WireTable();
                                          return Bytes(image.begin(), image.end() - 1);
                                      }},
                      DownloadFailure{"OneByteLong",
                                      [](const Bytes&) -> std::optional<Bytes> {
                                          Bytes image = WireTable();
                                          image.push_back(0);
                                          return image;
                                      }},
                      DownloadFailure{"EchoOfTheRequest", Echo},
                      DownloadFailure{"NoReply", Silent}),
    [](const auto& info) { return std::string(info.param.name); });

// A header as from an earlier download, plus entries with and without the 0x2000 flag, all of
// which the upload must send unchanged apart from the header.
PidTable TableToUpload() {
    PidTable table;
    table.header = {0xAB, 0xCD};  // as last downloaded
    table.entries[0].pidWord = 0x2000 | 100;
    table.entries[3].pidWord = 0x2000 | 8190;
    table.entries[7].opaque = {9, 8, 7, 6};
    table.entries[7].word = 0xBEEF;
    table.entries[7].pidWord = 0x0ABC;
    return table;
}

TEST(PidTableChannelUpload, SendsTheUploadImageAndSucceedsOnItsExactEcho) {
    EchoPeer peer(Echo);
    PidTableChannel channel;
    channel.host = kLoopback;
    channel.port = kPeerPort;
    channel.table = TableToUpload();

    ASSERT_TRUE(channel.upload());

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Bytes& sent = requests[0];
    // The sent bytes must equal BuildPidTableImage of the same table, so the header 0xAB 0xCD goes
    // out as 0x00 0x02.
    const PidTableImage expected = BuildPidTableImage(TableToUpload());
    EXPECT_EQ(sent, Bytes(expected.begin(), expected.end()));
    EXPECT_EQ(sent[0], 0x00);
    EXPECT_EQ(sent[1], 0x02);
    // Only the header changes, and the entries stay in host order.
    PidTable expectedTable = TableToUpload();
    // After a confirmed upload, the stored header matches what was sent, 0x00 0x02.
    expectedTable.header = {0x00, 0x02};
    EXPECT_EQ(channel.table, expectedTable);
}

struct UploadFailure {
    const char* name;
    EchoPeer::Answer answer;
};

class PidTableChannelUploadFailure : public ::testing::TestWithParam<UploadFailure> {};

TEST_P(PidTableChannelUploadFailure, FailsAndLeavesTheEntriesUnchanged) {
    EchoPeer peer(GetParam().answer);
    PidTableChannel channel;
    channel.host = kLoopback;
    channel.port = kPeerPort;
    channel.table = TableToUpload();

    EXPECT_FALSE(channel.upload());
    // Only the entries are compared, so the header after a failed upload is left unchecked here.
    EXPECT_EQ(channel.table.entries, TableToUpload().entries);
}

// Flips the lowest bit of one byte; at() throws on an index past the end of the request instead of
// writing out of range.
std::optional<Bytes> WithByteChanged(const Bytes& request, std::size_t index) {
    Bytes b = request;
    b.at(index) ^= 0x01;
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Echoes, PidTableChannelUploadFailure,
    ::testing::Values(
        UploadFailure{"HeaderChanged", [](const Bytes& r) { return WithByteChanged(r, 1); }},
        UploadFailure{"LastByteChanged", [](const Bytes& r) { return WithByteChanged(r, 129); }},
        UploadFailure{
            "OneByteShort",
            [](const Bytes& r) -> std::optional<Bytes> { return Bytes(r.begin(), r.end() - 1); }},
        UploadFailure{"OneByteLong",
                      [](const Bytes& r) -> std::optional<Bytes> {
                          // 131 bytes: the exact echo plus one trailing zero must still fail, so
                          // the comparison covers length as well as content.
                          Bytes b = r;
                          b.push_back(0);
                          return b;
                      }},
        UploadFailure{"NoEcho", Silent}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace q58
