/*
 * Dispatches one parsed request to the procedure for its command. It builds a single CommandRun
 * from the request and passes it to that procedure, whose return value becomes the process exit
 * status. Reading and writing the DVB MAC both go to DvbMac, so that procedure receives either
 * command and must tell them apart from the request it is given.
 */
#include "ctl/ctl_commands.h"

#include "ctl/change_commands.h"
#include "ctl/command_run.h"
#include "ctl/ctl_monitor.h"
#include "ctl/read_commands.h"

namespace q58::ctl {

int RunCommand(const Request& request) {
    CommandRun run(request);
    switch (request.command) {
        case Command::List:
            return List(run);
        case Command::Detect:
            return Detect(run);
        case Command::Status:
            return Status(run);
        case Command::PidsGet:
            return PidsGet(run);
        case Command::DvbMacGet:
        case Command::DvbMacSet:
            return DvbMac(run);
        case Command::SetNetwork:
            return SetNetwork(run);
        case Command::SetRf:
            return SetRf(run);
        case Command::PidsSet:
            return PidsSet(run);
        case Command::Save:
            return Save(run);
        case Command::Load:
            return Load(run);
        case Command::Reset:
            return Reset(run);
        case Command::Move:
            return Move(run);
        case Command::Monitor:
            return Monitor(run);
    }
    // A value outside the enumeration falls out of the switch and is reported as a usage error
    // rather than running anything.
    return ExitStatus(Exit::Usage);
}

}  // namespace q58::ctl
