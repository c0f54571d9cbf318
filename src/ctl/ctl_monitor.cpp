/*
 * Runs the monitor command in three steps: it holds the status ports under the name "q58ctl
 * monitor", runs the monitor over the data directory's device list while logging each line to
 * standard error, and maps the monitor's outcome to an exit status.
 */
#include "ctl/ctl_monitor.h"

#include <cstdio>

#include "monitor/run_monitor.h"

namespace q58::ctl {

int Monitor(CommandRun& run) {
    Session session(run.DataDirectory());
    int status = 0;
    // When the ports are held elsewhere, the status that HoldStatusPorts wrote is returned
    // unchanged.
    if (!HoldStatusPorts(session, run, "q58ctl monitor", status)) {
        return status;
    }
    MonitorOptions options;
    if (!run.request().listen.empty()) {
        options.listen = run.request().listen;
    }
    options.deviceList = run.DataDirectory() / kDeviceListFileName;
    options.log = [](const std::string& line) {
        std::fprintf(stderr, "q58ctl monitor: %s\n", line.c_str());
        std::fflush(stderr);
    };
    // A listen that fails falls through to Failed.
    switch (RunMonitor(options)) {
        case MonitorOutcome::Stopped:
            return ExitStatus(Exit::Done);
        case MonitorOutcome::BadListenAddress:
            return ExitStatus(Exit::Usage);
        case MonitorOutcome::ListenFailed:
            break;
    }
    return ExitStatus(Exit::Failed);
}

}  // namespace q58::ctl
