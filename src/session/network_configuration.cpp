#include "session/network_configuration.h"

#include <algorithm>

#include "devices/address_change.h"
#include "devices/host_network_utils.h"
#include "platform/progress_reporter.h"
#include "platform/prompts.h"
#include "session/console_operations.h"
#include "session/console_state.h"

namespace q58 {
namespace {

constexpr std::uint8_t kOptionAlwaysSet = 0x01;
constexpr int kProgressStep = 20;

// The entry of the console's port list that holds `port`, else the first one.
std::optional<std::size_t> StatusPortIndexOf(const ConsoleState& state, std::uint16_t port) {
    const std::size_t count =
        std::min<std::size_t>(state.statusPortCount, state.statusPorts.size());
    if (count == 0) {
        return std::nullopt;
    }
    const auto begin = state.statusPorts.begin();
    const auto end = begin + static_cast<std::ptrdiff_t>(count);
    const auto found = std::find(begin, end, port);
    return found == end ? 0 : static_cast<std::size_t>(found - begin);
}

bool OnSameSubnet(const Ipv4Address& a, const Ipv4Address& b, const Ipv4Address& mask) {
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if ((a[i] & mask[i]) != (b[i] & mask[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string IntegerRangeText(int low, int high) {
    return "Please enter an integer between " + std::to_string(low) + " and " +
           std::to_string(high) + ".";
}

std::string AddressUnavailableText(const MacAddress& mac, const Ipv4Address& current) {
    return "The IP address you wish to use for device " + FormatMac(mac) + " (" +
           FormatIpv4(current) +
           ")\nis not on this network or is already in use.\n\nPlease select a new IP address";
}

NetworkFields NetworkFieldsOnOpening(const ConsoleState& state) {
    NetworkFields fields;
    const DeviceEntry* entry = state.selectedEntry();
    if (state.receiverStatus.IsCurrent()) {
        const StatusPacket& status = state.receiverStatus.packet();
        if (entry != nullptr) {
            fields.receiverIp = entry->ipAddress;
        }
        fields.statusDestIp = status.statusDestIp();
        fields.subnetMask = status.subnetMask();
        fields.defaultGateway = status.defaultGateway();
        fields.destUdpPort = status.destUdpPort();
        fields.statusPortIndex = StatusPortIndexOf(state, entry ? entry->statusPort : 0);
        fields.igmpFilter = (status.netFlags() & kNetIgmpFilter) != 0;
        return fields;
    }
    const AppliedSettings& applied = state.appliedSettings;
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
    if (state.hostAddresses.count > 0) {
        fields.statusDestIp = state.hostAddresses.addresses[0];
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
    settings.destUdpPort = static_cast<std::uint16_t>(fields.destUdpPort);
    settings.receiverIp = fields.receiverIp.value_or(Ipv4Address{});
    settings.statusDestPort = statusPort;
    settings.code = kNetworkCommandCode;
    settings.options = kOptionAlwaysSet | (fields.igmpFilter ? kOptionIgmpFilter : 0);
    return settings;
}

NetworkConfiguration::NetworkConfiguration(ConsoleOperations& console) : console_(console) {
    channel_.host = console.state().selectedAddressText();
    channel_.port = kNetworkSettingsPort;
}

bool NetworkConfiguration::Send(const NetworkFields& fields, ProgressReporter& progress) {
    if (fields.destUdpPort < kMinDestUdpPort || fields.destUdpPort > kMaxDestUdpPort) {
        ShowWarning(IntegerRangeText(kMinDestUdpPort, kMaxDestUdpPort));
        return false;
    }
    ConsoleState& state = console_.state();
    const DeviceEntry* entry = state.selectedEntry();
    const DeviceEntry current = entry ? *entry : DeviceEntry{};
    const Ipv4Address newAddress = fields.receiverIp.value_or(Ipv4Address{});
    if (!state.IsAddressAvailable(newAddress)) {
        ShowWarning(AddressUnavailableText(current.macAddress, current.ipAddress));
        return false;
    }
    // Every port the receiver may report to is in the list; with none there is nothing to send.
    if (!fields.statusPortIndex || *fields.statusPortIndex >= state.statusPortCount ||
        *fields.statusPortIndex >= state.statusPorts.size()) {
        return false;
    }
    const NetworkSettings settings =
        NetworkSettingsFromFields(fields, state.statusPorts[*fields.statusPortIndex]);
    if (settings.statusDestPort == settings.destUdpPort) {
        ShowError(kStatusPortClashText);
        return false;
    }
    if (!OnSameSubnet(settings.receiverIp, settings.defaultGateway, settings.subnetMask)) {
        ShowError(kGatewaySubnetText);
        return false;
    }
    progress.Open();
    const bool applied = Apply(settings, progress);
    if (applied) {
        ShowSuccess(kConfigurationAppliedText);
        RemoveStaticArpEntry(current.ipAddress);
        state.appliedSettings.ApplyNetwork(settings);
    } else {
        ShowError(kNetworkApplyFailedText);
    }
    progress.Close();
    return applied;
}

bool NetworkConfiguration::Apply(const NetworkSettings& settings, ProgressReporter& progress) {
    const NetworkSettingsCommand command = BuildNetworkSettingsCommand(settings);
    channel_.port = kNetworkSettingsPort;
    channel_.data = command;
    int percent = 0;
    const bool echoed = RetryExchange(
        kExchangeAttempts, [this] { return channel_.send(); },
        [&](int attempt) {
            percent = kProgressStep * attempt;
            progress.SetProgress(percent);
        });
    channel_.data = {};
    if (!echoed) {
        return false;
    }
    // The receiver may have moved already: the console listens where it now reports, whatever
    // the confirmation below finds.
    FollowSelectedReceiver(console_, settings.receiverIp, settings.statusDestPort);
    channel_.host = FormatIpv4(settings.receiverIp);
    ReceiverStatus& status = console_.state().receiverStatus;
    if (!confirmByStatus(status)) {
        return false;
    }
    progress.SetProgress(percent + kProgressStep);
    return StatusShowsSettings(status.packet(), settings);
}

}  // namespace q58
