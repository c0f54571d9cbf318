#pragma once

// The 138-byte status datagram that every receiver sends to its status destination.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/address_text.h"
#include "formats/status_layout.h"

namespace q58 {

inline constexpr std::uint16_t kEmptyPid = 0x1FFF;

// The eight per-datagram packet counters, in wire order.
enum class PacketCounter : std::size_t {
    EthTxPackets,
    EthDropped,
    EthRxPackets,
    EthRxErrors,
    EthTxErrors,
    DvbAccepted,
    DvbFelLoss,
    DvbBadSync,
};

// Bits of lnbFlags, lockFlags and netFlags.
inline constexpr std::uint8_t kLnbPowerOn = 0x01;
inline constexpr std::uint8_t kLnbHorizontal = 0x02;
inline constexpr std::uint8_t kLnbHighBand = 0x04;
inline constexpr std::uint8_t kLockSignal = 0x01;
inline constexpr std::uint8_t kLockLocked = 0x02;
inline constexpr std::uint8_t kLockLnbFault = 0x04;
inline constexpr std::uint8_t kNetIgmpFilter = 0x04;
// The value of the report word's first wire byte that marks the RF fields as a valid report.
inline constexpr std::uint8_t kRfReportValid = 0x04;

// A stored status datagram. The 16-bit big-endian fields are kept converted to host order
// (little-endian, as in the console's files); every other byte stays as received.
class StatusPacket {
public:
    StatusPacket() = default;

    // Converts exactly the 16-bit fields the receiver sends big-endian.
    static StatusPacket FromDatagram(std::span<const std::uint8_t, kStatusPacketSize> datagram);
    // The same, into this packet.
    void Assign(std::span<const std::uint8_t, kStatusPacketSize> datagram);

    const std::array<std::uint8_t, kStatusPacketSize>& bytes() const { return bytes_; }

    std::uint16_t dspFirmware() const;
    Ipv4Address statusDestIp() const;
    Ipv4Address subnetMask() const;
    Ipv4Address defaultGateway() const;
    std::uint16_t destUdpPort() const;
    MacAddress receiverMac() const;
    // The high byte of the converted report word: its first byte on the wire.
    std::uint8_t rfReportHigh() const;
    std::uint16_t ucFirmware() const;
    std::uint16_t symbolRate() const;  // ksym/s
    std::uint16_t frequency() const;   // 100 kHz units
    std::uint8_t lnbFlags() const { return bytes_[kLnbFlagsOffset]; }
    std::uint8_t codeRate() const { return bytes_[kCodeRateOffset]; }
    std::uint8_t signalLevel() const { return bytes_[kSignalLevelOffset]; }
    std::uint8_t lockFlags() const { return bytes_[kLockFlagsOffset]; }
    std::uint32_t berMantissa() const;
    std::uint8_t berExponent() const { return bytes_[kBerExponentOffset]; }
    std::uint8_t uncorrectable() const { return bytes_[kUncorrectableOffset]; }
    std::array<std::uint8_t, 8> reservedBytes() const;
    std::uint16_t counter(PacketCounter which) const;
    std::uint8_t netFlags() const { return bytes_[kNetFlagsOffset]; }
    std::uint8_t netCode() const { return bytes_[kNetCodeOffset]; }
    std::uint16_t pidSlot(std::size_t index) const;
    MacAddress dvbMac() const;

    // berMantissa / 10^berExponent, in double precision.
    double viterbiBer() const;

private:
    std::array<std::uint8_t, kStatusPacketSize> bytes_{};
};

// The receiver MAC of a raw datagram, where auto-detection takes a receiver's identity from.
MacAddress ReceiverMacOf(std::span<const std::uint8_t, kStatusPacketSize> datagram);

// A PID slot whose bits 0..12 are all ones is empty; bits 13..15 do not matter here.
inline bool IsEmptyPidSlot(std::uint16_t slot) {
    return (slot & kEmptyPid) == kEmptyPid;
}
inline std::uint16_t PidOfSlot(std::uint16_t slot) {
    return slot & kEmptyPid;
}

// Display forms of the status panel.
std::string FormatSymbolRate(std::uint16_t ksps);       // "%6.3f" of Msym/s
std::string FormatFrequency(std::uint16_t hundredKhz);  // "%6.1f" of MHz
const char* CodeRateText(std::uint8_t codeRate);        // "1/2" .. "5/6"
// "%4.2e" with a sign and three exponent digits on every platform: "2.50e-005", "0.00e+000".
std::string FormatBer(double ber);
// The "Strength" bar's position for a raw signal level: 0 for 0xFF (no reading), 110 below 95
// (past the bar's maximum of 100, so the bar shows full), otherwise interpolated through
// (254, 10), (112, 65), (105, 80), (95, 100) and truncated toward zero.
int StrengthBarPosition(std::uint8_t signalLevel);
// The bar's colour bands, in percent of the bar: red below 30, amber below 60, green from 60 up.
inline constexpr int kStrengthAmberFrom = 30;
inline constexpr int kStrengthGreenFrom = 60;
enum class StrengthBand { Red, Amber, Green };
inline StrengthBand StrengthBandOf(int percent) {
    return percent < kStrengthAmberFrom   ? StrengthBand::Red
           : percent < kStrengthGreenFrom ? StrengthBand::Amber
                                          : StrengthBand::Green;
}

// What an LED beside a status shows, and what an indicator painted beside a label shows.
enum class LedColour { Green, Red, Grey };
enum class Indicator { Check, Fault, Box, Blank };

}  // namespace q58
