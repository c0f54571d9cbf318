#pragma once

// The one description of the 138-byte status datagram: where each field sits, read and written
// in both byte orders. The receiver sends its 16-bit words big-endian; the console keeps them
// little-endian; every other byte is the same in both.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/address_text.h"
#include "formats/byte_order.h"
#include "formats/field_list.h"

namespace q58 {

inline constexpr std::size_t kStatusPacketSize = 138;
inline constexpr std::size_t kPidSlotCount = 16;
inline constexpr std::size_t kPacketCounterCount = 8;
inline constexpr std::size_t kStatusLeadingSize = 32;
inline constexpr std::size_t kStatusReservedSize = 8;

using StatusDatagram = std::array<std::uint8_t, kStatusPacketSize>;

inline constexpr std::size_t kStatusLeadingOffset = 0;
inline constexpr std::size_t kDspFirmwareOffset = 32;
inline constexpr std::size_t kStatusDestIpOffset = 34;
inline constexpr std::size_t kSubnetMaskOffset = 38;
inline constexpr std::size_t kDefaultGatewayOffset = 42;
inline constexpr std::size_t kDestUdpPortOffset = 46;
inline constexpr std::size_t kReceiverMacOffset = 48;
// A 16-bit word whose first byte on the wire says whether the RF fields are a valid report.
inline constexpr std::size_t kRfReportOffset = 54;
inline constexpr std::size_t kUcFirmwareOffset = 56;
inline constexpr std::size_t kSymbolRateOffset = 58;
inline constexpr std::size_t kFrequencyOffset = 60;
inline constexpr std::size_t kLnbFlagsOffset = 62;
inline constexpr std::size_t kCodeRateOffset = 63;
inline constexpr std::size_t kSignalLevelOffset = 64;
inline constexpr std::size_t kLockFlagsOffset = 65;
// Three bytes, most significant first in both orders: the 24-bit number is never swapped.
inline constexpr std::size_t kBerMantissaOffset = 66;
inline constexpr std::size_t kBerExponentOffset = 69;
inline constexpr std::size_t kUncorrectableOffset = 70;
inline constexpr std::size_t kStatusSpareByteOffset = 71;
inline constexpr std::size_t kReservedBytesOffset = 72;
inline constexpr std::size_t kStatusSpareWordOffset = 80;
inline constexpr std::size_t kCountersOffset = 82;
inline constexpr std::size_t kNetFlagsOffset = 98;
inline constexpr std::size_t kNetCodeOffset = 99;
inline constexpr std::size_t kPidSlotsOffset = 100;
inline constexpr std::size_t kDvbMacOffset = 132;

// Every byte of the datagram, 16-bit words in host order.
struct StatusFields {
    std::array<std::uint8_t, kStatusLeadingSize> leadingBytes{};
    std::uint16_t dspFirmware = 0;
    Ipv4Address statusDestIp{};
    Ipv4Address subnetMask{};
    Ipv4Address defaultGateway{};
    std::uint16_t destUdpPort = 0;
    MacAddress receiverMac{};
    std::uint16_t rfReportWord = 0;  // the report flag in the high byte
    std::uint16_t ucFirmware = 0;
    std::uint16_t symbolRate = 0;  // ksym/s
    std::uint16_t frequency = 0;   // 100 kHz units
    std::uint8_t lnbFlags = 0;
    std::uint8_t codeRate = 0;
    std::uint8_t signalLevel = 0;
    std::uint8_t lockFlags = 0;
    std::uint32_t berMantissa = 0;  // 24 bits
    std::uint8_t berExponent = 0;
    std::uint8_t uncorrectable = 0;
    std::uint8_t spareByte = 0;
    std::array<std::uint8_t, kStatusReservedSize> reservedBytes{};
    std::array<std::uint8_t, 2> spareWord{};  // carried, never swapped
    std::array<std::uint16_t, kPacketCounterCount> counters{};
    std::uint8_t netFlags = 0;
    std::uint8_t netCode = 0;
    std::array<std::uint16_t, kPidSlotCount> pidSlots{};
    MacAddress dvbMac{};

    std::uint8_t rfReport() const { return static_cast<std::uint8_t>(rfReportWord >> 8); }
    void SetRfReport(std::uint8_t report) {
        rfReportWord = static_cast<std::uint16_t>(report << 8);
    }

