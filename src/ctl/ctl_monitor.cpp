#include "ctl/ctl_monitor.h"

#include <cstdio>

#include "ctl/cli_prompts.h"
#include "ctl/ctl_session.h"
#include "ctl/exit_codes.h"
#include "monitor/run_monitor.h"
#include "platform/data_directory.h"

namespace q58::ctl {

int RunMonitorCommand(const Request& request) {
    CliPrompts prompts({}, false);
    const std::filesystem::path directory =
        request.dataDir.empty() ? UserDataDirectory() : std::filesystem::path(request.dataDir);
    Session session(directory);
    if (!session.HoldStatusPorts("q58ctl monitor")) {
        prompts.Error(session.heldText());
        return ExitStatus(Outcome::PortsHeld);
    }
    MonitorOptions options;
    if (!request.listen.empty()) {
        options.listen = request.listen;
    }
    options.deviceList = directory / kDeviceListFileName;
    options.log = [](const std::string& line) {
        std::fprintf(stderr, "q58ctl monitor: %s\n", line.c_str());
        std::fflush(stderr);
    };
    switch (RunMonitor(options)) {
        case MonitorOutcome::Stopped:
            return ExitStatus(Outcome::Done);
        case MonitorOutcome::BadListenAddress:
            return ExitStatus(Outcome::Usage);
        case MonitorOutcome::ListenFailed:
            break;
    }
    return ExitStatus(Outcome::Failed);
}

}  // namespace q58::ctl
