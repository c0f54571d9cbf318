/*
 * Keeps the dialog's working copy of the device list with one state per slot, and carries out each
 * button's step on it. Load resets everything from the console's copy and remembers the selected
 * receiver by MAC, which Saved turns back into an index. Detection runs as PrepareDetection, the
 * detector's own run, then TakeDetectionResults. Status checks and the manual add share the one
 * status_ socket, opening it before each wait and closing it after, so only one wait runs at a
 * time. Address changes run as BeginAddressChanges, one SelectForAddressChange per row, then
 * EndAddressChanges.
 */
#include "devices/device_list_editor.h"

#include <algorithm>
#include <functional>

#include "config/command_channel.h"
#include "devices/address_change.h"
#include "devices/host_network_utils.h"
#include "devices/static_arp_entry.h"

namespace q58 {

DeviceListEditor::DeviceListEditor(std::filesystem::path portHistoryPath) {
    // The detector reads and writes its port history at this path, not the working directory.
    detector_.SetPortHistoryPath(std::move(portHistoryPath));
    states_.fill(DeviceState::Untested);
}

void DeviceListEditor::Load(const DeviceListCopy& copy) {
    devices_ = copy.devices;
    selectedIndex_ = copy.selectedIndex;
    hosts_ = copy.hosts;
    statusPorts_ = copy.statusPorts;
    states_.fill(DeviceState::Untested);
    // When the selected index lies past the listed entries, a default MAC is remembered instead of
    // a receiver's.
    const auto entries = devices_.valid();
    rememberedMac_ =
        selectedIndex_ < entries.size() ? entries[selectedIndex_].macAddress : MacAddress{};
    // Cleared so that nothing pending or changed in an earlier run carries into this one.
    pending_ = {};
    lastChangedAddress_.reset();
}

DeviceListCopy DeviceListEditor::Saved() const {
    // As when the console rebuilds its selector.
    return {devices_, SelectedIndexForMac(devices_, rememberedMac_), hosts_, statusPorts_};
}

void DeviceListEditor::PrepareDetection() {
    // Closed first so the detector can bind the status ports; the removal results are ignored, so
    // an address without an entry does not stop the run.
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
    // Every receiver the detector heard is marked responding; the other slots become untested,
    // e.g. three detected gives slots 0 to 2 responding.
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
    // Rows past the list are dropped, then sorted and deduplicated: {4, 1, 1, 9} with five devices
    // gives {1, 4}.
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
    ProgressScope shown(progress);
    // Integer division, so three rows advance 33 each and end at 99; no rows gives a step of 0.
    const int step = rows.empty() ? 0 : 100 / static_cast<int>(rows.size());
    for (const std::size_t row : rows) {
        // Compared with the current count, so a stale row is skipped rather than read past the
        // list.
        if (row >= deviceCount()) {
            continue;
        }
        const DeviceEntry entry = devices_.entries[row];
        progress.SetCaption(CheckingDeviceCaption(entry.macAddress));
        status_.SetReceiverIpText(FormatIpv4(entry.ipAddress));
        // The filter limits the wait to this receiver's datagrams; the socket is reopened per row
        // because each entry has its own status port.
        status_.SetMacFilter(entry.macAddress);
        status_.SetStatusPort(entry.statusPort);
        status_.OpenStatusSocket();
        // The first datagram may have been queued before the check began; the second counts.
        const bool answered = confirmByStatus(status_, statusWait());
        states_[row] = answered ? DeviceState::Responding : DeviceState::NoResponse;
        status_.CloseStatusSocket();
        shown.Advance(step);
    }
}

void DeviceListEditor::RemoveDevices(std::span<const std::size_t> rows) {
    std::vector<std::size_t> doomed(rows.begin(), rows.end());
    // From the back, so the rows still to go keep their indexes.
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    // Deduplicated so a repeated row cannot remove the entry that slid into its place.
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (const std::size_t row : doomed) {
        // Read on every pass because each removal shrinks the list.
        const std::size_t count = deviceCount();
        if (row >= count) {
            continue;
        }
        // The neighbour entry goes while the entry still gives its address.
        RemoveStaticArpEntry(devices_.entries[row].ipAddress);
        devices_.Remove(row);
        // States after the row move down one place and the freed last slot turns untested: with
        // four devices, removing row 1 moves states 2 and 3 to 1 and 2, and slot 3 becomes
        // untested.
        std::copy(states_.begin() + static_cast<std::ptrdiff_t>(row + 1),
                  states_.begin() + static_cast<std::ptrdiff_t>(count),
                  states_.begin() + static_cast<std::ptrdiff_t>(row));
        states_[count - 1] = DeviceState::Untested;
    }
}

Outcome DeviceListEditor::AcceptManualDevice(const Ipv4Address& address, const MacAddress& mac,
                                             std::uint16_t port) {
    // Only a test: nothing is sent, and a refusal leaves any earlier pending device in place.
    if (IsAddressInUse(address, devices_, hosts_) || !IsOnHostNetwork(address, hosts_)) {
        return Refusal(Procedure::ManualDevice, Reason::AddressUnavailable).About(mac, address);
    }
    pending_ = {address, mac, port};
    return MakeOutcome(Procedure::ManualDevice, OutcomeKind::Applied);
}

Outcome DeviceListEditor::AddPendingDevice() {
    // A copy, so every outcome below names the device that was attempted.
    const PendingDevice device = pending_;
    const NetworkSettings settings = ManualEntrySettings(device.address, device.port);
    const auto outcome = [&](OutcomeKind kind, Reason reason = Reason::None) {
        return MakeOutcome(Procedure::ManualDevice, kind, reason).About(device.mac, device.address);
    };
    // Decided before anything is sent, so a refusal here leaves the receiver untouched.
    if (!NeighbourEntryPossibleFor(device.address)) {
        return outcome(OutcomeKind::Refused, Reason::NoNeighbourHelper);
    }
    if (!SendSettingsByMac(settings, device.mac, statusWait())) {
        return outcome(OutcomeKind::NoEcho);
    }
    // Any datagram from the new address counts: a MAC filter left by a status check must not
    // apply here.
    status_.ClearMacFilter();
    status_.SetStatusPort(device.port);
    status_.OpenStatusSocket();
    status_.SetReceiverIpText(FormatIpv4(device.address));
    const bool arrived = confirmByStatus(status_, statusWait());
    status_.CloseStatusSocket();
    if (!arrived) {
        return outcome(OutcomeKind::NoFreshStatus);
    }
    // A status that arrived but does not show the sent settings leaves the device unlisted.
    if (!StatusShowsSettings(status_.packet(), settings)) {
        return outcome(OutcomeKind::NotConfirmed);
    }
    // At this point the receiver has already taken and confirmed its settings; only the listing
    // fails.
    if (!devices_.Append(device.address, device.mac, device.port)) {
        return outcome(OutcomeKind::Refused, Reason::DeviceListFull);
    }
    // Append puts the new device in the last slot.
    states_[deviceCount() - 1] = DeviceState::Responding;
    return outcome(OutcomeKind::Applied);
}

void DeviceListEditor::BeginAddressChanges() {
    // Frees the status port for the change flow and forgets any address from an earlier run.
    status_.CloseStatusSocket();
    lastChangedAddress_.reset();
}

void DeviceListEditor::SelectForAddressChange(std::size_t row) {
    // An out-of-range row keeps the previous selection and remembered address.
    if (row >= deviceCount()) {
        return;
    }
    selectedIndex_ = static_cast<std::uint32_t>(row);
    // Overwritten on each call, so only the last selected row's former address is removed at the
    // end.
    lastChangedAddress_ = devices_.entries[row].ipAddress;
}

void DeviceListEditor::EndAddressChanges() {
    if (lastChangedAddress_) {
        RemoveStaticArpEntry(*lastChangedAddress_);
    }
    // Reset so that a second EndAddressChanges removes nothing.
    lastChangedAddress_.reset();
}

std::string CheckingDeviceCaption(const MacAddress& mac) {
    return "Checking device " + FormatMac(mac);
}

std::string DeviceTypeName(std::uint8_t deviceType) {
    // Any other code shows as its decimal number, e.g. 7 gives "7".
    if (deviceType == 1 || deviceType == kDetectedDeviceType) {
        return "Q58";
    }
    return std::to_string(deviceType);
}

}  // namespace q58
