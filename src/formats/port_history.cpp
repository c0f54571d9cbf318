#include "formats/port_history.h"

#include <algorithm>

#include "formats/atomic_file.h"
#include "formats/byte_order.h"
#include "formats/field_list.h"

namespace q58 {
namespace {

// ports.cfg, little-endian.
// clang-format off
constexpr auto kPortHistoryLayout = layout::Describe<PortHistory, kPortHistorySize>(
    layout::Number(0, &PortHistory::count),
    layout::Numbers(4, &PortHistory::ports),
    layout::Numbers(24, &PortHistory::ages));
static_assert(kPortHistoryLayout.CoversEachByteOnce());
// clang-format on

}  // namespace

std::array<std::uint8_t, kPortHistorySize> SerializePortHistory(const PortHistory& history) {
    return kPortHistoryLayout.Write(history, ByteOrder::Little);
}

std::optional<PortHistory> ParsePortHistory(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kPortHistorySize) {
        return std::nullopt;
    }
    PortHistory history =
        kPortHistoryLayout.Read(bytes.first<kPortHistorySize>(), ByteOrder::Little);
    // The console never writes such a count; its slots would lie beyond the table.
    if (history.count > kDefaultStatusPortCount) {
        return std::nullopt;
    }
    return history;
}

PortHistory ReadPortHistoryFile(const std::filesystem::path& path) {
    const auto bytes = ReadFilePrefix(path, kPortHistorySize);
    if (!bytes) {
        return {};
    }
    return ParsePortHistory(*bytes).value_or(PortHistory{});
}

bool WritePortHistoryFile(const PortHistory& history, const std::filesystem::path& path) {
    return WriteFileAtomically(path, SerializePortHistory(history));
}

PortHistoryMerge MergePortHistory(const PortHistory& old, std::vector<std::uint16_t>& busy) {
    // Forget the ports that are busy again (they restart below at age 0) and age the rest.
    PortHistory aged;
    const std::size_t oldCount = std::min<std::size_t>(old.count, kDefaultStatusPortCount);
    for (std::size_t i = 0; i < oldCount; ++i) {
        const std::uint16_t port = old.ports[i];
        const bool busyAgain = std::find(busy.begin(), busy.end(), port) != busy.end();
        // Compared before the increment so that a corrupt age near the top cannot wrap to 0.
        if (port == 0 || busyAgain || old.ages[i] >= kPortForgetAge - 1) {
            continue;
        }
        aged.ports[aged.count] = port;
        aged.ages[aged.count] = old.ages[i] + 1;
        ++aged.count;
    }

    PortHistoryMerge merge;
    PortHistory& fresh = merge.history;
    for (const std::uint16_t port : busy) {
        if (fresh.count == kDefaultStatusPortCount) {
            break;
        }
        fresh.ports[fresh.count] = port;
        fresh.ages[fresh.count] = 0;
        ++fresh.count;
    }
    if (busy.size() >= kDefaultStatusPortCount) {
        merge.allPortsBusy = true;
        return merge;
    }

    // Older memories are carried over only when all of them fit beside this run's ports.
    if (busy.size() + aged.count < kDefaultStatusPortCount) {
        for (std::size_t i = 0; i < aged.count; ++i) {
            fresh.ports[fresh.count] = aged.ports[i];
            fresh.ages[fresh.count] = aged.ages[i];
            ++fresh.count;
            busy.push_back(aged.ports[i]);
        }
    }
    return merge;
}

}  // namespace q58
