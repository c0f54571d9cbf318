#pragma once

// q58ctl monitor: the Prometheus monitor of the device list's receivers, until interrupted.

#include "ctl/command_run.h"

namespace q58::ctl {

int Monitor(CommandRun& run);

}  // namespace q58::ctl
