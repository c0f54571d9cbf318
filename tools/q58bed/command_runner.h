#pragma once

// Runs a tool of the test bed (iproute2's ip) with a fixed argument vector: no shell, so nothing
// in an argument is ever interpreted.

#include <chrono>
#include <string>
#include <vector>

namespace q58::bed {

struct CommandResult {
    int exitCode = -1;   // -1: did not start, was killed or timed out
    std::string output;  // stdout and stderr together

    bool ok() const { return exitCode == 0; }
};

// The first element names the program, looked up in the usual system directories and PATH.
// A command still running at the limit is killed.
CommandResult RunCommand(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds limit = std::chrono::seconds(10));

// "ip -n x link ..." for messages.
std::string CommandText(const std::vector<std::string>& arguments);

}  // namespace q58::bed
