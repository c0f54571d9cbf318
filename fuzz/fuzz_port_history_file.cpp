// ports.cfg as found in the working directory, merged with a run's busy ports. Bytes after
// the 64-byte image are taken as the run's busy ports.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/port_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const q58::PortHistory old = q58::ParsePortHistory(bytes).value_or(q58::PortHistory{});
    if (q58::ParsePortHistory(bytes)) {
        const auto image = q58::SerializePortHistory(old);
        if (!std::equal(image.begin(), image.end(), bytes.begin())) {
            std::abort();
        }
    }

    std::vector<std::uint16_t> busy;
    for (std::size_t i = q58::kPortHistorySize; i + 1 < size && busy.size() < 12; i += 2) {
        busy.push_back(q58::kDefaultStatusPorts[data[i] % q58::kDefaultStatusPortCount]);
    }
    const std::size_t n = busy.size();
    const q58::PortHistoryMerge merge = q58::MergePortHistory(old, busy);
    if (merge.allPortsBusy != (n >= q58::kDefaultStatusPortCount)) {
        std::abort();
    }
    if (merge.allPortsBusy) {
        return 0;
    }
    // The new history is exactly the run's busy list, grown by any carried survivors.
    const q58::PortHistory& fresh = merge.history;
    if (fresh.count > q58::kDefaultStatusPortCount || fresh.count != busy.size() ||
        !std::equal(busy.begin(), busy.end(), fresh.ports.begin())) {
        std::abort();
    }
    for (std::size_t i = 0; i < fresh.count; ++i) {
        if (fresh.ages[i] >= q58::kPortForgetAge || (i < n && fresh.ages[i] != 0)) {
            std::abort();
        }
    }
    return 0;
}
