/*
 * Follows every receiver of a device list through one ReceiverWatch each, keyed by MAC, and feeds
 * them from a StatusPortSet that holds one socket per distinct status port. ApplyDeviceList
 * rebuilds the watch list, carrying over the watches whose MAC remains, and hands the set of ports
 * to the port set. Each datagram the port set gathers comes back through OnDatagram, which offers
 * it to the watches at that port and source address, or else lets the watch whose MAC the packet
 * carries follow it to the new address. All watches share one clock, which Refresh reads so that
 * it keeps pace with the tick's wrap.
 */
#include "monitor/receiver_monitor.h"

#include <algorithm>
#include <set>

namespace q58 {

// ports_ is built last among the members and destroyed first, so its sockets and timer stop
// calling OnDatagram before the watches it reaches go away.
ReceiverMonitor::ReceiverMonitor(Log log)
    : log_(std::move(log)),
      ports_([this](std::uint16_t port, const ReceivedDatagram& datagram,
                    std::span<const std::uint8_t> bytes) { OnDatagram(port, datagram, bytes); },
             [this](std::uint16_t port, bool listening) {
                 Say(listening ? "listening for status on port " + std::to_string(port)
                               : "status port " + std::to_string(port) +
                                     " is held by another program; trying again");
             }) {}

void ReceiverMonitor::ApplyDeviceList(const DeviceList& devices) {
    std::vector<std::unique_ptr<ReceiverWatch>> next;
    std::set<std::uint16_t> ports;
    for (const DeviceEntry& entry : devices.valid()) {
        // Only the watches already placed in next are searched, so the first of two entries with
        // one MAC wins.
        const bool listedTwice = std::any_of(next.begin(), next.end(), [&](const auto& watch) {
            return watch->mac() == entry.macAddress;
        });
        if (listedTwice) {
            Say("receiver " + FormatMac(entry.macAddress) +
                " is listed more than once; following its first entry");
            continue;
        }
        auto kept = std::find_if(watches_.begin(), watches_.end(), [&](const auto& watch) {
            // Slots of watches_ already moved into next hold null, so they must be skipped before
            // mac() is called.
            return watch && watch->mac() == entry.macAddress;
        });
        if (kept != watches_.end()) {
            if ((*kept)->address() != entry.ipAddress) {
                (*kept)->MoveTo(entry.ipAddress);
            }
            (*kept)->SetStatusPort(entry.statusPort);
            next.push_back(std::move(*kept));
        } else {
            next.push_back(std::make_unique<ReceiverWatch>(entry.macAddress, entry.ipAddress,
                                                           entry.statusPort, clock_));
        }
        // The set holds each port once: three receivers sharing port 30000 give one socket.
        ports.insert(entry.statusPort);
    }
    // Watches whose MAC left the list are destroyed here, together with their counters.
    watches_ = std::move(next);
    ports_.SetPorts(ports);
}

void ReceiverMonitor::Refresh() {
    ports_.Refresh();
    clock_.Now();
}

std::vector<ReceiverSample> ReceiverMonitor::Samples() {
    std::vector<ReceiverSample> samples;
    samples.reserve(watches_.size());
    for (const auto& watch : watches_) {
        samples.push_back(watch->Sample());
    }
    return samples;
}

std::vector<PortSample> ReceiverMonitor::PortSamples() const {
    std::vector<PortSample> samples;
    for (const auto& [port, listening] : ports_.states()) {
        samples.push_back({port, listening});
    }
    return samples;
}

void ReceiverMonitor::OnDatagram(std::uint16_t port, const ReceivedDatagram& datagram,
                                 std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kStatusPacketSize) {
        return;
    }
    const Ipv4Address& source = datagram.sourceAddress;
    bool fromListedAddress = false;
    for (const auto& watch : watches_) {
        if (watch->statusPort() == port && watch->address() == source) {
            fromListedAddress = true;
            watch->Offer(datagram, bytes);
        }
    }
    if (fromListedAddress) {
        return;
    }
    // A listed receiver that took a new address (and perhaps this port) reports from there.
    ReceiverWatch* moved = FindByMac(ReceiverMacOf(bytes.first<kStatusPacketSize>()));
    if (moved == nullptr || !moved->MayFollow()) {
        return;
    }
    Say("receiver " + FormatMac(moved->mac()) + " now reports from " + FormatIpv4(source) +
        " on port " + std::to_string(port) + " (was " + FormatIpv4(moved->address()) + " on port " +
        std::to_string(moved->statusPort()) + ")");
    moved->MoveTo(source);
    moved->SetStatusPort(port);
    moved->Offer(datagram, bytes);
}

ReceiverWatch* ReceiverMonitor::FindByMac(const MacAddress& mac) {
    for (const auto& watch : watches_) {
        if (watch->mac() == mac) {
            return watch.get();
        }
    }
    return nullptr;
}

void ReceiverMonitor::Say(const std::string& line) const {
    if (log_) {
        log_(line);
    }
}

}  // namespace q58
