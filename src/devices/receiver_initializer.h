#pragma once

// "Change IP" of a listed receiver: its network settings go back to their defaults at a new
// address and the first usable status port, sent by MAC through a temporary neighbour entry and
// confirmed from its next status datagram.

#include <string>

#include "config/outcome.h"
#include "devices/device_list_editor.h"
#include "platform/progress_reporter.h"
#include "status/receiver_status.h"

namespace q58 {

class ReceiverInitializer {
public:
    ReceiverInitializer() = default;
    ReceiverInitializer(const ReceiverInitializer&) = delete;
    ReceiverInitializer& operator=(const ReceiverInitializer&) = delete;

    // Moves the editor's selected receiver to newAddress (Procedure::ReceiverInitialisation).
    // macText is the MAC as the dialog shows it. Cancelled without a selected receiver; Refused
    // (AddressInUse, AddressOffNetwork, InvalidMac, NoStatusPort, NoNeighbourEntry) before
    // anything is sent. The entry takes the new address and port as soon as the receiver
    // echoes, whatever the confirmation says. The neighbour entry is gone on return.
    Outcome ChangeIp(DeviceListEditor& list, const Ipv4Address& newAddress,
                     const std::string& macText, ProgressReporter& progress);

    // Whether the dialog that asked stays open for another try: after a refusal, and when the
    // receiver sent no status at its new address.
    static bool KeepsDialogOpen(const Outcome& outcome);

    ReceiverStatus& status() { return status_; }

private:
    ReceiverStatus status_;
};

// The defaults a receiver reports after the change: broadcast status destination, a /24 mask,
// the gateway on the new address's /24 (any last octet), port 9001, applied settings and no
// IGMP filter.
bool StatusShowsDefaults(const StatusPacket& status, const Ipv4Address& newAddress);

}  // namespace q58
