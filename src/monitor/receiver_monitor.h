#pragma once

// Every receiver of a device list, each followed on its status port with the console's filters.
// A receiver is known by its MAC: a new list keeps what was counted for the MACs it still
// holds, and a receiver whose status comes from a new address is followed there.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/device_list.h"
#include "monitor/metrics_text.h"
#include "monitor/receiver_watch.h"
#include "monitor/status_port_set.h"
#include "monitor/widened_counter.h"

namespace q58 {

class ReceiverMonitor {
public:
    using Log = std::function<void(const std::string&)>;

    explicit ReceiverMonitor(Log log = {});
    ReceiverMonitor(const ReceiverMonitor&) = delete;
    ReceiverMonitor& operator=(const ReceiverMonitor&) = delete;

    // Follows the valid entries in list order. A MAC listed twice is followed at its first
    // entry only.
    void ApplyDeviceList(const DeviceList& devices);
    // Tries the status ports that could not be opened again, and reads the clock so that it
    // follows the tick across its wrap. Call every few seconds.
    void Refresh();

    std::vector<ReceiverSample> Samples();
    std::vector<PortSample> PortSamples() const;
    std::size_t receiverCount() const { return watches_.size(); }

    // Where the status ports' datagrams go; public so that tests can feed it directly.
    void OnDatagram(std::uint16_t port, const ReceivedDatagram& datagram,
                    std::span<const std::uint8_t> bytes);

private:
    ReceiverWatch* FindByMac(const MacAddress& mac);
    void Say(const std::string& line) const;

    Log log_;
    MonotonicMs clock_;
    std::vector<std::unique_ptr<ReceiverWatch>> watches_;
    StatusPortSet ports_;
};

}  // namespace q58
