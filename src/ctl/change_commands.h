#pragma once

// The commands that change a receiver, each on the console's procedure behind its dialog. Each
// returns its exit status.

#include "ctl/command_run.h"

namespace q58::ctl {

int SetNetwork(CommandRun& run);
int SetRf(CommandRun& run);
int PidsSet(CommandRun& run);
int Save(CommandRun& run);
int Load(CommandRun& run);
int Reset(CommandRun& run);
int Move(CommandRun& run);

}  // namespace q58::ctl
