#include "devices/device_list_editor.h"

#include <algorithm>
#include <functional>

#include "devices/address_change.h"
#include "devices/host_network_utils.h"
#include "devices/static_arp_entry.h"
#include "formats/device_messages.h"
#include "platform/prompts.h"

namespace q58 {

DeviceListEditor::DeviceListEditor(std::filesystem::path portHistoryPath) {
    detector_.SetPortHistoryPath(std::move(portHistoryPath));
    states_.fill(DeviceState::Untested);
}

void DeviceListEditor::Load(const DeviceListCopy& copy) {
    devices_ = copy.devices;
    selectedIndex_ = copy.selectedIndex;
    hosts_ = copy.hosts;
    statusPorts_ = copy.statusPorts;
    states_.fill(DeviceState::Untested);
    const auto entries = devices_.valid();
    rememberedMac_ =
        selectedIndex_ < entries.size() ? entries[selectedIndex_].macAddress : MacAddress{};
    pending_ = {};
    lastChangedAddress_.reset();
}

DeviceListCopy DeviceListEditor::Saved() const {
    DeviceListCopy copy{devices_, 0, hosts_, statusPorts_};
    const auto entries = devices_.valid();
    // The last entry with the MAC wins, as when the console rebuilds its selector.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].macAddress == rememberedMac_) {
            copy.selectedIndex = static_cast<std::uint32_t>(i);
        }
    }
    return copy;
}

void DeviceListEditor::PrepareDetection() {
    status_.CloseStatusSocket();
    for (const DeviceEntry& entry : devices_.valid()) {
        RemoveStaticArpEntry(entry.ipAddress);
    }
}

void DeviceListEditor::TakeDetectionResults() {
    DetectionResults results = detector_.GetResults();
    // Replaced, not merged: a receiver that was not heard is gone.
    devices_ = results.devices;
    statusPorts_ = std::move(results.statusPorts);
    hosts_ = detector_.GetHostAddresses();
    const std::size_t detected = deviceCount();
    for (std::size_t slot = 0; slot < states_.size(); ++slot) {
        states_[slot] = slot < detected ? DeviceState::Responding : DeviceState::Untested;
    }
}

std::vector<std::size_t> DeviceListEditor::CheckTargets(
    std::span<const std::size_t> selectedRows) const {
    std::vector<std::size_t> rows;
    const std::size_t count = deviceCount();
    if (selectedRows.empty()) {
        for (std::size_t row = 0; row < count; ++row) {
            rows.push_back(row);
        }
        return rows;
    }
    for (const std::size_t row : selectedRows) {
        if (row < count) {
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void DeviceListEditor::CheckDevices(std::span<const std::size_t> rows,
                                    StatusCheckProgress& progress) {
    progress.Open();
    const int step = rows.empty() ? 0 : 100 / static_cast<int>(rows.size());
    int position = 0;
    for (const std::size_t row : rows) {
        if (row >= deviceCount()) {
            continue;
        }
        const DeviceEntry entry = devices_.entries[row];
        progress.SetCaption(CheckingDeviceCaption(entry.macAddress));
        status_.SetReceiverIpText(FormatIpv4(entry.ipAddress));
        status_.SetMacFilter(entry.macAddress);
        status_.SetStatusPort(entry.statusPort);
        status_.OpenStatusSocket();
        // The first datagram may have been queued before the check began; the second counts.
        DrainAndWaitPumped(status_, pump_);
        const bool answered = WaitForStatusPumped(status_, kConfirmWaitMs, pump_);
        states_[row] = answered ? DeviceState::Responding : DeviceState::NoResponse;
        status_.CloseStatusSocket();
        position += step;
        progress.SetProgress(position);
    }
    progress.Close();
}

void DeviceListEditor::RemoveDevices(std::span<const std::size_t> rows) {
    std::vector<std::size_t> doomed(rows.begin(), rows.end());
    // From the back, so the rows still to go keep their indexes.
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (const std::size_t row : doomed) {
        const std::size_t count = deviceCount();
        if (row >= count) {
            continue;
        }
        RemoveStaticArpEntry(devices_.entries[row].ipAddress);
        devices_.Remove(row);
        std::copy(states_.begin() + static_cast<std::ptrdiff_t>(row + 1),
                  states_.begin() + static_cast<std::ptrdiff_t>(count),
                  states_.begin() + static_cast<std::ptrdiff_t>(row));
        states_[count - 1] = DeviceState::Untested;
    }
}

bool DeviceListEditor::AcceptManualDevice(const Ipv4Address& address, const MacAddress& mac,
                                          std::uint16_t port) {
    if (IsAddressInUse(address, devices_, hosts_) || !IsOnHostNetwork(address, hosts_)) {
        return false;
    }
    pending_ = {address, mac, port};
    return true;
}

bool DeviceListEditor::AddPendingDevice() {
    if (!CheckNeighbourEntryFor(pending_.address)) {
        return false;
    }
    const PendingDevice device = pending_;
    const NetworkSettings settings = ManualEntrySettings(device.address, device.port);
    const auto confirmed = [&]() -> bool {
        if (!SendSettingsByMac(settings, device.mac)) {
            return false;
        }
        // Any datagram from the new address counts: a MAC filter left by a status check must
        // not apply here.
        status_.ClearMacFilter();
        status_.SetStatusPort(device.port);
        status_.OpenStatusSocket();
        status_.SetReceiverIpText(FormatIpv4(device.address));
        DrainAndWaitPumped(status_, pump_);
        const bool arrived = WaitForStatusPumped(status_, kConfirmWaitMs, pump_);
        status_.CloseStatusSocket();
        return arrived && StatusShowsSettings(status_.packet(), settings);
    };
    // A receiver whose change was not confirmed keeps whatever address it took and is not
    // listed.
    if (!confirmed()) {
        ShowError(UnableToCommunicateText(device.mac, device.address));
        return false;
    }
    if (!devices_.Append(device.address, device.mac, device.port)) {
        ShowError(kDeviceListFullText);
        return false;
    }
    states_[deviceCount() - 1] = DeviceState::Responding;
    return true;
}

void DeviceListEditor::BeginAddressChanges() {
    status_.CloseStatusSocket();
    lastChangedAddress_.reset();
}

void DeviceListEditor::SelectForAddressChange(std::size_t row) {
    if (row >= deviceCount()) {
        return;
    }
    selectedIndex_ = static_cast<std::uint32_t>(row);
    lastChangedAddress_ = devices_.entries[row].ipAddress;
}

void DeviceListEditor::EndAddressChanges() {
    if (lastChangedAddress_) {
        RemoveStaticArpEntry(*lastChangedAddress_);
    }
    lastChangedAddress_.reset();
}

std::string CheckingDeviceCaption(const MacAddress& mac) {
    return "Checking device " + FormatMac(mac);
}

std::string DeviceTypeName(std::uint8_t deviceType) {
    if (deviceType == 1 || deviceType == kDetectedDeviceType) {
        return "Q58";
    }
    return std::to_string(deviceType);
}

}  // namespace q58
