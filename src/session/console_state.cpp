/*
 * The selection is an index into the table's valid entries and is checked wherever it is used, so
 * an index beyond them yields no entry rather than a fault. PointStatusAtSelection and
 * BindStatusPort tie the status record, signal history and ticker to the selection.
 */
#include "session/console_state.h"

#include <algorithm>

#include "devices/address_rule.h"

namespace q58 {

ConsoleState::ConsoleState(std::filesystem::path directory)
    : directory_(std::move(directory)),
      statusTicker_(
          receiverStatus_,
          [this]() -> std::optional<Ipv4Address> {
              // Asked at each tick, so the ticker follows the current selection, and gets none
              // when the index has no entry.
              const DeviceEntry* entry = selectedEntry();
              return entry ? std::optional(entry->ipAddress) : std::nullopt;
          },
          &signalHistory_) {
    detector_.SetPortHistoryPath(FilePath(kPortHistoryFileName));
}

void ConsoleState::TakeSavedDeviceList(const DeviceListFile& saved) {
    devices_ = saved.devices;
    deviceListLoaded_ = true;
    // A saved index of 5 with three valid entries becomes 0.
    selectedIndex_ = saved.selectedIndex < devices_.valid().size() ? saved.selectedIndex : 0;
}

std::optional<DeviceListFile> ConsoleState::ReadSavedDeviceList() const {
    return ReadDeviceListFile(FilePath(kDeviceListFileName));
}

const DeviceEntry* ConsoleState::selectedEntry() const {
    const auto entries = devices_.valid();
    return selectedIndex_ < entries.size() ? &entries[selectedIndex_] : nullptr;
}

std::string ConsoleState::selectedAddressText() const {
    const DeviceEntry* entry = selectedEntry();
    return entry ? FormatIpv4(entry->ipAddress) : std::string();
}

bool ConsoleState::MoveSelectedReceiver(const Ipv4Address& address, std::uint16_t statusPort) {
    if (selectedEntry() == nullptr) {
        return false;
    }
    DeviceEntry& entry = devices_.entries[selectedIndex_];
    entry.ipAddress = address;
    entry.statusPort = statusPort;
    return true;
}

void ConsoleState::SetStatusPorts(std::vector<std::uint16_t> ports) {
    // Cut from the end, keeping list order: twelve ports keep the first kDefaultStatusPortCount.
    if (ports.size() > kDefaultStatusPortCount) {
        ports.resize(kDefaultStatusPortCount);
    }
    statusPorts_ = std::move(ports);
}

void ConsoleState::TakeDetectorResults(const DeviceDetector& from, bool takeDevices) {
    DetectionResults results = from.GetResults();
    if (takeDevices) {
        devices_ = results.devices;
    }
    SetStatusPorts(std::move(results.statusPorts));
    hostAddresses_ = from.GetHostAddresses();
}

void ConsoleState::LoadDefaultSettings() {
    // Cleared first, so a failed read leaves defaultLoaded false while the earlier record stays.
    appliedSettings_.defaultLoaded = false;
    if (const auto record = ReadSettingsFile(FilePath(kDefaultSettingsFileName))) {
        appliedSettings_.record = *record;
        appliedSettings_.defaultLoaded = true;
    }
}

ReceiverLink ConsoleState::SelectedLink() {
    // Members given as {} stay empty; nobody follows the receiver unless LinkToSelected sets
    // follow.
    return {selectedAddressText(),  receiverStatus_, appliedSettings_, {}, {},
            ReceiverWait(waitPump_)};
}

void ConsoleState::SetWaitPump(WaitPump pump) {
    waitPump_ = std::move(pump);
    // The selected-receiver procedures and the detector both wait through this one pump.
    detector_.SetWaitPump(waitPump_);
}

void ConsoleState::PointStatusAtSelection() {
    receiverStatus_.SetReceiverIpText(selectedAddressText());
    receiverStatus_.ResetUncorrectableTotal();
    if (const DeviceEntry* entry = selectedEntry()) {
        signalHistory_.Follow(entry->macAddress);
    }
    // The panel's "Receiver IP Address" follows at once, not with the next datagram.
    statusTicker_.RequestTick();
}

void ConsoleState::BindStatusPort(std::uint16_t port) {
    // Closed before the port changes, so the socket opens again on the new port.
    receiverStatus_.CloseStatusSocket();
    receiverStatus_.SetStatusPort(port);
    receiverStatus_.OpenStatusSocket();
}

bool ConsoleState::IsAddressOfAnotherReceiver(const Ipv4Address& address) const {
    const auto entries = devices_.valid();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The selected entry is skipped, so keeping its own address is no clash.
        if (i != selectedIndex_ && entries[i].ipAddress == address) {
            return true;
        }
    }
    return false;
}

bool ConsoleState::IsAddressAvailable(const Ipv4Address& address) const {
    return FindAddressProblem(address, devices_, hostAddresses_, selectedIndex_) ==
           AddressProblem::kNone;
}

}  // namespace q58
