/*
 * Resets a listed receiver's network settings to their defaults at a new address in a fixed order:
 * every refusal is decided before anything is sent, then a scoped neighbour entry maps the new
 * address to the receiver's MAC, then the settings go out and the list entry follows the echo, and
 * last the receiver's next status is compared with the defaults. The neighbour entry is removed
 * when ChangeIp returns, on every path.
 */
#include "devices/receiver_initializer.h"

#include <optional>

#include "config/command_channel.h"
#include "devices/address_change.h"
#include "devices/address_rule.h"
#include "devices/static_arp_entry.h"
#include "formats/command_messages.h"
#include "formats/host_addresses.h"

namespace q58 {
namespace {

constexpr Procedure kInitialise = Procedure::ReceiverInitialisation;
constexpr Ipv4Address kDefaultMask = {255, 255, 255, 0};

}  // namespace

bool StatusShowsDefaults(const StatusPacket& status, const Ipv4Address& newAddress) {
    // The gateway only has to share the first three octets with the new address, and of the flags
    // only the IGMP bit is checked.
    return status.statusDestIp() == Ipv4Address{255, 255, 255, 255} &&
           status.subnetMask() == kDefaultMask &&
           SameNetwork(status.defaultGateway(), newAddress, kDefaultMask) &&
           status.destUdpPort() == kDefaultDestUdpPort && status.netCode() == kNetworkCommandCode &&
           (status.netFlags() & kOptionIgmpFilter) == 0;
}

bool ReceiverInitializer::KeepsDialogOpen(const Outcome& outcome) {
    // Every other kind, Applied, NoEcho, NotConfirmed or Cancelled, lets the dialog close.
    return outcome.kind == OutcomeKind::Refused || outcome.kind == OutcomeKind::NoFreshStatus;
}

Outcome ReceiverInitializer::ChangeIp(DeviceListEditor& list, const Ipv4Address& newAddress,
                                      const std::string& macText, ProgressReporter& progress) {
    const std::size_t selected = list.selectedIndex();
    // Nothing is checked or sent without a selected receiver.
    if (selected >= list.deviceCount()) {
        return MakeOutcome(kInitialise, OutcomeKind::Cancelled);
    }
    const DeviceEntry current = list.devices().entries[selected];
    switch (FindAddressProblem(newAddress, list.devices(), list.hosts(), selected)) {
        case AddressProblem::kInUse:
            // Refusals name the receiver's current MAC and address, not the requested one.
            return Refusal(kInitialise, Reason::AddressInUse)
                .About(current.macAddress, current.ipAddress);
        case AddressProblem::kOffNetwork:
            return Refusal(kInitialise, Reason::AddressOffNetwork)
                .About(current.macAddress, current.ipAddress);
        case AddressProblem::kNone:
            break;
    }
    // Only the text's form is checked; the command goes to the MAC stored in the entry.
    if (!IsValidMacText(macText)) {
        return Refusal(kInitialise, Reason::InvalidMac);
    }
    // Without a usable port there is nothing to send the receiver's status to.
    if (list.statusPorts().empty()) {
        return Refusal(kInitialise, Reason::NoStatusPort);
    }
    // Checked before the entry is added, so this refusal leaves no neighbour entry behind.
    if (!NeighbourEntryPossibleFor(newAddress)) {
        return Refusal(kInitialise, Reason::NoNeighbourHelper);
    }
    // Held until this returns, so it goes on every path.
    const std::optional<StaticArpEntry> neighbour =
        StaticArpEntry::Add(newAddress, current.macAddress);
    if (!neighbour) {
        return Refusal(kInitialise, Reason::NoNeighbourEntry);
    }
    // The first usable port, in the order the detector left them.
    const std::uint16_t statusPort = list.statusPorts().front();
    const NetworkSettings settings = ResetToDefaultSettings(newAddress, statusPort);

    ProgressScope shown(progress);
    if (!SendNetworkSettings(settings, list.statusWait(), &shown, kCommandProgressStep)) {
        return MakeOutcome(kInitialise, OutcomeKind::NoEcho);
    }
    // The receiver took the command: the list follows it at once, confirmed or not.
    DeviceEntry& entry = list.devices().entries[selected];
    entry.ipAddress = newAddress;
    entry.statusPort = statusPort;
    list.SetState(selected, DeviceState::Responding);

    status_.SetReceiverIpText(FormatIpv4(newAddress));
    status_.SetStatusPort(statusPort);
    status_.OpenStatusSocket();
    const bool arrived = confirmByStatus(status_, list.statusWait());
    status_.CloseStatusSocket();
    if (!arrived) {
        return MakeOutcome(kInitialise, OutcomeKind::NoFreshStatus);
    }
    // The progress only moves on when a status datagram arrived.
    shown.Advance(kConfirmedProgressStep);
    if (!StatusShowsDefaults(status_.packet(), newAddress)) {
        return MakeOutcome(kInitialise, OutcomeKind::NotConfirmed);
    }
    return MakeOutcome(kInitialise, OutcomeKind::Applied);
}

}  // namespace q58
