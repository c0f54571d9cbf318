/*
 * Keeps one UDP socket per wanted status port and batches reading: a readable socket turns off its
 * notification and starts a single-shot timer, and when the timer fires every open port is drained
 * and has its notification turned back on.
 */
#include "monitor/status_port_set.h"

namespace q58 {

namespace {

// Enough for any site's status between two gatherings; a flood beyond it waits for the next.
constexpr int kMostPerPortAndGathering = 4096;

}  // namespace

StatusPortSet::StatusPortSet(DatagramHandler handler, PortReport report,
                             std::chrono::milliseconds gathering)
    : handler_(std::move(handler)), report_(std::move(report)) {
    gathering_.setSingleShot(true);
    gathering_.setInterval(gathering);
    QObject::connect(&gathering_, &QTimer::timeout, [this] { ReadQueued(); });
}

void StatusPortSet::SetPorts(const std::set<std::uint16_t>& ports) {
    // Removing a map entry destroys its Port and socket, which is how unwanted ports are closed.
    std::erase_if(ports_, [&](const auto& entry) { return !ports.contains(entry.first); });
    for (const std::uint16_t port : ports) {
        if (port == 0 || ports_.contains(port)) {
            continue;
        }
        // Each Port lives behind a unique_ptr so that the reference captured by its read handler
        // stays put.
        auto entry = std::make_unique<Port>();
        Port& added = *entry;
        ports_.emplace(port, std::move(entry));
        added.socket.SetKernelFilter(DatagramFilter{kStatusPacketSize, std::nullopt});
        added.socket.SetReadHandler([this, &added] { OnReadable(added); });
        Open(port, added);
    }
}

void StatusPortSet::Refresh() {
    for (auto& [port, entry] : ports_) {
        if (!entry->socket.isOpen()) {
            Open(port, *entry);
        }
    }
}

bool StatusPortSet::listening(std::uint16_t port) const {
    const auto found = ports_.find(port);
    return found != ports_.end() && found->second->socket.isOpen();
}

std::map<std::uint16_t, bool> StatusPortSet::states() const {
    std::map<std::uint16_t, bool> states;
    for (const auto& [port, entry] : ports_) {
        states.emplace(port, entry->socket.isOpen());
    }
    return states;
}

void StatusPortSet::Open(std::uint16_t port, Port& entry) {
    const bool listening = entry.socket.OpenBound(port);
    // Only the first attempt and changes are reported, so Refresh retrying a held port at every
    // poll logs nothing new.
    if (report_ && (!entry.reported || entry.reportedListening != listening)) {
        report_(port, listening);
    }
    entry.reported = true;
    entry.reportedListening = listening;
}

void StatusPortSet::OnReadable(Port& entry) {
    entry.socket.SetReadNotification(false);
    if (!gathering_.isActive()) {
        gathering_.start();
    }
}

void StatusPortSet::ReadQueued() {
    bool more = false;
    for (auto& [port, entry] : ports_) {
        if (!entry->socket.isOpen()) {
            continue;
        }
        int read = 0;
        ReceivedDatagram datagram;
        // Datagrams of another length are read and dropped, so they still leave the queue.
        while (read < kMostPerPortAndGathering && entry->socket.Receive(buffer_, datagram)) {
            ++read;
            if (datagram.length == kStatusPacketSize) {
                handler_(port, datagram,
                         std::span<const std::uint8_t>(buffer_.data(), datagram.length));
            }
        }
        // Hitting the cap on any port means more may be queued, so the timer is started again for
        // the remainder.
        more = more || read == kMostPerPortAndGathering;
        entry->socket.SetReadNotification(true);
    }
    if (more) {
        gathering_.start();
    }
}

}  // namespace q58
