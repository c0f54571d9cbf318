#pragma once

// The console's device list as the "Manage Device List" dialog edits it: a working copy with a
// state per slot, and the steps of the dialog's buttons. The dialog holds buttons and rows; the
// steps here need no window, so tests and other front ends drive them directly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/outcome.h"
#include "config/receiver_wait.h"
#include "devices/device_detector.h"
#include "formats/device_list.h"
#include "formats/host_addresses.h"
#include "platform/progress_reporter.h"
#include "status/receiver_status.h"

namespace q58 {

// Shown, never saved. The values are those of the slot states the dialog keeps.
enum class DeviceState : std::uint32_t { NoResponse = 0, Responding = 1, Untested = 2 };

// What the console hands to the dialog and, on "Save and Exit", takes back.
struct DeviceListCopy {
    DeviceList devices;
    std::uint32_t selectedIndex = 0;
    HostAddressList hosts;
    std::vector<std::uint16_t> statusPorts;
};

// The progress of "Check Device Status", which names the receiver being checked.
class StatusCheckProgress : public ProgressReporter {
public:
    virtual void SetCaption(const std::string& caption) = 0;
};

struct PendingDevice {
    Ipv4Address address{};
    MacAddress mac{};
    std::uint16_t port = 0;
};

class DeviceListEditor {
public:
    explicit DeviceListEditor(std::filesystem::path portHistoryPath = kPortHistoryFileName);
    DeviceListEditor(const DeviceListEditor&) = delete;
    DeviceListEditor& operator=(const DeviceListEditor&) = delete;

    // Runs between the slices of every status wait, so a window can repaint.
    void SetWaitPump(WaitPump pump) { pump_ = std::move(pump); }
    const WaitPump& waitPump() const { return pump_; }
    // How the steps here wait for a receiver's status.
    ReceiverWait statusWait() const { return ReceiverWait(pump_); }

    // A run starts from the console's copies: every state untested, and the receiver selected
    // now remembered by its MAC.
    void Load(const DeviceListCopy& copy);
    // The working table and snapshots, selecting the last entry with the remembered MAC (else
    // the first).
    DeviceListCopy Saved() const;

    const DeviceList& devices() const { return devices_; }
    DeviceList& devices() { return devices_; }
    std::size_t deviceCount() const { return devices_.valid().size(); }
    DeviceState state(std::size_t slot) const { return states_[slot]; }
    void SetState(std::size_t slot, DeviceState state) { states_[slot] = state; }
    std::uint32_t selectedIndex() const { return selectedIndex_; }
    void Select(std::uint32_t index) { selectedIndex_ = index; }
    const HostAddressList& hosts() const { return hosts_; }
    const std::vector<std::uint16_t>& statusPorts() const { return statusPorts_; }
    const MacAddress& rememberedMac() const { return rememberedMac_; }
    DeviceDetector& detector() { return detector_; }
    ReceiverStatus& status() { return status_; }

    // "Auto-Detect Devices...": before the listening period nothing may hold a status port or
    // a neighbour entry of a listed receiver; after it the detector's table replaces the list.
    void PrepareDetection();
    void TakeDetectionResults();

    // "Check Device Status": the selected rows, or every listed receiver when none is selected.
    std::vector<std::size_t> CheckTargets(std::span<const std::size_t> selectedRows) const;
    // Each receiver turns responding when a status datagram from its address and MAC arrives on
    // its status port within the wait, and no response otherwise. The progress advances by
    // 100 / n (whole numbers) per receiver.
    void CheckDevices(std::span<const std::size_t> rows, StatusCheckProgress& progress);

    // "Remove Selected Devices": exactly these rows, each after its neighbour entry is removed;
    // the states move with their entries.
    void RemoveDevices(std::span<const std::size_t> rows);

    // The manual entry's acceptance test: not listed, not the host's, on one of the host's
    // networks. Records the pending device when it passes (Applied); a refusal
    // (Procedure::ManualDevice, AddressUnavailable) names the MAC and address.
    Outcome AcceptManualDevice(const Ipv4Address& address, const MacAddress& mac,
                               std::uint16_t port);
    // Gives the pending device its address and status port by MAC, confirms it from its status
    // and appends it as responding (Procedure::ManualDevice). A receiver whose change was not
    // confirmed keeps whatever address it took and is not listed.
    Outcome AddPendingDevice();
    const PendingDevice& pendingDevice() const { return pending_; }

    // "Change Device IP Address...": the own status socket closes first; each selected row is
    // selected in turn; at the end the neighbour entry of the last receiver's former address
    // goes.
    void BeginAddressChanges();
    void SelectForAddressChange(std::size_t row);
    void EndAddressChanges();

private:
    DeviceList devices_;
    std::uint32_t selectedIndex_ = 0;
    std::array<DeviceState, kMaxDevices> states_{};
    HostAddressList hosts_;
    std::vector<std::uint16_t> statusPorts_;
    ReceiverStatus status_;
    DeviceDetector detector_;
    MacAddress rememberedMac_{};
    PendingDevice pending_;
    std::optional<Ipv4Address> lastChangedAddress_;
    WaitPump pump_;
};

// "Checking device %02X-%02X-%02X-%02X-%02X-%02X"
std::string CheckingDeviceCaption(const MacAddress& mac);
// The Device Type column: "Q58" for code 1 and for the code 3 of every entry the console
// creates; other codes as their number.
std::string DeviceTypeName(std::uint8_t deviceType);

}  // namespace q58
