#pragma once

// The host-wide typed key-value store that stands in for a registry: values of two types under
// backslash-separated key paths, kept in one SQLite file that every user of the host shares and
// that another program reads while the console writes. Each write is its own committed
// transaction, so a reader between two writes sees the first and not the second; readers wait
// out a writer's commit for at most the busy time-out. Key paths and value names are compared
// without regard to case, as a registry compares them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace q58 {

enum class KvType { String, Binary };

struct KvValue {
    std::string name;
    KvType type = KvType::Binary;
    std::vector<std::uint8_t> data;

    friend bool operator==(const KvValue&, const KvValue&) = default;
};

// The machine-wide store, unless the environment variable names another file.
inline constexpr const char* kKvStoreDefaultPath = "/var/lib/q58-console/registry.sqlite3";
inline constexpr const char* kKvStorePathVariable = "Q58_STORE_PATH";
std::filesystem::path KvStorePath();

// A reader waits this long for a writer's commit before its read fails.
inline constexpr int kKvBusyTimeoutMs = 1000;

const char* KvTypeName(KvType type);  // "string", "binary"
std::optional<KvType> ParseKvType(std::string_view name);

// The data of a string value: the text, its NUL, and NULs up to size (when size is larger).
std::vector<std::uint8_t> KvStringData(std::string_view text, std::size_t size = 0);
// What a reader with a buffer of bufferSize bytes gets from a value's data: nothing when the data
// does not fit; for text, everything before the first NUL.
std::optional<std::vector<std::uint8_t>> KvReadIntoBuffer(std::span<const std::uint8_t> data,
                                                          std::size_t bufferSize);
std::optional<std::string> KvTextFromBuffer(std::span<const std::uint8_t> data,
                                            std::size_t bufferSize);

class KvStore {
public:
    enum class Access { Read, Write };

    // Read never creates the file; Write creates it and its tables when missing. Nothing when
    // the file cannot be opened as asked; a file that is not a store opens, and every operation
    // on it fails.
    static std::optional<KvStore> Open(const std::filesystem::path& path, Access access);
    // A private in-memory copy of a store file's bytes, for looking into untrusted images.
    static std::optional<KvStore> OpenImage(std::span<const std::uint8_t> image);

    KvStore(KvStore&&) noexcept = default;
    KvStore& operator=(KvStore&&) noexcept = default;
    ~KvStore();

    // For a reader that polls: a read that meets a writer's commit is retried at once, for at
    // most about kKvBusyTimeoutMs, instead of sleeping past the writes that follow it.
    void RetryBusyAtOnce();

    bool KeyExists(std::string_view keyPath) const;
    // The key, and every key above it.
    bool CreateKey(std::string_view keyPath);

    // The value as stored, whatever its size.
    std::optional<KvValue> Query(std::string_view keyPath, std::string_view name) const;
    // Fails when the key does not exist.
    bool Write(std::string_view keyPath, const KvValue& value);
    bool Delete(std::string_view keyPath, std::string_view name);
    // The key's values by name; nothing when the store cannot be read.
    std::optional<std::vector<KvValue>> List(std::string_view keyPath) const;

private:
    struct Close {
        void operator()(sqlite3* db) const;
    };
    explicit KvStore(sqlite3* db) : db_(db) {}

    std::unique_ptr<sqlite3, Close> db_;
};

}  // namespace q58
