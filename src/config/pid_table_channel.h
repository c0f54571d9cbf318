#pragma once

// Downloads a receiver's PID table and uploads a new one, one exchange per call on the receiver's
// PID table port.

#include <cstdint>
#include <string>

#include "config/receiver_wait.h"
#include "formats/command_messages.h"

namespace q58 {

class PidTableChannel {
public:
    // Sends the table request; any 130-byte reply replaces table (host order, empty entries
    // normalised). On failure table keeps its content.
    bool download();
    // Sets the header to the upload code and sends the table; true only when the receiver echoes
    // all 130 bytes unchanged. Apart from the header, table is left as it was.
    bool upload();

    std::string host;  // dotted decimal
    PidTable table;    // host order
    // Always the receiver's PID table port in the console; tests point it at a loopback peer.
    std::uint16_t port = kPidTablePort;
    // How the exchanges wait for the reply.
    ReceiverWait wait;
};

}  // namespace q58
