#pragma once

// The console's shared state, owned by the console for its whole life and read and changed by
// its child dialogs, with the procedures on it that need no window: the files loaded at
// start-up, the receiver the status record follows, and the address rule of the network
// configuration.

#include <array>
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

namespace q58 {

// Members are public on purpose: the child dialogs work on them directly, as the console's
// procedures do.
class ConsoleState {
public:
    // Where DeviceList.cfg, ports.cfg and Default.Q58 live; empty means the working directory.
    explicit ConsoleState(std::filesystem::path directory = {});
    ConsoleState(const ConsoleState&) = delete;
    ConsoleState& operator=(const ConsoleState&) = delete;

    DeviceList devices;
    std::uint32_t selectedIndex = 0;
    HostAddressList hostAddresses;
    std::array<std::uint16_t, kDefaultStatusPortCount> statusPorts{};
    std::uint32_t statusPortCount = 0;
    // Fed by receiverStatus with every datagram it stores, so it is declared first and outlives
    // it.
    SignalHistory signalHistory;
    ReceiverStatus receiverStatus;
    DeviceDetector detector;
    AppliedSettings appliedSettings;
    bool detecting = false;
    bool hiddenToTray = false;
    // DeviceList.cfg was read whole at start-up.
    bool deviceListLoaded = false;

    std::filesystem::path FilePath(const char* name) const { return directory_ / name; }
    const std::filesystem::path& directory() const { return directory_; }

    // The selected entry, or none when the table has no entry at selectedIndex.
    const DeviceEntry* selectedEntry() const;
    // "%d.%d.%d.%d" of the selected entry, or empty.
    std::string selectedAddressText() const;

    // The selected receiver as a procedure that does not move it sees it: its address, the
    // status record and the applied settings. Nobody follows it.
    ReceiverLink SelectedLink();

    // The usable status ports in list order.
    std::vector<std::uint16_t> StatusPortList() const;

    // Only a whole record sets defaultLoaded; of a short or unreadable file nothing is used.
    void LoadDefaultSettings();
    // The saved selection and table, or none when the file is missing or short.
    std::optional<DeviceListFile> ReadSavedDeviceList() const;
    // The usable status ports and the host's addresses from the detector's last run, and with
    // takeDevices its device table too.
    void TakeDetectorResults(bool takeDevices);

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
};

}  // namespace q58
