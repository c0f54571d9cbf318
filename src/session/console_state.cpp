#include "session/console_state.h"

#include <algorithm>

#include "devices/address_rule.h"

namespace q58 {

ConsoleState::ConsoleState(std::filesystem::path directory)
    : statusTicker(
          receiverStatus,
          [this]() -> std::optional<Ipv4Address> {
              const DeviceEntry* entry = selectedEntry();
              return entry ? std::optional(entry->ipAddress) : std::nullopt;
          },
          &signalHistory),
      directory_(std::move(directory)) {
    detector.SetPortHistoryPath(FilePath(kPortHistoryFileName));
}

const DeviceEntry* ConsoleState::selectedEntry() const {
    const auto entries = devices.valid();
    return selectedIndex < entries.size() ? &entries[selectedIndex] : nullptr;
}

std::string ConsoleState::selectedAddressText() const {
    const DeviceEntry* entry = selectedEntry();
    return entry ? FormatIpv4(entry->ipAddress) : std::string();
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

void ConsoleState::TakeDetectorResults(const DeviceDetector& from, bool takeDevices) {
    const DetectionResults results = from.GetResults();
    if (takeDevices) {
        devices = results.devices;
    }
    statusPorts.fill(0);
    statusPortCount =
        static_cast<std::uint32_t>(std::min(results.statusPorts.size(), statusPorts.size()));
    std::copy_n(results.statusPorts.begin(), statusPortCount, statusPorts.begin());
    hostAddresses = from.GetHostAddresses();
}

void ConsoleState::PointStatusAtSelection() {
    receiverStatus.SetReceiverIpText(selectedAddressText());
    receiverStatus.ResetUncorrectableTotal();
    if (const DeviceEntry* entry = selectedEntry()) {
        signalHistory.Follow(entry->macAddress);
    }
    // The panel's "Receiver IP Address" follows at once, not with the next datagram.
    statusTicker.RequestTick();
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
