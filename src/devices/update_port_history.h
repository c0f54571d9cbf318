#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "formats/port_history.h"

namespace q58 {

inline constexpr const char* kAllStatusPortsBusyText =
    "ERROR: Each of the status ports used by this program are\ncurrently being used by a "
    "different program.\n\nPlease close some applications and try again";

// The end of every detection run: merges ports.cfg with this run's busy ports (which may grow by
// the remembered ones) and writes it back. When all ten default ports are busy it shows the
// error box and ends the process with a failure status.
void UpdatePortHistory(std::vector<std::uint16_t>& busy,
                       const std::filesystem::path& path = kPortHistoryFileName);

}  // namespace q58
