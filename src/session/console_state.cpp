#include "session/console_state.h"

#include <algorithm>

#include "devices/address_rule.h"

namespace q58 {

ConsoleState::ConsoleState(std::filesystem::path directory) : directory_(std::move(directory)) {
    detector.SetPortHistoryPath(FilePath(kPortHistoryFileName));
    receiverStatus.SetStoreObserver([this](const StatusPacket& packet, std::uint32_t receivedAt) {
        signalHistory.Add(packet, receivedAt);
    });
}

const DeviceEntry* ConsoleState::selectedEntry() const {
    const auto entries = devices.valid();
    return selectedIndex < entries.size() ? &entries[selectedIndex] : nullptr;
}

std::string ConsoleState::selectedAddressText() const {
    const DeviceEntry* entry = selectedEntry();
    return entry ? FormatIpv4(entry->ipAddress) : std::string();
}

ReceiverLink ConsoleState::SelectedLink() {
    return {selectedAddressText(), receiverStatus, appliedSettings};
}

std::vector<std::uint16_t> ConsoleState::StatusPortList() const {
    const std::size_t count = std::min<std::size_t>(statusPortCount, statusPorts.size());
    return {statusPorts.begin(), statusPorts.begin() + static_cast<std::ptrdiff_t>(count)};
}

void ConsoleState::LoadDefaultSettings() {
    appliedSettings.defaultLoaded = false;
    if (const auto record = ReadSettingsFile(FilePath(kDefaultSettingsFileName))) {
        appliedSettings.record = *record;
        appliedSettings.defaultLoaded = true;
    }
}

std::optional<DeviceListFile> ConsoleState::ReadSavedDeviceList() const {
    return ReadDeviceListFile(FilePath(kDeviceListFileName));
}

void ConsoleState::TakeDetectorResults(bool takeDevices) {
    const DetectionResults results = detector.GetResults();
    if (takeDevices) {
        devices = results.devices;
    }
    statusPorts.fill(0);
    statusPortCount =
        static_cast<std::uint32_t>(std::min(results.statusPorts.size(), statusPorts.size()));
    std::copy_n(results.statusPorts.begin(), statusPortCount, statusPorts.begin());
    hostAddresses = detector.GetHostAddresses();
}

void ConsoleState::PointStatusAtSelection() {
    receiverStatus.SetReceiverIpText(selectedAddressText());
    receiverStatus.ResetUncorrectableTotal();
    if (const DeviceEntry* entry = selectedEntry()) {
        signalHistory.Follow(entry->macAddress);
    }
}

void ConsoleState::BindStatusPort(std::uint16_t port) {
    receiverStatus.CloseStatusSocket();
    receiverStatus.SetStatusPort(port);
    receiverStatus.OpenStatusSocket();
}

bool ConsoleState::IsAddressOfAnotherReceiver(const Ipv4Address& address) const {
    const auto entries = devices.valid();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i != selectedIndex && entries[i].ipAddress == address) {
            return true;
        }
    }
    return false;
}

bool ConsoleState::IsAddressAvailable(const Ipv4Address& address) const {
    return FindAddressProblem(address, devices, hostAddresses, selectedIndex) ==
           AddressProblem::kNone;
}

}  // namespace q58
