/*
 * Finds receivers by listening on the default status ports and recording each vendor-prefixed MAC
 * once, with the datagram's source as its address. Start opens the sockets and ReportStatus
 * collects while listening. Finish closes them and, unless only probing, warns about off-network
 * and duplicate addresses, offers to move those receivers and to add others by hand, then records
 * busy ports. Dialogs pass chosen addresses through CheckAddress, AcceptAddress or AcceptNewDevice
 * into the pending fields, which AddPendingDevice and MovePendingAddress then send and confirm.
 */
#include "devices/device_detector.h"

#include <algorithm>

#include "devices/address_change.h"
#include "devices/address_rule.h"
#include "devices/host_network_utils.h"
#include "devices/static_arp_entry.h"
#include "devices/update_port_history.h"
#include "platform/prompts.h"
#include "platform/tick.h"

namespace q58 {
namespace {

// Used both as the limit of each status wait and as the time after which ReadCurrentStatus stops
// searching.
constexpr std::uint32_t kDetectorWaitMs = 2000;

std::string BusyPortsQuestion(const std::vector<std::uint16_t>& busyPorts) {
    std::string text = "The following status ports are being used by another application:\n\n";
    for (const std::uint16_t port : busyPorts) {
        text += FormatStatusPortForChoice(port) + "\n";
    }
    text +=
        "\nThere may be devices present using these ports.\n\nDo you wish to add a device "
        "manually?";
    return text;
}

}  // namespace

DeviceDetector::DeviceDetector() {
    for (DetectorSocket& socket : sockets_) {
        socket.SetOwner(this);
    }
}

bool DeviceDetector::Start() {
    // Every start reads the host addresses afresh and forgets earlier results and busy ports.
    ReadHostAddresses(hosts_);
    devices_.count = 0;
    openSocketCount_ = 0;
    busyPorts_.clear();
    for (const std::uint16_t port : kDefaultStatusPorts) {
        // A slot whose open fails is reused for the next port, so the open sockets always fill the
        // first openSocketCount_ slots, which is what Finish closes.
        DetectorSocket& socket = sockets_[openSocketCount_];
        socket.SetOwner(this);
        if (socket.Open(port)) {
            ++openSocketCount_;
        } else {
            busyPorts_.push_back(port);
        }
    }
    // Listening needs at least one open port; when every default port is busy, Start returns
    // false.
    listening_ = openSocketCount_ > 0;
    return listening_;
}

void DeviceDetector::ReportStatus(const StatusDatagram& datagram, const Ipv4Address& sourceAddress,
                                  std::uint16_t boundPort) {
    // Datagrams are dropped after Finish, once the list is full, when the MAC lacks the vendor
    // prefix, and when the MAC is already listed.
    if (!listening_ || devices_.count >= kMaxDevices) {
        return;
    }
    const MacAddress mac = ReceiverMacOf(datagram);
    if (!HasVendorPrefix(mac) || devices_.FindByMac(mac)) {
        return;
    }
    // The receiver's address is where its datagram came from, not a field of the datagram.
    devices_.Append(sourceAddress, mac, boundPort);
}

bool DeviceDetector::Finish(bool probeOnly) {
    for (std::uint32_t i = 0; i < openSocketCount_; ++i) {
        sockets_[i].Close();
    }
    listening_ = false;
    openSocketCount_ = 0;
    // A probe only records busy ports. The checks and questions, which may show dialogs and send
    // settings, run only on a full finish.
    if (probeOnly) {
        UpdatePortHistory();
        return true;
    }
    CheckNetworks();
    CheckDuplicates();
    AskForManualEntries();
    return true;
}

void DeviceDetector::CheckNetworks() {
    // The entry is copied because ChangeDeviceAddress may rewrite entries[i]. The warning here has
    // no owner window.
    for (std::size_t i = 0; i < devices_.count; ++i) {
        const DeviceEntry entry = devices_.entries[i];
        if (!IsOnHostNetwork(entry.ipAddress, hosts_)) {
            ShowAddressWarning(AddressProblem::kOffNetwork, entry.macAddress, entry.ipAddress);
            ChangeDeviceAddress(entry.macAddress, entry.ipAddress, i);
        }
    }
}

void DeviceDetector::CheckDuplicates() {
    // Addresses are read afresh at every comparison, so a change made for one pair is seen by
    // the later ones.
    for (std::size_t j = 0; j < devices_.count; ++j) {
        for (std::size_t k = 0; k < devices_.count; ++k) {
            const DeviceEntry& later = devices_.entries[k];
            // Each pair is seen from both sides; the entry at k is the one warned about and
            // offered a new address.
            if (j != k && later.ipAddress == devices_.entries[j].ipAddress) {
                ShowAddressWarning(AddressProblem::kInUse, later.macAddress, later.ipAddress,
                                   PromptOwner());
                ChangeDeviceAddress(later.macAddress, later.ipAddress, k);
            }
        }
    }
}

void DeviceDetector::AskForManualEntries() {
    const PromptsOver prompts(PromptOwner());
    // The question is asked only when some default port was busy; either way the port history is
    // updated exactly once.
    if (busyPorts_.empty() || !prompts.AskQuestion(BusyPortsQuestion(busyPorts_))) {
        UpdatePortHistory();
        return;
    }
    // The history first, so that the remembered ports are kept out of the manual choices too.
    UpdatePortHistory();
    do {
        AddDeviceManually();
    } while (prompts.AskQuestion("Do you wish to enter another device?"));
}

DetectionResults DeviceDetector::GetResults() const {
    return {devices_, UsablePorts()};
}

// Returns the default ports in their own order, minus the busy ones.
std::vector<std::uint16_t> DeviceDetector::UsablePorts() const {
    std::vector<std::uint16_t> usable;
    for (const std::uint16_t port : kDefaultStatusPorts) {
        if (std::find(busyPorts_.begin(), busyPorts_.end(), port) == busyPorts_.end()) {
            usable.push_back(port);
        }
    }
    return usable;
}

// On success the address becomes pendingAddress_; on failure the pending fields stay as they were.
// IsAddressInUse gets no own entry, so any listed address counts as in use.
bool DeviceDetector::CheckAddress(const Ipv4Address& address, bool testInUse, bool testNetwork) {
    if (testInUse && IsAddressInUse(address, devices_, hosts_)) {
        return false;
    }
    if (testNetwork && !IsOnHostNetwork(address, hosts_)) {
        return false;
    }
    pendingAddress_ = address;
    return true;
}

// Has the same effect as CheckAddress with both tests, but also shows the warning box over owner
// when the address is refused.
bool DeviceDetector::AcceptAddress(const Ipv4Address& address, const MacAddress& mac,
                                   QObject* owner) {
    if (!ConfirmAddressUsable(address, mac, devices_, hosts_, owner)) {
        return false;
    }
    pendingAddress_ = address;
    return true;
}

bool DeviceDetector::AcceptNewDevice(const Ipv4Address& address, const MacAddress& mac,
                                     std::uint16_t port) {
    if (!CheckAddress(address, true, true)) {
        return false;
    }
    // MAC and port are stored only when the address passed, so all three pending fields come from
    // the same accepted call.
    pendingMac_ = mac;
    pendingPort_ = port;
    return true;
}

void DeviceDetector::UpdatePortHistory() {
    q58::UpdatePortHistory(busyPorts_, portHistoryPath_);
}

void DeviceDetector::AddDeviceManually() {
    if (dialogs_ == nullptr || !dialogs_->AskManualDevice(*this)) {
        return;
    }
    dialogs_->Report(AddPendingDevice());
}

Outcome DeviceDetector::AddPendingDevice() {
    const Ipv4Address address = pendingAddress_;
    const MacAddress mac = pendingMac_;
    const std::uint16_t port = pendingPort_;
    // Every outcome names the pending MAC and address, the refusals included.
    const auto outcome = [&](OutcomeKind kind, Reason reason = Reason::None) {
        return MakeOutcome(Procedure::ManualDevice, kind, reason).About(mac, address);
    };
    // Checked first, because sending by MAC needs a neighbour entry for this address.
    if (!NeighbourEntryPossibleFor(address)) {
        return outcome(OutcomeKind::Refused, Reason::NoNeighbourHelper);
    }
    const NetworkSettings settings = ManualEntrySettings(address, port);
    if (!SendSettingsByMac(settings, mac, wait_)) {
        return outcome(OutcomeKind::NoEcho);
    }
    // Opens its own socket on the chosen port, because Finish has already closed the detection
    // sockets by the time the manual-entry dialogs run.
    DetectorSocket socket;
    socket.SetOwner(this);
    if (!socket.Open(port)) {
        return outcome(OutcomeKind::NoFreshStatus);
    }
    const std::optional<StatusPacket> status = WaitTwiceFrom(socket, address);
    if (!status) {
        return outcome(OutcomeKind::NoFreshStatus);
    }
    // A receiver whose change was not confirmed keeps whatever address it took and is not
    // listed.
    if (!StatusShowsSettings(*status, settings)) {
        return outcome(OutcomeKind::NotConfirmed);
    }
    // Only a confirmed receiver is listed. A full list refuses it even though the receiver has
    // already taken the address.
    if (!devices_.Append(address, mac, port)) {
        return outcome(OutcomeKind::Refused, Reason::DeviceListFull);
    }
    return outcome(OutcomeKind::Applied);
}

void DeviceDetector::ChangeDeviceAddress(const MacAddress& mac, const Ipv4Address& oldAddress,
                                         std::size_t index) {
    // Closing the dialog without OK is taken as "leave this receiver as it is": running the
    // change with an address the user never confirmed would move the receiver somewhere
    // unintended.
    if (dialogs_ == nullptr || !dialogs_->AskNewAddress(*this, mac, oldAddress)) {
        return;
    }
    dialogs_->Report(MovePendingAddress(mac, index));
}

Outcome DeviceDetector::MovePendingAddress(const MacAddress& mac, std::size_t index) {
    if (!NeighbourEntryPossibleFor(pendingAddress_)) {
        return Refusal(Procedure::AddressChange, Reason::NoNeighbourHelper);
    }
    // The entry takes the new address before anything is sent, so it keeps that address whatever
    // the outcome.
    DeviceEntry& entry = devices_.entries[index];
    entry.ipAddress = pendingAddress_;
    const Ipv4Address newAddress = entry.ipAddress;
    const auto outcome = [&](OutcomeKind kind) {
        return MakeOutcome(Procedure::AddressChange, kind).About(mac, newAddress);
    };
    DetectorSocket socket;
    socket.SetOwner(this);
    if (!socket.Open(entry.statusPort)) {
        return outcome(OutcomeKind::NoFreshStatus);
    }
    // The current status, found by MAC, supplies the settings that are kept across the move.
    const std::optional<StatusPacket> current = ReadCurrentStatus(socket, mac);
    if (!current) {
        return outcome(OutcomeKind::NoFreshStatus);
    }
    const NetworkSettings settings = SettingsAtNewAddress(*current, newAddress, entry.statusPort);
    if (!SendSettingsByMac(settings, mac, wait_)) {
        return outcome(OutcomeKind::NoEcho);
    }
    // Datagrams already queued are dropped before waiting for status from the new address.
    socket.Drain();
    const std::optional<StatusPacket> confirmed = WaitTwiceFrom(socket, newAddress);
    if (!confirmed) {
        return outcome(OutcomeKind::NoFreshStatus);
    }
    if (!StatusShowsSettings(*confirmed, settings)) {
        return outcome(OutcomeKind::NotConfirmed);
    }
    return outcome(OutcomeKind::Applied);
}

std::optional<StatusPacket> DeviceDetector::ReadCurrentStatus(DetectorSocket& socket,
                                                              const MacAddress& mac) {
    const std::uint32_t start = Tick();
    StatusDatagram datagram{};
    // Datagrams from other receivers are skipped. The loop ends when a wait fails, or once more
    // than kDetectorWaitMs ticks have passed since start, which is checked after each non-matching
    // datagram.
    while (wait_.ForDetectorStatus(socket, {}, false, datagram, kDetectorWaitMs)) {
        if (ReceiverMacOf(datagram) == mac) {
            return StatusPacket::FromDatagram(datagram);
        }
        if (TicksSince(start) > kDetectorWaitMs) {
            break;
        }
    }
    return std::nullopt;
}

std::optional<StatusPacket> DeviceDetector::WaitTwiceFrom(DetectorSocket& socket,
                                                          const Ipv4Address& address) {
    const std::string addressText = FormatIpv4(address);
    StatusDatagram datagram{};
    // Two datagrams from the address must arrive, each within kDetectorWaitMs; the second is the
    // one parsed, and a missing one gives nullopt.
    if (!wait_.ForDetectorStatus(socket, addressText, true, datagram, kDetectorWaitMs) ||
        !wait_.ForDetectorStatus(socket, addressText, true, datagram, kDetectorWaitMs)) {
        return std::nullopt;
    }
    return StatusPacket::FromDatagram(datagram);
}

}  // namespace q58
