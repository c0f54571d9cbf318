/*
 * Builds the network settings a receiver is sent, sends them to its address, optionally through a
 * temporary neighbour entry for its MAC, and checks a later status against what was sent.
 */
#include "devices/address_change.h"

#include "config/command_channel.h"
#include "devices/static_arp_entry.h"
#include "formats/host_addresses.h"

namespace q58 {
namespace {

Ipv4Address GatewayOnSlash24(const Ipv4Address& address) {
    return {address[0], address[1], address[2],
            static_cast<std::uint8_t>(address[3] == 1 ? 255 : 1)};
}

}  // namespace

NetworkSettings ManualEntrySettings(const Ipv4Address& address, std::uint16_t statusPort) {
    NetworkSettings settings;
    settings.statusDestIp = {255, 255, 255, 255};
    settings.subnetMask = {255, 255, 255, 0};
    settings.defaultGateway = GatewayOnSlash24(address);
    settings.destUdpPort = kDefaultDestUdpPort;
    settings.receiverIp = address;
    settings.statusDestPort = statusPort;
    settings.code = kNetworkCommandCode;
    settings.options = 0;
    return settings;
}

NetworkSettings ResetToDefaultSettings(const Ipv4Address& address, std::uint16_t statusPort) {
    NetworkSettings settings = ManualEntrySettings(address, statusPort);
    if (address[3] == 1) {
        settings.defaultGateway[3] = 254;
    }
    return settings;
}

NetworkSettings SettingsAtNewAddress(const StatusPacket& current, const Ipv4Address& newAddress,
                                     std::uint16_t statusPort) {
    NetworkSettings settings;
    settings.statusDestIp = current.statusDestIp();
    settings.subnetMask = current.subnetMask();
    settings.defaultGateway = NetworkOf(newAddress, settings.subnetMask);
    settings.defaultGateway[3] = newAddress[3] == 1
                                     ? std::uint8_t{255}
                                     : static_cast<std::uint8_t>(settings.defaultGateway[3] | 1);
    settings.destUdpPort = current.destUdpPort();
    settings.receiverIp = newAddress;
    settings.statusDestPort = statusPort;
    settings.code = kNetworkCommandCode;
    // Of the current flags, only the IGMP filter bit is carried over.
    settings.options = current.netFlags() & kOptionIgmpFilter;
    return settings;
}

bool SendNetworkSettings(const NetworkSettings& settings, const ReceiverWait& wait,
                         ProgressReporter* progress, int step) {
    const NetworkSettingsCommand command = BuildNetworkSettingsCommand(settings);
    const CommandChannel channel(FormatIpv4(settings.receiverIp), kNetworkSettingsPort, wait);
    return RetryWithProgress([&] { return channel.send(command); }, progress, step);
}

bool SendSettingsByMac(const NetworkSettings& settings, const MacAddress& mac,
                       const ReceiverWait& wait) {
    // Nothing is sent when the neighbour entry cannot be added; the optional holds the entry for
    // the length of the send.
    std::optional<StaticArpEntry> entry = StaticArpEntry::Add(settings.receiverIp, mac);
    return entry && SendNetworkSettings(settings, wait);
}

bool StatusShowsSettings(const StatusPacket& status, const NetworkSettings& sent) {
    // The receiver address and status port are not compared here; the detector matches the status
    // by its source address instead.
    return status.statusDestIp() == sent.statusDestIp && status.subnetMask() == sent.subnetMask &&
           status.defaultGateway() == sent.defaultGateway &&
           status.destUdpPort() == sent.destUdpPort &&
           (status.netFlags() & kOptionIgmpFilter) == (sent.options & kOptionIgmpFilter) &&
           status.netCode() == sent.code;
}

}  // namespace q58
