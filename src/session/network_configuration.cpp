/*
 * Fills the network dialog, turns its fields into a network settings block and runs the change
 * against a receiver. NetworkFieldsOnOpening picks where the fields come from.
 * ChangeNetworkSettings checks them against a NetworkTarget, sends the command, moves the link to
 * the new address and port, and confirms from the next status before recording the block as
 * applied. NetworkConfiguration ties the change to the console's selected receiver and shows the
 * outcome's box.
 */
#include "session/network_configuration.h"

#include <algorithm>

#include "config/command_channel.h"
#include "devices/address_change.h"
#include "devices/host_network_utils.h"
#include "formats/host_addresses.h"
#include "platform/progress_reporter.h"
#include "session/console_operations.h"
#include "session/console_state.h"
#include "status/receiver_status.h"

namespace q58 {
namespace {

// Set in every options byte the dialog sends; only the IGMP bit varies with the choice.
constexpr std::uint8_t kOptionAlwaysSet = 0x01;
constexpr Procedure kNetwork = Procedure::NetworkChange;

// The entry of the console's port list that holds `port`, else the first one.
std::optional<std::size_t> StatusPortIndexOf(const ConsoleState& state, std::uint16_t port) {
    const std::vector<std::uint16_t>& ports = state.statusPorts();
    if (ports.empty()) {
        return std::nullopt;
    }
    const auto found = std::find(ports.begin(), ports.end(), port);
    // A port missing from the list falls back to index 0, for example 0 passed when no port is
    // known. Any non-empty list therefore yields an index.
    return found == ports.end() ? 0 : static_cast<std::size_t>(found - ports.begin());
}

}  // namespace

NetworkFields NetworkFieldsOnOpening(const ConsoleState& state) {
    NetworkFields fields;
    const DeviceEntry* entry = state.selectedEntry();
    // A current status outranks a loaded file. The receiver address stays blank when no entry is
    // selected.
    if (state.receiverStatus().IsCurrent()) {
        const StatusPacket& status = state.receiverStatus().packet();
        if (entry != nullptr) {
            fields.receiverIp = entry->ipAddress;
        }
        fields.statusDestIp = status.statusDestIp();
        fields.subnetMask = status.subnetMask();
        fields.defaultGateway = status.defaultGateway();
        fields.destUdpPort = status.destUdpPort();
        // Without a selected entry, port 0 is looked up, which resolves to the first listed port.
        fields.statusPortIndex = StatusPortIndexOf(state, entry ? entry->statusPort : 0);
        fields.igmpFilter = (status.netFlags() & kNetIgmpFilter) != 0;
        return fields;
    }
    const AppliedSettings& applied = state.appliedSettings();
    // The record's network block is used only when it came from a file or a confirmed change.
    if (applied.defaultLoaded || applied.networkApplied) {
        const NetworkSettings& network = applied.record.network;
        fields.receiverIp = network.receiverIp;
        fields.statusDestIp = network.statusDestIp;
        fields.subnetMask = network.subnetMask;
        fields.defaultGateway = network.defaultGateway;
        fields.destUdpPort = network.destUdpPort;
        fields.statusPortIndex = StatusPortIndexOf(state, network.statusDestPort);
        fields.igmpFilter = (network.options & kOptionIgmpFilter) != 0;
        return fields;
    }
    // Fallback values: the status destination is the host's first address, the receiver address
    // stays blank, and IGMP filtering is on.
    if (state.hostAddresses().count > 0) {
        fields.statusDestIp = state.hostAddresses().addresses[0];
    }
    fields.destUdpPort = kDefaultDestUdpPort;
    fields.subnetMask = kDefaultSubnetMask;
    fields.defaultGateway = kDefaultGateway;
    fields.statusPortIndex = StatusPortIndexOf(state, 0);
    fields.igmpFilter = true;
    return fields;
}

NetworkSettings NetworkSettingsFromFields(const NetworkFields& fields, std::uint16_t statusPort) {
    NetworkSettings settings;
    settings.statusDestIp = fields.statusDestIp;
    settings.subnetMask = fields.subnetMask;
    settings.defaultGateway = fields.defaultGateway;
    // ChangeNetworkSettings range-checks the int before this narrowing. A direct call with an
    // out-of-range value wraps modulo 65536, so 65536 becomes 0.
    settings.destUdpPort = static_cast<std::uint16_t>(fields.destUdpPort);
    // A blank receiver address becomes a default-constructed address.
    settings.receiverIp = fields.receiverIp.value_or(Ipv4Address{});
    settings.statusDestPort = statusPort;
    settings.code = kNetworkCommandCode;
    settings.options = kOptionAlwaysSet | (fields.igmpFilter ? kOptionIgmpFilter : 0);
    return settings;
}

Outcome ChangeNetworkSettings(ReceiverLink& link, const NetworkTarget& target,
                              const NetworkFields& fields, ProgressReporter& progress) {
    // Every check returns before anything is sent. Holding the port as an int lets values like 0
    // or 70000 reach this refusal instead of wrapping.
    if (fields.destUdpPort < kMinDestUdpPort || fields.destUdpPort > kMaxDestUdpPort) {
        return Refusal(kNetwork, Reason::PortOutOfRange).Between(kMinDestUdpPort, kMaxDestUdpPort);
    }
    const Ipv4Address newAddress = fields.receiverIp.value_or(Ipv4Address{});
    // A target without an address rule refuses every address.
    if (!target.mayTake || !target.mayTake(newAddress)) {
        return Refusal(kNetwork, Reason::AddressUnavailable).About(target.mac, target.address);
    }
    // Every port the receiver may report to is in the list; with none there is nothing to send.
    if (!fields.statusPortIndex || *fields.statusPortIndex >= target.statusPorts.size()) {
        return Refusal(kNetwork, Reason::NoStatusPort);
    }
    const NetworkSettings settings =
        NetworkSettingsFromFields(fields, target.statusPorts[*fields.statusPortIndex]);
    // The status port must differ from the destination port; for example, 5000 for both is
    // refused.
    if (settings.statusDestPort == settings.destUdpPort) {
        return Refusal(kNetwork, Reason::StatusPortClash);
    }
    // The gateway has to lie in the receiver's new subnet, under the new mask.
    if (!SameNetwork(settings.receiverIp, settings.defaultGateway, settings.subnetMask)) {
        return Refusal(kNetwork, Reason::GatewayOffSubnet);
    }

    ProgressScope shown(progress);
    const NetworkSettingsCommand command = BuildNetworkSettingsCommand(settings);
    // A false here means no echo after all attempts. The link keeps its old host and follow is not
    // called.
    if (!CommandChannel(link.host, link.ports.network, link.wait)
             .send(command, shown, kCommandProgressStep)) {
        return MakeOutcome(kNetwork, OutcomeKind::NoEcho);
    }
    // The receiver may have moved already: the console listens where it now reports, whatever
    // the confirmation below finds.
    if (link.follow) {
        // From here on the link targets the new address and port even if confirmation fails,
        // because the receiver may already be using them.
        link.follow(settings.receiverIp, settings.statusDestPort);
    }
    link.host = FormatIpv4(settings.receiverIp);
    // Any later failure leaves link.host pointing at the new address, so a repeated send reaches
    // the moved receiver.
    if (!confirmByStatus(link.status, link.wait)) {
        return MakeOutcome(kNetwork, OutcomeKind::NoFreshStatus);
    }
    shown.Advance(kConfirmedProgressStep);
    // The confirming status must report the sent block; any mismatch ends as NotConfirmed and
    // nothing is recorded.
    if (!StatusShowsSettings(link.status.packet(), settings)) {
        return MakeOutcome(kNetwork, OutcomeKind::NotConfirmed);
    }
    // The old address's neighbour entry is removed only once the move is confirmed.
    RemoveStaticArpEntry(target.address);
    link.applied.ApplyNetwork(settings);
    return MakeOutcome(kNetwork, OutcomeKind::Applied);
}

NetworkConfiguration::NetworkConfiguration(ConsoleOperations& console)
    : console_(console), link_(LinkToSelected(console)) {}

bool NetworkConfiguration::Send(const NetworkFields& fields, ProgressReporter& progress) {
    const ConsoleState& state = console_.state();
    const DeviceEntry* entry = state.selectedEntry();
    // A copy of the entry as it is now. With no selection, the target carries a default MAC and
    // address.
    const DeviceEntry current = entry ? *entry : DeviceEntry{};
    const NetworkTarget target{
        current.macAddress, current.ipAddress, state.statusPorts(),
        [&state](const Ipv4Address& address) { return state.IsAddressAvailable(address); }};
    // RunAndShow shows the outcome's box; Send passes on only whether the change was applied.
    return RunAndShow(progress,
                      [&](ProgressReporter& shown) {
                          return ChangeNetworkSettings(link_, target, fields, shown);
                      })
        .applied();
}

}  // namespace q58
