/*
 * Maps each exit to the name the JSON output gives it, and each procedure outcome to an exit. Both
 * are plain switches with no state, and any value a switch does not name ends as "failed".
 */
#include "ctl/exit_codes.h"

namespace q58::ctl {

const char* ExitName(Exit exit) {
    switch (exit) {
        case Exit::Done:
            return "done";
        case Exit::Failed:
            return "failed";
        case Exit::Usage:
            return "usage";
        case Exit::Refused:
            return "refused";
        case Exit::NoAnswer:
            return "noAnswer";
        case Exit::NotConfirmed:
            return "notConfirmed";
        case Exit::NoFreshStatus:
            return "noFreshStatus";
        case Exit::PortsHeld:
            return "portsHeld";
    }
    // Reached only for a value outside the enumerators, such as one cast from an int, which is
    // named like Exit::Failed.
    return "failed";
}

Exit ExitOf(const Outcome& outcome) {
    switch (outcome.kind) {
        case OutcomeKind::Applied:
            return Exit::Done;
        case OutcomeKind::Refused:
            return Exit::Refused;
        case OutcomeKind::NoEcho:
            return Exit::NoAnswer;
        case OutcomeKind::NoFreshStatus:
            return Exit::NoFreshStatus;
        case OutcomeKind::NotConfirmed:
            return Exit::NotConfirmed;
        // Nothing done, with nothing more to say: the reason has been given on the way.
        case OutcomeKind::Cancelled:
        case OutcomeKind::FileError:
            break;
    }
    // Cancelled and FileError end here, and so does any kind the switch does not list.
    return Exit::Failed;
}

}  // namespace q58::ctl
