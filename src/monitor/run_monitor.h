#pragma once

// The monitor as a program runs it: every receiver of the device list followed on its status
// port, the device list read again when it changes on disk, and the metrics served over HTTP
// until SIGINT or SIGTERM. Needs a QCoreApplication. The caller holds the host's status ports
// (one program at a time listens on them).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "formats/device_list.h"

namespace q58 {

inline constexpr std::string_view kDefaultMonitorListen = "127.0.0.1:9558";

struct ListenAddress {
    std::string host;  // a numeric IPv4 or IPv6 address
    std::uint16_t port = 0;
};

// "ADDR:PORT" or "[IPv6]:PORT" with a numeric address; port 0 takes any free port.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

struct MonitorOptions {
    std::string listen = std::string(kDefaultMonitorListen);
    std::filesystem::path deviceList = kDeviceListFileName;
    // How often the device list is looked at and busy status ports are tried again.
    std::chrono::milliseconds pollPeriod{2000};
    // One line per event; standard error when empty.
    std::function<void(const std::string&)> log;
};

enum class MonitorOutcome {
    Stopped,           // by a signal
    BadListenAddress,  // nothing was opened
    ListenFailed,      // the HTTP port could not be opened
};

MonitorOutcome RunMonitor(const MonitorOptions& options);

}  // namespace q58
