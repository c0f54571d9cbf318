#pragma once

// What a q58ctl run ends in: its exit status, and the name the JSON output gives it. Both are
// part of the program's interface for scripts; the manual page lists them.

namespace q58::ctl {

enum class Outcome {
    Done = 0,           // read, or applied and confirmed
    Failed = 1,         // a file or the store failed, or no neighbour entry could be had
    Usage = 2,          // the command line cannot be read, or RECEIVER names no listed receiver
    Refused = 3,        // the procedure's checks refused the input: nothing was sent
    NoAnswer = 4,       // the receiver did not echo (four tries) or did not answer a read
    NotConfirmed = 5,   // sent and echoed, but the receiver's report does not show it
    NoFreshStatus = 6,  // no status from the receiver within 4 s
    PortsHeld = 7,      // another program (the console, another q58ctl) holds the status ports
};

constexpr int ExitStatus(Outcome outcome) {
    return static_cast<int>(outcome);
}

// "done", "failed", "usage", "refused", "noAnswer", "notConfirmed", "noFreshStatus",
// "portsHeld".
const char* OutcomeName(Outcome outcome);

}  // namespace q58::ctl
