#pragma once

// The console's shared state, owned by the console for its whole life, behind the operations
// its procedures and dialogs need: the receivers and the selection, the host's addresses and
// the usable status ports, the status record of the selected receiver, the applied settings, and
// the files loaded at start-up. Receiver procedures do not take it whole: they get a
// ReceiverLink (SelectedLink, or LinkToSelected in console_operations.h) and what else they
// touch.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/receiver_link.h"
#include "devices/device_detector.h"
#include "formats/device_list.h"
#include "formats/host_addresses.h"
#include "formats/settings_record.h"
#include "status/receiver_status.h"
#include "status/signal_history.h"
#include "status/status_ticker.h"

namespace q58 {

class ConsoleState {
public:
    // Where DeviceList.cfg, ports.cfg and Default.Q58 live; empty means the working directory.
    explicit ConsoleState(std::filesystem::path directory = {});
    ConsoleState(const ConsoleState&) = delete;
    ConsoleState& operator=(const ConsoleState&) = delete;

    std::filesystem::path FilePath(const char* name) const { return directory_ / name; }
    const std::filesystem::path& directory() const { return directory_; }

    // The receivers. A new table leaves the selected index as it is: the caller selects.
    const DeviceList& devices() const { return devices_; }
    void SetDevices(const DeviceList& devices) { devices_ = devices; }
    // False when the table is full.
    bool AddDevice(const Ipv4Address& address, const MacAddress& mac, std::uint16_t statusPort) {
        return devices_.Append(address, mac, statusPort);
    }
    // The saved table and selection read at start-up; a selection beyond the table falls back
    // to the first entry.
    void TakeSavedDeviceList(const DeviceListFile& saved);
    // DeviceList.cfg was read whole at start-up.
    bool deviceListLoaded() const { return deviceListLoaded_; }
    // The saved selection and table, or none when the file is missing or short.
    std::optional<DeviceListFile> ReadSavedDeviceList() const;

    // The index only; ConsoleOperations::SelectReceiver makes the status record follow.
    std::uint32_t selectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(std::uint32_t index) { selectedIndex_ = index; }
    // The selected entry, or none when the table has no entry at the selected index.
    const DeviceEntry* selectedEntry() const;
    // "%d.%d.%d.%d" of the selected entry, or empty.
    std::string selectedAddressText() const;
    // The selected entry takes the address and status port; false without one.
    bool MoveSelectedReceiver(const Ipv4Address& address, std::uint16_t statusPort);

    const HostAddressList& hostAddresses() const { return hostAddresses_; }
    void SetHostAddresses(const HostAddressList& hosts) { hostAddresses_ = hosts; }
    // The usable status ports in list order, at most the ten default ones.
    const std::vector<std::uint16_t>& statusPorts() const { return statusPorts_; }
    void SetStatusPorts(std::vector<std::uint16_t> ports);
    // The usable status ports and the host's addresses from the detector's last run, and with
    // takeDevices its device table too.
    void TakeDetectorResults(bool takeDevices) { TakeDetectorResults(detector_, takeDevices); }
    // The same from another detector's run (the start-up probe's).
    void TakeDetectorResults(const DeviceDetector& from, bool takeDevices);

    // Fed by the status record with every datagram it stores.
    SignalHistory& signalHistory() { return signalHistory_; }
    const SignalHistory& signalHistory() const { return signalHistory_; }
    ReceiverStatus& receiverStatus() { return receiverStatus_; }
    const ReceiverStatus& receiverStatus() const { return receiverStatus_; }
    // The one tick of everything that shows the status record, and the view they all read.
    StatusTicker& statusTicker() { return statusTicker_; }
    DeviceDetector& detector() { return detector_; }
    AppliedSettings& appliedSettings() { return appliedSettings_; }
    const AppliedSettings& appliedSettings() const { return appliedSettings_; }
    // Only a whole record sets defaultLoaded; of a short or unreadable file nothing is used.
    void LoadDefaultSettings();

    // The start-up auto-detection runs.
    bool detecting() const { return detecting_; }
    void SetDetecting(bool detecting) { detecting_ = detecting; }
    bool hiddenToTray() const { return hiddenToTray_; }
    void SetHiddenToTray(bool hidden) { hiddenToTray_ = hidden; }

    // The selected receiver as a procedure that does not move it sees it: its address, the
    // status record and the applied settings. Nobody follows it.
    ReceiverLink SelectedLink();
    // How the procedures on the selected receiver and the detector wait (by default blocking).
    void SetWaitPump(WaitPump pump);

    // The receiver part of a selection: only the selected entry's datagrams are accepted from
    // now on, the uncorrectable total starts again, and another receiver starts a new history.
    void PointStatusAtSelection();
    void BindStatusPort(std::uint16_t port);
    // Whether the selected receiver may be given this address.
    bool IsAddressAvailable(const Ipv4Address& address) const;
    // Whether a listed receiver other than the selected one has this address.
    bool IsAddressOfAnotherReceiver(const Ipv4Address& address) const;

private:
    std::filesystem::path directory_;
    DeviceList devices_;
    std::uint32_t selectedIndex_ = 0;
    HostAddressList hostAddresses_;
    std::vector<std::uint16_t> statusPorts_;
    // Fed by receiverStatus_ with every datagram it stores, so it is declared first and
    // outlives it.
    SignalHistory signalHistory_;
    ReceiverStatus receiverStatus_;
    StatusTicker statusTicker_;
    DeviceDetector detector_;
    AppliedSettings appliedSettings_;
    bool detecting_ = false;
    bool hiddenToTray_ = false;
    bool deviceListLoaded_ = false;
    WaitPump waitPump_;
};

}  // namespace q58
