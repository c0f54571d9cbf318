#pragma once

// How a q58ctl run ends: its exit status, and the name the JSON output gives it. Both are part of
// the program's interface for scripts; the manual page lists them.

#include "config/outcome.h"

namespace q58::ctl {

enum class Exit {
    Done = 0,           // read, or applied and confirmed
    Failed = 1,         // a file or the store failed, or the procedure could not be run
    Usage = 2,          // the command line cannot be read, or RECEIVER names no listed receiver
    Refused = 3,        // the procedure's checks refused the input: nothing was sent
    NoAnswer = 4,       // the receiver did not echo (four tries) or did not answer a read
    NotConfirmed = 5,   // echoed, but the receiver reports something else than was sent
    NoFreshStatus = 6,  // no status from the receiver: none to read from, or none after an echo
    PortsHeld = 7,      // another program (the console, another q58ctl) holds the status ports
};

constexpr int ExitStatus(Exit exit) {
    return static_cast<int>(exit);
}

// "done", "failed", "usage", "refused", "noAnswer", "notConfirmed", "noFreshStatus",
// "portsHeld".
const char* ExitName(Exit exit);

// The exit a procedure's outcome ends the command with.
Exit ExitOf(const Outcome& outcome);

}  // namespace q58::ctl
