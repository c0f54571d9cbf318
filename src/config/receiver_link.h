#pragma once

// What a receiver procedure touches of the program that runs it: the receiver's address and
// command ports, the record of its status, the applied settings, and how the program follows the
// receiver to a new address. The console builds one for its selected receiver (LinkToSelected in
// session/console_operations.h); a headless front end builds its own from a device list entry
// and a ReceiverStatus whose socket it has bound to the receiver's status port.

#include <cstdint>
#include <functional>
#include <string>

#include "config/receiver_wait.h"
#include "formats/address_text.h"
#include "formats/command_messages.h"

namespace q58 {

class ReceiverStatus;
struct AppliedSettings;

struct CommandPorts {
    std::uint16_t network = kNetworkSettingsPort;
    std::uint16_t rf = kRfSettingsPort;
    std::uint16_t pidTable = kPidTablePort;
    std::uint16_t reset = kResetPort;
};

// Told once the receiver has echoed a new address and status port: from then on the status
// record must listen there, for that address. False when there is nothing to follow.
using FollowReceiver = std::function<bool(const Ipv4Address& address, std::uint16_t statusPort)>;

struct ReceiverLink {
    std::string host;  // dotted decimal; empty when no receiver is selected
    ReceiverStatus& status;
    AppliedSettings& applied;
    FollowReceiver follow;
    CommandPorts ports{};
    ReceiverWait wait{};
};

}  // namespace q58
