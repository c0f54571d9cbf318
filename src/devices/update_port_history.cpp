#include "devices/update_port_history.h"

#include <cstdlib>

#include "platform/prompts.h"

namespace q58 {

void UpdatePortHistory(std::vector<std::uint16_t>& busy, const std::filesystem::path& path) {
    const PortHistoryMerge merge = MergePortHistory(ReadPortHistoryFile(path), busy);
    if (merge.allPortsBusy) {
        ShowError(kAllStatusPortsBusyText);
        // Nothing is saved. The status is a failure: the console could not do its work, and
        // whatever started it must not read this end as success.
        std::exit(EXIT_FAILURE);
    }
    WritePortHistoryFile(merge.history, path);
}

}  // namespace q58
