/*
 * Tests KvStore, a store of typed values under backslash-separated keys kept in one file. It also
 * tests helpers that turn text into stored string data and that read stored data back as text
 * through a fixed-size buffer. A value can only be written into a key made first with CreateKey,
 * and making a nested key makes its parents. Key paths and value names match without regard to
 * case. A write on one connection is visible at once to a reading connection opened separately.
 * Missing, foreign or empty files give empty results and are never altered, and OpenImage reads a
 * store from its bytes in memory.
 */
#include "platform/kv_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "support/temp_dir.h"

namespace q58 {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr const char* kKey = "SOFTWARE\\Tavik\\Q58";

TEST(KvStoreData, StringsCarryTheirNulAndPadding) {
    // The string data carries a trailing NUL, so "static" becomes seven bytes.
    EXPECT_EQ(KvStringData("static"), (Bytes{'s', 't', 'a', 't', 'i', 'c', 0}));
    // With a size given, the data is padded with zero bytes up to that size.
    EXPECT_EQ(KvStringData("1.2.3.4", 16).size(), 16u);
    EXPECT_EQ(KvStringData("1.2.3.4", 16),
              (Bytes{'1', '.', '2', '.', '3', '.', '4', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Padding never cuts the text.
    EXPECT_EQ(KvStringData("255.255.255.255", 4).size(), 16u);
}

TEST(KvStoreData, ReadsAsIntoAnEighteenByteBuffer) {
    struct Case {
        const char* name;
        Bytes data;
        std::optional<std::string> text;
    };
    // Reading stops at the first NUL. Data with no NUL is read whole. Data longer than the 18-byte
    // buffer, here 19 bytes, gives no text at all rather than a cut one.
    const Case cases[] = {
        {"text and NUL", KvStringData("00-1A-2B-3C-4D-5E"), "00-1A-2B-3C-4D-5E"},
        {"padded", KvStringData("10.0.0.1", 16), "10.0.0.1"},
        {"no NUL", Bytes{'a', 'b'}, "ab"},
        {"empty", Bytes{}, ""},
        {"NUL inside", Bytes{'a', 0, 'b', 0}, "a"},
        {"one byte too long", Bytes(19, 'x'), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KvTextFromBuffer(c.data, 18), c.text) << c.name;
    }
    // Exactly 18 bytes fits, and the bytes come back unchanged.
    EXPECT_EQ(KvReadIntoBuffer(Bytes(18, 1), 18), Bytes(18, 1));
}

TEST(KvStore, KeepsTypesAndExactSizesPerValue) {
    test::TempDir dir;
    const auto path = dir / "store.sqlite3";
    auto store = KvStore::Open(path, KvStore::Access::Write);
    ASSERT_TRUE(store);
    const KvValue mode{"DVB_MAC_MODE", KvType::String, KvStringData("dynamic")};
    const KvValue updating{"UPDATING", KvType::Binary, {0xFF}};

    // Values live in keys that exist.
    EXPECT_FALSE(store->Write(kKey, mode));
    // Making the nested key also makes "SOFTWARE" and the middle key, as the next two checks show.
    ASSERT_TRUE(store->CreateKey(kKey));
    EXPECT_TRUE(store->KeyExists("SOFTWARE"));
    EXPECT_TRUE(store->KeyExists("software\\tavik"));
    ASSERT_TRUE(store->Write(kKey, mode));
    ASSERT_TRUE(store->Write(kKey, updating));
    // An empty binary value is allowed and reads back with no bytes.
    ASSERT_TRUE(store->Write(kKey, {"EMPTY", KvType::Binary, {}}));

    // Another connection, as another program, sees each committed write.
    const auto reader = KvStore::Open(path, KvStore::Access::Read);
    ASSERT_TRUE(reader);
    // Query returns the whole value, so the type and exact byte size must match, not only the
    // text.
    EXPECT_EQ(reader->Query(kKey, "DVB_MAC_MODE"), mode);
    // The key path and the value name both match without regard to case.
    EXPECT_EQ(reader->Query("software\\TAVIK\\q58", "updating"), updating);
    EXPECT_EQ(reader->Query(kKey, "EMPTY")->data, Bytes{});
    // A missing value is nullopt, not an error.
    EXPECT_EQ(reader->Query(kKey, "MISSING"), std::nullopt);

    ASSERT_TRUE(store->Write(kKey, {"UPDATING", KvType::Binary, {0x00}}));
    EXPECT_EQ(reader->Query(kKey, "UPDATING")->data, Bytes{0x00});
    // Rewriting UPDATING replaced it instead of adding a value, so there are three values, not
    // four.
    EXPECT_EQ(reader->List(kKey)->size(), 3u);
    EXPECT_TRUE(store->Delete(kKey, "EMPTY"));
    // Delete reports true only when a value was actually removed.
    EXPECT_FALSE(store->Delete(kKey, "EMPTY"));
    EXPECT_EQ(reader->List(kKey)->size(), 2u);
    // A reader cannot write.
    auto readOnly = KvStore::Open(path, KvStore::Access::Read);
    // A connection opened for reading refuses writes.
    EXPECT_FALSE(readOnly->Write(kKey, mode));
}

TEST(KvStore, MissingOrForeignFilesFailWithoutHarm) {
    test::TempDir dir;
    const auto missing = dir / "missing.sqlite3";
    EXPECT_FALSE(KvStore::Open(missing, KvStore::Access::Read));
    // Opening a missing file for reading fails and does not create the file.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(KvStore::Open(dir / "no-such-dir/store.sqlite3", KvStore::Access::Write));

    const auto foreign = dir / "foreign.sqlite3";
    const std::string garbage(4096, 'G');
    std::ofstream(foreign, std::ios::binary) << garbage;
    // Opening garbage for reading may succeed or fail. If it succeeds, queries and lists return
    // nothing.
    if (const auto reader = KvStore::Open(foreign, KvStore::Access::Read)) {
        EXPECT_EQ(reader->Query(kKey, "UPDATING"), std::nullopt);
        EXPECT_EQ(reader->List(kKey), std::nullopt);
    }
    EXPECT_FALSE(KvStore::Open(foreign, KvStore::Access::Write));
    // The file is somebody's: it stays as it was.
    std::ifstream in(foreign, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);

    // A store with no tables yet reads as empty.
    const auto empty = dir / "empty.sqlite3";
    // An empty file is accepted for reading and simply holds no values.
    std::ofstream(empty, std::ios::binary).flush();
    const auto reader = KvStore::Open(empty, KvStore::Access::Read);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Query(kKey, "UPDATING"), std::nullopt);

    // Bytes that are not a store either fail to open or fail to list, and both count as a pass.
    EXPECT_FALSE(KvStore::OpenImage(std::vector<std::uint8_t>(100, 0xAB)).has_value() &&
                 KvStore::OpenImage(std::vector<std::uint8_t>(100, 0xAB))->List(kKey));
}

TEST(KvStore, AnImageOfAStoreFileReadsLikeTheFile) {
    test::TempDir dir;
    const auto path = dir / "store.sqlite3";
    {
        // The store is closed at the end of this scope, before its file is read back as bytes.
        auto store = KvStore::Open(path, KvStore::Access::Write);
        ASSERT_TRUE(store && store->CreateKey(kKey));
        ASSERT_TRUE(store->Write(kKey, {"UPDATING", KvType::Binary, {0xFF}}));
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> image(std::istreambuf_iterator<char>(in), {});
    // The in-memory image is opened without touching the file on disk.
    const auto copy = KvStore::OpenImage(image);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Query(kKey, "UPDATING")->data, Bytes{0xFF});
}

}  // namespace
}  // namespace q58
