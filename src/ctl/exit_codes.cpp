#include "ctl/exit_codes.h"

namespace q58::ctl {

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Done:
            return "done";
        case Outcome::Failed:
            return "failed";
        case Outcome::Usage:
            return "usage";
        case Outcome::Refused:
            return "refused";
        case Outcome::NoAnswer:
            return "noAnswer";
        case Outcome::NotConfirmed:
            return "notConfirmed";
        case Outcome::NoFreshStatus:
            return "noFreshStatus";
        case Outcome::PortsHeld:
            return "portsHeld";
    }
    return "failed";
}

}  // namespace q58::ctl