    friend bool operator==(const StatusFields&, const StatusFields&) = default;
};

// clang-format off
inline constexpr auto kStatusLayout = layout::Describe<StatusFields, kStatusPacketSize>(
    layout::Bytes(kStatusLeadingOffset, &StatusFields::leadingBytes),
    layout::Number(kDspFirmwareOffset, &StatusFields::dspFirmware),
    layout::Bytes(kStatusDestIpOffset, &StatusFields::statusDestIp),
    layout::Bytes(kSubnetMaskOffset, &StatusFields::subnetMask),
    layout::Bytes(kDefaultGatewayOffset, &StatusFields::defaultGateway),
    layout::Number(kDestUdpPortOffset, &StatusFields::destUdpPort),
    layout::Bytes(kReceiverMacOffset, &StatusFields::receiverMac),
    layout::Number(kRfReportOffset, &StatusFields::rfReportWord),
    layout::Number(kUcFirmwareOffset, &StatusFields::ucFirmware),
    layout::Number(kSymbolRateOffset, &StatusFields::symbolRate),
    layout::Number(kFrequencyOffset, &StatusFields::frequency),
    layout::Number(kLnbFlagsOffset, &StatusFields::lnbFlags),
    layout::Number(kCodeRateOffset, &StatusFields::codeRate),
    layout::Number(kSignalLevelOffset, &StatusFields::signalLevel),
    layout::Number(kLockFlagsOffset, &StatusFields::lockFlags),
    layout::Msb24(kBerMantissaOffset, &StatusFields::berMantissa),
    layout::Number(kBerExponentOffset, &StatusFields::berExponent),
    layout::Number(kUncorrectableOffset, &StatusFields::uncorrectable),
    layout::Number(kStatusSpareByteOffset, &StatusFields::spareByte),
    layout::Bytes(kReservedBytesOffset, &StatusFields::reservedBytes),
    layout::Bytes(kStatusSpareWordOffset, &StatusFields::spareWord),
    layout::Numbers(kCountersOffset, &StatusFields::counters),
    layout::Number(kNetFlagsOffset, &StatusFields::netFlags),
    layout::Number(kNetCodeOffset, &StatusFields::netCode),
    layout::Numbers(kPidSlotsOffset, &StatusFields::pidSlots),
    layout::Bytes(kDvbMacOffset, &StatusFields::dvbMac));
static_assert(kStatusLayout.CoversEachByteOnce());
// clang-format on

// Where the 16-bit words sit: the only bytes whose order differs between the wire and the
// files.
inline constexpr std::size_t kStatusWordCount = 6 + kPacketCounterCount + kPidSlotCount;
inline constexpr std::array<std::size_t, kStatusWordCount> kStatusWordOffsets = [] {
    std::array<std::size_t, kStatusWordCount> offsets{kDspFirmwareOffset, kDestUdpPortOffset,
                                                      kRfReportOffset,    kUcFirmwareOffset,
                                                      kSymbolRateOffset,  kFrequencyOffset};
    for (std::size_t i = 0; i < kPacketCounterCount; ++i) {
        offsets[6 + i] = kCountersOffset + 2 * i;
    }
    for (std::size_t i = 0; i < kPidSlotCount; ++i) {
        offsets[6 + kPacketCounterCount + i] = kPidSlotsOffset + 2 * i;
    }
    return offsets;
}();

// Turns a datagram from one byte order into the other in place: the same as reading its fields
// in one order and writing them in the other, without the detour through the fields.
inline void SwapStatusWords(std::span<std::uint8_t, kStatusPacketSize> bytes) {
    for (const std::size_t offset : kStatusWordOffsets) {
        const std::uint8_t first = bytes[offset];
        bytes[offset] = bytes[offset + 1];
        bytes[offset + 1] = first;
    }
}

void WriteStatusFields(std::span<std::uint8_t, kStatusPacketSize> bytes, const StatusFields& fields,
                       ByteOrder order);
StatusFields ReadStatusFields(std::span<const std::uint8_t, kStatusPacketSize> bytes,
                              ByteOrder order);
// The datagram a receiver sends for these fields.
StatusDatagram WriteStatusDatagram(const StatusFields& fields);

}  // namespace q58
