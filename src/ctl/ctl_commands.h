#pragma once

// Runs one parsed q58ctl command: the console's procedure behind it, its output, and the exit
// status its outcome maps to. Needs a QCoreApplication.

#include "ctl/ctl_command_line.h"

namespace q58::ctl {

int RunCommand(const Request& request);

}  // namespace q58::ctl
