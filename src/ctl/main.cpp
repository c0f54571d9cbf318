// q58ctl: the console's receiver procedures from a shell, for scripts, cron and SSH logins
// without a display.

#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "ctl/ctl_command_line.h"
#include "ctl/ctl_commands.h"

int main(int argc, char** argv) {
    // The sockets' notifications and the detection's listening need an event loop.
    QCoreApplication app(argc, argv);
    const std::vector<std::string> arguments(argv, argv + argc);
    const q58::ctl::ParsedCommandLine parsed = q58::ctl::ParseCommandLine(arguments);
    if (!parsed.request) {
        std::fputs(parsed.output.c_str(), stdout);
        std::fputs(parsed.error.c_str(), stderr);
        return parsed.exitStatus;
    }
    return q58::ctl::RunCommand(*parsed.request);
}
