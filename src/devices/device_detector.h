#pragma once

// Finds receivers by listening for their status datagrams on the ten default status ports, then
// checks what it found against the host's networks and each other.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "config/outcome.h"
#include "config/receiver_wait.h"
#include "formats/device_list.h"
#include "formats/host_addresses.h"
#include "formats/port_history.h"
#include "status/status_socket.h"

class QObject;

namespace q58 {

class DeviceDetector;

// The interactive steps of a detection run, supplied by the widgets layer.
class DetectorDialogs {
public:
    virtual ~DetectorDialogs() = default;
    // "Change Device IP Address": returns true once OK has recorded an address through
    // detector.AcceptAddress, false when the user closed the dialog without one.
    virtual bool AskNewAddress(DeviceDetector& detector, const MacAddress& mac,
                               const Ipv4Address& oldAddress) = 0;
    // "Enter Device Manually": returns true once OK has recorded a pending device through
    // detector.AcceptNewDevice.
    virtual bool AskManualDevice(DeviceDetector& detector) = 0;
    // How the address change or manual entry that followed a question ended
    // (Procedure::AddressChange, Procedure::ManualDevice).
    virtual void Report(const Outcome& outcome) = 0;
    // The window the run's own boxes (a duplicate's warning, its questions) are shown over.
    virtual QObject* promptOwner() const { return nullptr; }
};

struct DetectionResults {
    DeviceList devices;
    // The default ports neither busy in this run nor remembered as busy, in table order.
    std::vector<std::uint16_t> statusPorts;
};

class DeviceDetector : public StatusReportReceiver {
public:
    DeviceDetector();
    DeviceDetector(const DeviceDetector&) = delete;
    DeviceDetector& operator=(const DeviceDetector&) = delete;

    void SetWaitPump(WaitPump pump) { wait_ = ReceiverWait(std::move(pump)); }

    // Without dialogs the address changes and manual entries of Finish are skipped.
    void SetDialogs(DetectorDialogs* dialogs) { dialogs_ = dialogs; }
    QObject* PromptOwner() const { return dialogs_ != nullptr ? dialogs_->promptOwner() : nullptr; }
    // Where ports.cfg lives (the working directory unless told otherwise).
    void SetPortHistoryPath(std::filesystem::path path) { portHistoryPath_ = std::move(path); }

    bool Start();
    void ReportStatus(const StatusDatagram& datagram, const Ipv4Address& sourceAddress,
                      std::uint16_t boundPort) override;
    bool Finish(bool probeOnly);
    DetectionResults GetResults() const;
    HostAddressList GetHostAddresses() const { return hosts_; }

    bool CheckAddress(const Ipv4Address& address, bool testInUse, bool testNetwork);
    // The address rule with its warning box; records the address when it passes.
    // The address rule with its warning, shown over owner when one is given.
    bool AcceptAddress(const Ipv4Address& address, const MacAddress& mac, QObject* owner = nullptr);
    bool AcceptNewDevice(const Ipv4Address& address, const MacAddress& mac, std::uint16_t port);
    // Each asks its dialog first and does nothing when the user closed it without OK;
    // otherwise the outcome goes to the dialogs' Report.
    void AddDeviceManually();
    void ChangeDeviceAddress(const MacAddress& mac, const Ipv4Address& oldAddress,
                             std::size_t index);
    void UpdatePortHistory();

    bool listening() const { return listening_; }
    const std::vector<std::uint16_t>& busyPorts() const { return busyPorts_; }
    std::vector<std::uint16_t> UsablePorts() const;
    const Ipv4Address& pendingAddress() const { return pendingAddress_; }
    const MacAddress& pendingMac() const { return pendingMac_; }
    std::uint16_t pendingPort() const { return pendingPort_; }

    // For tests: the detector's results and host snapshot without a live host.
    DeviceList& devices() { return devices_; }
    void SetHostAddresses(const HostAddressList& hosts) { hosts_ = hosts; }

private:
    // The pending device given its address by MAC, confirmed and listed.
    Outcome AddPendingDevice();
    // The receiver at `index` moved to the pending address by MAC and confirmed.
    Outcome MovePendingAddress(const MacAddress& mac, std::size_t index);
    void CheckNetworks();
    void CheckDuplicates();
    void AskForManualEntries();
    // The confirmation of a changed or added receiver: two datagrams in a row from its new
    // address on its status port; the second one is returned.
    std::optional<StatusPacket> WaitTwiceFrom(DetectorSocket& socket, const Ipv4Address& address);
    std::optional<StatusPacket> ReadCurrentStatus(DetectorSocket& socket, const MacAddress& mac);

    DeviceList devices_;
    HostAddressList hosts_;
    bool listening_ = false;
    std::array<DetectorSocket, kDefaultStatusPortCount> sockets_;
    std::uint32_t openSocketCount_ = 0;
    std::vector<std::uint16_t> busyPorts_;
    Ipv4Address pendingAddress_{};
    MacAddress pendingMac_{};
    std::uint16_t pendingPort_ = 0;
    DetectorDialogs* dialogs_ = nullptr;
    ReceiverWait wait_;
    std::filesystem::path portHistoryPath_ = kPortHistoryFileName;
};

}  // namespace q58
