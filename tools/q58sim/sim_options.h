#pragma once

// The q58-sim command line: which receivers to run and how they behave.

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "q58sim/receiver_faults.h"
#include "q58sim/receiver_state.h"

namespace q58::sim {

// At most this many receivers in one process; each holds four command ports on its address.
inline constexpr std::size_t kMaxReceivers = 64;

struct SimOptions {
    std::vector<ReceiverState> receivers;
    ReceiverFaults faults;
    std::uint32_t statusPeriodMs = 200;
    std::uint32_t resetPauseMs = 2000;
    bool moving = true;
    std::uint32_t seed = 58;
    bool allowNonLoopback = false;
    // 0: until Ctrl-C or SIGTERM.
    std::uint32_t durationSeconds = 0;
};

struct ParsedCommandLine {
    bool showHelp = false;
    std::optional<SimOptions> options;
    std::string error;  // when neither help nor options
};

// `arguments` as QCoreApplication::arguments() gives them, program name first.
ParsedCommandLine ParseSimCommandLine(const QStringList& arguments);
std::string SimHelpText();

// Why these options must not run here, or empty. Without --allow-non-loopback every address
// must be in 127.0.0.0/8; with it the process must be in a network namespace proven not to be
// the initial one. Broadcast and multicast destinations are refused either way.
std::string SafetyProblem(const SimOptions& options);

// "02-51-58-00-00-01" or "02:51:58:00:00:01", any prefix.
std::optional<MacAddress> ParseAnyMac(std::string_view text);

}  // namespace q58::sim
