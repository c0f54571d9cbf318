#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "formats/status_packet.h"
#include "status/signal_history.h"
#include "status/status_test_datagrams.h"

namespace q58::test {

// 2026-01-15T12:00:00Z, on a whole minute so that every resolution's slots start there.
inline constexpr std::int64_t kHistoryEpochMs = 1768478400000;
inline constexpr std::int64_t kHistoryEpochSecond = kHistoryEpochMs / 1000;

inline SignalHistory::WallClock FixedWallClock(std::int64_t epochMs = kHistoryEpochMs) {
    return [epochMs] { return epochMs; };
}

// What one datagram's RF report says.
struct Reading {
    std::uint8_t signalLevel = 95;  // 100 % on the panel's bar
    std::uint8_t lockFlags = kLockSignal | kLockLocked;
    std::uint32_t berMantissa = 25;
    std::uint8_t berExponent = 7;
    std::uint8_t uncorrectable = 0;
    bool rfValid = true;
};

inline StatusPacket PacketOf(const Reading& reading, const MacAddress& mac = kTestReceiverMac) {
    StatusDatagram datagram = TaggedStatus(reading.uncorrectable, mac);
    datagram[54] = reading.rfValid ? kRfReportValid : 0x05;
    datagram[64] = reading.signalLevel;
    datagram[65] = reading.lockFlags;
    datagram[66] = static_cast<std::uint8_t>(reading.berMantissa >> 16);
    datagram[67] = static_cast<std::uint8_t>(reading.berMantissa >> 8);
    datagram[68] = static_cast<std::uint8_t>(reading.berMantissa);
    datagram[69] = reading.berExponent;
    return StatusPacket::FromDatagram(datagram);
}

// The process's time zone for as long as the object lives.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            previous_ = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

// Central Europe by POSIX rule, so no zone database is needed: +01:00 in January.
inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace q58::test
