#pragma once

// q58ctl monitor: the Prometheus monitor of the device list's receivers, until interrupted.

#include "ctl/ctl_command_line.h"

namespace q58::ctl {

int RunMonitorCommand(const Request& request);

}  // namespace q58::ctl
