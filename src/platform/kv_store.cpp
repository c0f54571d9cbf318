/*
 * Wraps one SQLite connection as a case-insensitive key-value store: the keys table holds key
 * paths, and kv_values holds typed blobs under a key path and a name. Each operation prepares a
 * fresh Statement, binds its arguments, steps it once or until done, and finalises it on return;
 * with no explicit transaction, each write commits on its own. Open and OpenImage both configure
 * the connection before use, and only Open with Write access creates the tables. The free helpers
 * shape string data and model a reader's fixed buffer, apart from the database.
 */
#include "platform/kv_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace q58 {

namespace {

// COLLATE NOCASE on both tables makes "Soft\\A" and "soft\\a" one key. The CHECK limits type to
// the two names ParseKvType accepts, and data NOT NULL refuses a NULL blob.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys (path TEXT PRIMARY KEY COLLATE NOCASE);"
    "CREATE TABLE IF NOT EXISTS kv_values ("
    " key_path TEXT NOT NULL COLLATE NOCASE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type TEXT NOT NULL CHECK (type IN ('string', 'binary')),"
    " data BLOB NOT NULL,"
    " PRIMARY KEY (key_path, name));";

// One prepared statement, finalised on every path out.
class Statement {
public:
    // Finalising a null statement does nothing, so this step is harmless whatever the prepare left
    // behind; statement_ ends null, which operator bool reports and every caller checks before
    // binding.
    Statement(sqlite3* db, const char* sql) {
        if (db == nullptr || sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement_);
            statement_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the string_view need only live until
    // Bind returns.
    bool Bind(int index, std::string_view text) {
        return sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    bool Bind(int index, std::span<const std::uint8_t> bytes) {
        // A zero-length blob is still a blob, not NULL.
        static constexpr std::uint8_t kNothing = 0;
        // An empty span's data() may be null, and a null pointer would bind SQL NULL, which data
        // NOT NULL rejects; the one-byte dummy with size 0 binds an empty blob instead.
        return sqlite3_bind_blob(statement_, index, bytes.empty() ? &kNothing : bytes.data(),
                                 static_cast<int>(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    int Step() { return sqlite3_step(statement_); }
    std::string Text(int column) {
        const auto* text = sqlite3_column_text(statement_, column);
        // The text pointer is fetched before the byte count, the order SQLite needs for the count
        // to describe that text; a NULL column yields an empty string.
        return text == nullptr
                   ? std::string()
                   : std::string(
                         reinterpret_cast<const char*>(text),
                         static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
    }
    std::vector<std::uint8_t> Blob(int column) {
        const auto* bytes =
            static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
        const int size = sqlite3_column_bytes(statement_, column);
        // SQLite returns a null pointer with size 0 for an empty blob, so both map to an empty
        // vector.
        if (bytes == nullptr || size <= 0) {
            return {};
        }
        return {bytes, bytes + size};
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// A row of kv_values, or nothing when its type is not one of ours.
std::optional<KvValue> ValueFromRow(Statement& statement) {
    // The columns follow the SELECT order in Query and List: 0 name, 1 type, 2 data.
    const auto type = ParseKvType(statement.Text(1));
    if (!type) {
        return std::nullopt;
    }
    return KvValue{statement.Text(0), *type, statement.Blob(2)};
}

void Configure(sqlite3* db) {
    // A statement waits up to kKvBusyTimeoutMs for another connection's lock before returning
    // SQLITE_BUSY; RetryBusyAtOnce later replaces this wait with its own handler.
    sqlite3_busy_timeout(db, kKvBusyTimeoutMs);
    // Store files come from outside; nothing in one may run code or reach other files.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // With triggers and views off, a statement here touches only the tables it names.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

}  // namespace

std::filesystem::path KvStorePath() {
    // An unset and an empty Q58_STORE_PATH both fall back to the default path.
    const char* moved = std::getenv(kKvStorePathVariable);
    return moved != nullptr && *moved != '\0' ? std::filesystem::path(moved)
                                              : std::filesystem::path(kKvStoreDefaultPath);
}

const char* KvTypeName(KvType type) {
    return type == KvType::String ? "string" : "binary";
}

std::optional<KvType> ParseKvType(std::string_view name) {
    if (name == "string") {
        return KvType::String;
    }
    if (name == "binary") {
        return KvType::Binary;
    }
    return std::nullopt;
}

// Worked example: text "ab" with size 0 gives max(3, 0) = 3 bytes 'a','b',0; size 5 gives
// 'a','b',0,0,0; size 2 is below text plus NUL and changes nothing.
std::vector<std::uint8_t> KvStringData(std::string_view text, std::size_t size) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.resize(std::max(text.size() + 1, size), 0);
    return data;
}

std::optional<std::vector<std::uint8_t>> KvReadIntoBuffer(std::span<const std::uint8_t> data,
                                                          std::size_t bufferSize) {
    // Data exactly bufferSize long fits: 4 bytes into a 4-byte buffer succeed, 5 bytes fail. The
    // copy is the data alone, never padded to the buffer.
    if (data.size() > bufferSize) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

std::optional<std::string> KvTextFromBuffer(std::span<const std::uint8_t> data,
                                            std::size_t bufferSize) {
    const auto read = KvReadIntoBuffer(data, bufferSize);
    if (!read) {
        return std::nullopt;
    }
    // Text without a NUL comes back whole; "ab\0cd" gives "ab".
    const auto end = std::ranges::find(*read, std::uint8_t{0});
    return std::string(read->begin(), end);
}

void KvStore::Close::operator()(sqlite3* db) const {
    // sqlite3_close_v2 puts off the close until outstanding statements are finalised; unique_ptr
    // never calls this for a null handle, as in a moved-from store.
    sqlite3_close_v2(db);
}

KvStore::~KvStore() = default;

std::optional<KvStore> KvStore::Open(const std::filesystem::path& path, Access access) {
    // NOMUTEX puts the connection in SQLite's multi-thread mode with no internal locking, so one
    // KvStore must not be used from two threads at once. Read leaves out CREATE, so a missing file
    // fails to open.
    const int flags = (access == Access::Read ? SQLITE_OPEN_READONLY
                                              : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX;
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // The handle is owned before the result is checked because SQLite can return a connection even
    // when opening fails; each early return then closes it through KvStore's destructor.
    KvStore store(raw);
    if (opened != SQLITE_OK) {
        return std::nullopt;
    }
    Configure(raw);
    // IF NOT EXISTS makes this a no-op on an existing store. A Read connection skips it, so a file
    // without the tables still opens, and each statement then fails to prepare.
    if (access == Access::Write &&
        sqlite3_exec(raw, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return std::nullopt;
    }
    return store;
}

std::optional<KvStore> KvStore::OpenImage(std::span<const std::uint8_t> image) {
    sqlite3* raw = nullptr;
    // A private in-memory connection: nothing is read from or written to disk, and no other
    // process shares it.
    const int opened = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
    KvStore store(raw);
    if (opened != SQLITE_OK) {
        return std::nullopt;
    }
    Configure(raw);
    // SQLite takes the copy over and frees it.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
    // sqlite3_malloc64(0) may return null, so only a non-empty image treats a null copy as a
    // failure.
    if (copy == nullptr && !image.empty()) {
        return std::nullopt;
    }
    if (!image.empty()) {
        std::memcpy(copy, image.data(), image.size());
    }
    // The image size is passed as both the database size and the buffer size, leaving no room to
    // grow; READONLY makes every write through this store fail.
    if (sqlite3_deserialize(raw, "main", copy, static_cast<sqlite3_int64>(image.size()),
                            static_cast<sqlite3_int64>(image.size()),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) !=
        SQLITE_OK) {
        return std::nullopt;
    }
    return store;
}

// Setting a busy handler replaces the timeout Configure set. Trace: the first 1000 busy calls only
// yield and retry; after that each call sleeps 1 ms, and retrying stops once the count reaches
// 1000 + kKvBusyTimeoutMs = 2000. That is about one second of sleeping plus the yields, after
// which returning 0 makes the statement fail with SQLITE_BUSY.
void KvStore::RetryBusyAtOnce() {
    constexpr int kQuickRetries = 1000;
    sqlite3_busy_handler(
        db_.get(),
        [](void*, int retries) {
            if (retries < kQuickRetries) {
                std::this_thread::yield();
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return retries < kQuickRetries + kKvBusyTimeoutMs ? 1 : 0;
        },
        nullptr);
}

bool KvStore::KeyExists(std::string_view keyPath) const {
    Statement statement(db_.get(), "SELECT 1 FROM keys WHERE path = ?1");
    // A failure to prepare, bind or step reads the same as an absent key.
    return statement && statement.Bind(1, keyPath) && statement.Step() == SQLITE_ROW;
}

bool KvStore::CreateKey(std::string_view keyPath) {
    if (keyPath.empty()) {
        return false;
    }
    // Each level on its way down, as a registry opens one level at a time.
    for (std::size_t end = 0; end != std::string_view::npos;) {
        // Each prefix ending before a backslash is inserted, then the whole path: "A\\B\\C"
        // inserts "A", "A\\B" and "A\\B\\C". The search starts at end + 1, so a backslash at
        // position 0 never splits. Once find returns npos, substr takes the whole path and the
        // loop stops. INSERT OR IGNORE lets levels that already exist, in any case, pass.
        end = keyPath.find('\\', end + 1);
        const std::string_view level = keyPath.substr(0, end);
        Statement statement(db_.get(), "INSERT OR IGNORE INTO keys (path) VALUES (?1)");
        if (!statement || !statement.Bind(1, level) || statement.Step() != SQLITE_DONE) {
            return false;
        }
    }
    return true;
}

std::optional<KvValue> KvStore::Query(std::string_view keyPath, std::string_view name) const {
    Statement statement(db_.get(),
                        "SELECT name, type, data FROM kv_values WHERE key_path = ?1 AND name = ?2");
    // An absent value, a failed statement and a stored type this code does not know all give
    // nullopt alike.
    if (!statement || !statement.Bind(1, keyPath) || !statement.Bind(2, name) ||
        statement.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return ValueFromRow(statement);
}

bool KvStore::Write(std::string_view keyPath, const KvValue& value) {
    // The INSERT ... SELECT inserts no row when keys has no such path, so sqlite3_changes is 0 and
    // Write fails. key_path is taken from keys, in the case the key was created with. With OR
    // REPLACE, rewriting an existing name counts as one change, so that write succeeds too.
    Statement statement(db_.get(),
                        "INSERT OR REPLACE INTO kv_values (key_path, name, type, data)"
                        " SELECT path, ?2, ?3, ?4 FROM keys WHERE path = ?1");
    return statement && statement.Bind(1, keyPath) && statement.Bind(2, value.name) &&
           statement.Bind(3, KvTypeName(value.type)) && statement.Bind(4, value.data) &&
           statement.Step() == SQLITE_DONE && sqlite3_changes(db_.get()) == 1;
}

bool KvStore::Delete(std::string_view keyPath, std::string_view name) {
    Statement statement(db_.get(), "DELETE FROM kv_values WHERE key_path = ?1 AND name = ?2");
    // Exactly one row must be removed, so an absent name gives false; sqlite3_changes reports the
    // last statement on this connection, which is this one.
    return statement && statement.Bind(1, keyPath) && statement.Bind(2, name) &&
           statement.Step() == SQLITE_DONE && sqlite3_changes(db_.get()) == 1;
}

std::optional<std::vector<KvValue>> KvStore::List(std::string_view keyPath) const {
    Statement statement(
        db_.get(),
        "SELECT name, type, data FROM kv_values WHERE key_path = ?1 ORDER BY name COLLATE NOCASE");
    if (!statement || !statement.Bind(1, keyPath)) {
        return std::nullopt;
    }
    std::vector<KvValue> values;
    for (int step = statement.Step(); step != SQLITE_DONE; step = statement.Step()) {
        // Any result other than ROW or DONE, such as SQLITE_BUSY after the wait, throws away the
        // rows read so far.
        if (step != SQLITE_ROW) {
            return std::nullopt;
        }
        // Rows with a type this code does not recognise are skipped, so List can return fewer
        // values than the key holds.
        if (auto value = ValueFromRow(statement)) {
            values.push_back(std::move(*value));
        }
    }
    return values;
}

}  // namespace q58
