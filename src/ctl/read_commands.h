#pragma once

// The commands that read: the device list, a detection run, a receiver's status, its PID table
// and the DVB MAC settings. Each returns its exit status.

#include "ctl/command_run.h"

namespace q58::ctl {

int List(CommandRun& run);
int Detect(CommandRun& run);
int Status(CommandRun& run);
int PidsGet(CommandRun& run);
// dvb-mac get and set: the store is the host's, not the receiver's.
int DvbMac(CommandRun& run);

}  // namespace q58::ctl
