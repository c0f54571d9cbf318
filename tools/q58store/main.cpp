// q58-store: lists, reads and writes the values of the console's host-wide store, so that the
// program that applies the DVB MAC settings, administrators and tests need not open the SQLite
// file by hand.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "formats/version.h"
#include "platform/kv_store.h"

namespace {

using q58::KvStore;
using q58::KvType;
using q58::KvValue;

// Printed to stderr with exit status 2 on any misuse; --help prints it to stdout with status 0.
constexpr const char* kUsage =
    "usage: q58-store [--store PATH] [--key KEYPATH] COMMAND\n"
    "       q58-store --help | --version\n"
    "commands:\n"
    "  init                         create the key path\n"
    "  list                         every value under the key: name, type, size, data\n"
    "  read NAME                    one value: type, size, data\n"
    "  write NAME string TEXT [SIZE]  the text, its NUL, NULs up to SIZE bytes\n"
    "  write NAME binary HEX        the bytes, as hexadecimal digits\n"
    "  delete NAME\n"
    "  watch NAME MILLISECONDS      the value's data in hexadecimal each time it changes\n"
    "                               ('-' while missing), for that long\n"
    "Strings show their text up to the first NUL, binary values their bytes in hexadecimal.\n"
    "The store is $Q58_STORE_PATH, or /var/lib/q58-console/registry.sqlite3 without it; the\n"
    "key is SOFTWARE\\Tavik\\Q58 unless given.\n";

// Two lowercase digits per byte, with no separators; an empty value gives an empty string.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char digits[3];
    for (const std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// Both characters of each pair must be consumed, so "0aff" gives {0x0a, 0xff} and "0g" is rejected
// because parsing stops after the first character. An empty text gives no bytes.
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::string pair(text.substr(i, 2));
        char* end = nullptr;
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

// Whole decimal string, at most 1048576. It is used both for a string's padded size and for watch
// milliseconds, so "1048577", "" and "12x" are all rejected.
std::optional<std::size_t> ParseSize(std::string_view text) {
    const std::string terminated(text);
    char* end = nullptr;
    const unsigned long value = std::strtoul(terminated.c_str(), &end, 10);
    if (terminated.empty() || *end != '\0' || value > 1024 * 1024) {
        return std::nullopt;
    }
    return value;
}

// Strings go through KvTextFromBuffer over the whole data, and an empty text is shown when that
// yields nothing; every other type is shown in hex.
std::string DataText(const KvValue& value) {
    if (value.type == KvType::String) {
        return q58::KvTextFromBuffer(value.data, value.data.size()).value_or(std::string());
    }
    return Hex(value.data);
}

// Tab-separated fields: the name (list only), the type name, the byte count, then the data.
void PrintValue(const KvValue& value, bool withName) {
    if (withName) {
        std::printf("%s\t", value.name.c_str());
    }
    std::printf("%s\t%zu\t%s\n", q58::KvTypeName(value.type), value.data.size(),
                DataText(value).c_str());
}

// Status 1 marks a runtime failure, apart from the usage errors that return 2.
int Fail(const std::string& message) {
    std::fprintf(stderr, "q58-store: %s\n", message.c_str());
    return 1;
}

// Reopens the store read-only on every poll, so the store may be created, replaced or locked
// meanwhile. A missing store, key or value shows "-", and polls are 200 microseconds apart.
int Watch(const std::filesystem::path& path, const std::string& key, const std::string& name,
          std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    std::optional<std::string> last;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string seen = "-";
        if (auto store = KvStore::Open(path, KvStore::Access::Read)) {
            store->RetryBusyAtOnce();
            if (const auto value = store->Query(key, name)) {
                seen = Hex(value->data);
            }
        }
        // last starts empty, so the first poll always prints; after that a line is printed only on
        // a change.
        if (seen != last) {
            std::printf("%s\n", seen.c_str());
            // Flushed so a reader on a pipe sees each change as it happens.
            std::fflush(stdout);
            last = seen;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::filesystem::path path = q58::KvStorePath();
    std::string key = "SOFTWARE\\Tavik\\Q58";
    // Options are taken only before the command, each with its value; a lone "--store" at the end
    // is left as the command and ends in the usage text.
    while (args.size() >= 2 && (args[0] == "--store" || args[0] == "--key")) {
        if (args[0] == "--store") {
            path = args[1];
        } else {
            key = args[1];
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version" || args[0] == "-v") {
        std::printf("q58-store %s\n", q58::kVersion);
        return 0;
    }
    const std::string& command = args[0];
    // Decides whether the store is opened for writing below.
    const bool writes = command == "init" || command == "write" || command == "delete";
    const bool known = writes || command == "list" || command == "read" || command == "watch";
    if (!known) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Handled before the store is opened, since Watch opens its own on each poll. It needs exactly
    // NAME and MILLISECONDS.
    if (command == "watch") {
        const auto duration = args.size() == 3 ? ParseSize(args[2]) : std::nullopt;
        if (!duration) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        return Watch(path, key, args[1], std::chrono::milliseconds(*duration));
    }

    auto store = KvStore::Open(path, writes ? KvStore::Access::Write : KvStore::Access::Read);
    if (!store) {
        return Fail("cannot open " + path.string());
    }
    // Each command checks its argument count; a wrong count drops through to the usage text at the
    // end.
    if (command == "init" && args.size() == 1) {
        return store->CreateKey(key) ? 0 : Fail("cannot create " + key);
    }
    if (command == "list" && args.size() == 1) {
        const auto values = store->List(key);
        if (!values) {
            return Fail("cannot read " + path.string());
        }
        for (const KvValue& value : *values) {
            PrintValue(value, true);
        }
        return 0;
    }
    if (command == "read" && args.size() == 2) {
        const auto value = store->Query(key, args[1]);
        if (!value) {
            return Fail("no value " + args[1] + " under " + key);
        }
        PrintValue(*value, false);
        return 0;
    }
    if (command == "delete" && args.size() == 2) {
        return store->Delete(key, args[1]) ? 0 : Fail("cannot delete " + args[1]);
    }
    // A string takes SIZE or 0 by default and is passed to KvStringData. Binary must have exactly
    // four arguments, so binary with a SIZE is refused. An unrecognised type leaves data empty,
    // which also gives the usage text.
    if (command == "write" && (args.size() == 4 || args.size() == 5)) {
        const auto type = q58::ParseKvType(args[2]);
        std::optional<std::vector<std::uint8_t>> data;
        if (type == KvType::String) {
            const auto size = args.size() == 5 ? ParseSize(args[4]) : std::optional<std::size_t>(0);
            if (size) {
                data = q58::KvStringData(args[3], *size);
            }
        } else if (type == KvType::Binary && args.size() == 4) {
            data = ParseHex(args[3]);
        }
        if (!data) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        // The key is created first, so writing to a fresh store works without running init.
        if (!store->CreateKey(key) || !store->Write(key, {args[1], *type, *data})) {
            return Fail("cannot write " + args[1] + " to " + path.string());
        }
        return 0;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
