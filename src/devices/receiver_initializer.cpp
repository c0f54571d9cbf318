#include "devices/receiver_initializer.h"

#include <algorithm>
#include <optional>
#include <span>

#include "devices/address_change.h"
#include "devices/pumped_status_wait.h"
#include "devices/static_arp_entry.h"
#include "formats/command_messages.h"
#include "platform/prompts.h"

namespace q58 {
namespace {

constexpr int kProgressStep = 20;
constexpr const char* kUnableToInitialize = "Unable to initialize Q58";

std::string AddressProblemText(const DeviceEntry& entry, const char* problem) {
    return "The IP address you wish to use for device " + FormatMac(entry.macAddress) + " (" +
           FormatIpv4(entry.ipAddress) + ")\n" + problem + "\n\nPlease select a new IP address";
}

// Another entry's address or one of the host's; the receiver's own current address is free.
bool IsTakenByOthers(const Ipv4Address& address, const DeviceList& devices, std::size_t selected,
                     const HostAddressList& hosts) {
    const auto entries = devices.valid();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i != selected && entries[i].ipAddress == address) {
            return true;
        }
    }
    const auto own =
        std::span(hosts.addresses).first(std::min<std::size_t>(hosts.count, kMaxHostAddresses));
    return std::find(own.begin(), own.end(), address) != own.end();
}

}  // namespace

bool StatusShowsDefaults(const StatusPacket& status, const Ipv4Address& newAddress) {
    const Ipv4Address gateway = status.defaultGateway();
    return status.statusDestIp() == Ipv4Address{255, 255, 255, 255} &&
           status.subnetMask() == Ipv4Address{255, 255, 255, 0} &&
           std::equal(newAddress.begin(), newAddress.begin() + 3, gateway.begin()) &&
           status.destUdpPort() == kDefaultDestUdpPort && status.netCode() == kNetworkCommandCode &&
           (status.netFlags() & kOptionIgmpFilter) == 0;
}

ReceiverInitializer::Outcome ReceiverInitializer::ChangeIp(DeviceListEditor& list,
                                                           const Ipv4Address& newAddress,
                                                           const std::string& macText,
                                                           ProgressReporter& progress) {
    const std::size_t selected = list.selectedIndex();
    if (selected >= list.deviceCount()) {
        return Outcome::Close;
    }
    const DeviceEntry current = list.devices().entries[selected];
    if (IsTakenByOthers(newAddress, list.devices(), selected, list.hosts())) {
        ShowWarning(AddressProblemText(current, "is already in use."));
        return Outcome::StayOpen;
    }
    if (!IsOnHostNetwork(newAddress, list.hosts())) {
        ShowWarning(AddressProblemText(current, "does not belong to this network."));
        return Outcome::StayOpen;
    }
    if (!IsValidMacText(macText)) {
        ShowError("Invalid MAC address");
        return Outcome::StayOpen;
    }
    // Without a usable port there is nothing to send the receiver's status to.
    if (list.statusPorts().empty()) {
        ShowError(kUnableToInitialize);
        return Outcome::StayOpen;
    }
    if (!CheckNeighbourEntryFor(newAddress)) {
        return Outcome::StayOpen;
    }
    // Held until this returns, so it goes on every path.
    const std::optional<StaticArpEntry> neighbour =
        StaticArpEntry::Add(newAddress, current.macAddress);
    if (!neighbour) {
        ShowError(kUnableToInitialize);
        return Outcome::StayOpen;
    }
    const std::uint16_t statusPort = list.statusPorts().front();
    const NetworkSettings settings = ResetToDefaultSettings(newAddress, statusPort);

    progress.Open();
    int position = 0;
    const bool echoed = SendNetworkSettings(settings, [&](int) {
        position += kProgressStep;
        progress.SetProgress(position);
    });
    if (!echoed) {
        ShowError(kUnableToInitialize);
        progress.Close();
        return Outcome::Close;
    }
    // The receiver took the command: the list follows it at once, confirmed or not.
    DeviceEntry& entry = list.devices().entries[selected];
    entry.ipAddress = newAddress;
    entry.statusPort = statusPort;
    list.SetState(selected, DeviceState::Responding);

    status_.SetReceiverIpText(FormatIpv4(newAddress));
    status_.SetStatusPort(statusPort);
    status_.OpenStatusSocket();
    DrainAndWaitPumped(status_, list.waitPump());
    const bool arrived = WaitForStatusPumped(status_, kConfirmWaitMs, list.waitPump());
    status_.CloseStatusSocket();
    if (!arrived) {
        ShowError("Unable to apply new network settings to Q58");
        progress.Close();
        return Outcome::StayOpen;
    }
    progress.SetProgress(position + kProgressStep);
    if (StatusShowsDefaults(status_.packet(), newAddress)) {
        ShowSuccess("Q58 successfully initialized");
    } else {
        ShowError(kUnableToInitialize);
    }
    progress.Close();
    return Outcome::Close;
}

}  // namespace q58
