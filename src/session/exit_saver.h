#pragma once

// What the console writes at exit: Default.Q58, completed from the selected receiver's last
// status where nothing better is known, and DeviceList.cfg.

#include <cstdint>

#include "formats/address_text.h"
#include "formats/settings_record.h"
#include "formats/status_packet.h"

namespace q58 {

class ConsoleState;

// The network and RF blocks as a status reports them. The receiver's address and status port come
// from the console, which knows them from the entry; the options keep only the IGMP bit.
NetworkSettings NetworkSettingsFromStatus(const StatusPacket& status,
                                          const Ipv4Address& receiverAddress,
                                          std::uint16_t statusPort);
RfSettings RfSettingsFromStatus(const StatusPacket& status);

// Fills the blocks whose applied flag is clear from the status: the network block with the
// given receiver address and status port, the RF block with code 8, the PID entries with the
// status's slots. The PID header keeps what it held.
void FillSettingsFromStatus(AppliedSettings& applied, const StatusPacket& status,
                            const Ipv4Address& receiverAddress, std::uint16_t statusPort);

struct ExitOutcome {
    // Default.Q58 holds something known: loaded at start-up, confirmed since, or fresh status.
    bool settingsKnown = false;
    bool defaultWritten = false;
    bool deviceListWritten = false;
};

// The file part of the exit sequence. Default.Q58 is written only when its content is known.
// DeviceList.cfg is written whenever the console has a list to keep, also when the receiver is
// silent, so that a list found or edited since start-up survives. There is none while the
// start-up auto-detection has not delivered its list, nor when it found no receiver where no
// list had been saved: an empty file would stop the next start from detecting again. A file
// that cannot be written is skipped.
ExitOutcome SaveConsoleFiles(ConsoleState& state);

}  // namespace q58
