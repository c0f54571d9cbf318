#pragma once

// Moving a receiver to an address it does not own yet: the settings it is sent, the exchange
// through a temporary neighbour entry, and the check of what it reports afterwards.

#include <cstdint>

#include "formats/command_messages.h"
#include "formats/status_packet.h"

namespace q58 {

class ProgressReporter;
class ReceiverWait;

// Defaults for a receiver entered by hand: status to 255.255.255.255, a /24 mask, the gateway
// .1 of the address's /24 (.255 when the address itself ends in 1), destination port 9001.
NetworkSettings ManualEntrySettings(const Ipv4Address& address, std::uint16_t statusPort);

// Defaults for a receiver reset from the device list: as for one entered by hand, but the
// gateway is .254 when the address itself ends in 1.
NetworkSettings ResetToDefaultSettings(const Ipv4Address& address, std::uint16_t statusPort);

// Keeps what the receiver reports (status destination, mask, destination port, IGMP) and changes
// only the address and the gateway derived from it: the new address's network under the
// receiver's mask, last octet with bit 0 set, or 255 when the new address ends in 1.
NetworkSettings SettingsAtNewAddress(const StatusPacket& current, const Ipv4Address& newAddress,
                                     std::uint16_t statusPort);

// Sends the settings to settings.receiverIp, port 6517: up to four sends, stopping at the first
// that was echoed, the progress at step * k after attempt k (when given). The caller makes sure
// the datagram reaches the receiver's MAC.
bool SendNetworkSettings(const NetworkSettings& settings, const ReceiverWait& wait,
                         ProgressReporter* progress = nullptr, int step = 0);

// SendNetworkSettings delivered to the MAC by a temporary neighbour entry that is gone again
// when this returns.
bool SendSettingsByMac(const NetworkSettings& settings, const MacAddress& mac,
                       const ReceiverWait& wait);

// The receiver's status shows the sent addresses, destination port, IGMP bit and network code
// (5, applied, for every change the console makes).
bool StatusShowsSettings(const StatusPacket& status, const NetworkSettings& sent);

}  // namespace q58
