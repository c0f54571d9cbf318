#pragma once

// The Prometheus text exposition format (version 0.0.4) of what the monitor sees.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "monitor/receiver_watch.h"

namespace q58 {

inline constexpr std::string_view kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

struct BuildInfo {
    std::string version;
    std::string qtVersion;
};

struct PortSample {
    std::uint16_t port = 0;
    bool listening = false;
};

// Label values with backslash, double quote and line feed escaped.
std::string EscapeLabelValue(std::string_view value);
// Help texts with backslash and line feed escaped.
std::string EscapeHelpText(std::string_view text);
// A sample value as Prometheus reads it: the shortest text that reads back as the same double,
// and NaN, +Inf, -Inf.
std::string FormatSampleValue(double value);

// Every family with its # HELP and # TYPE lines, receivers in the order given.
std::string WriteMetricsText(std::span<const ReceiverSample> receivers,
                             std::span<const PortSample> ports, const BuildInfo& build);

}  // namespace q58
