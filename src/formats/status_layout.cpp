#include "formats/status_layout.h"

#include <algorithm>

namespace q58 {
namespace {

template <std::size_t N>
void PutBytes(std::span<std::uint8_t> bytes, std::size_t offset,
              const std::array<std::uint8_t, N>& value) {
    std::copy(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

template <std::size_t N>
std::array<std::uint8_t, N> GetBytes(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::array<std::uint8_t, N> value{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, value.begin());
    return value;
}

}  // namespace

void WriteStatusFields(std::span<std::uint8_t, kStatusPacketSize> bytes, const StatusFields& fields,
                       ByteOrder order) {
    PutBytes(bytes, kStatusLeadingOffset, fields.leadingBytes);
    Put16(bytes, kDspFirmwareOffset, fields.dspFirmware, order);
    PutBytes(bytes, kStatusDestIpOffset, fields.statusDestIp);
    PutBytes(bytes, kSubnetMaskOffset, fields.subnetMask);
    PutBytes(bytes, kDefaultGatewayOffset, fields.defaultGateway);
    Put16(bytes, kDestUdpPortOffset, fields.destUdpPort, order);
    PutBytes(bytes, kReceiverMacOffset, fields.receiverMac);
    Put16(bytes, kRfReportOffset, fields.rfReportWord, order);
    Put16(bytes, kUcFirmwareOffset, fields.ucFirmware, order);
    Put16(bytes, kSymbolRateOffset, fields.symbolRate, order);
    Put16(bytes, kFrequencyOffset, fields.frequency, order);
    bytes[kLnbFlagsOffset] = fields.lnbFlags;
    bytes[kCodeRateOffset] = fields.codeRate;
    bytes[kSignalLevelOffset] = fields.signalLevel;
    bytes[kLockFlagsOffset] = fields.lockFlags;
    bytes[kBerMantissaOffset] = static_cast<std::uint8_t>(fields.berMantissa >> 16);
    bytes[kBerMantissaOffset + 1] = static_cast<std::uint8_t>(fields.berMantissa >> 8);
    bytes[kBerMantissaOffset + 2] = static_cast<std::uint8_t>(fields.berMantissa);
    bytes[kBerExponentOffset] = fields.berExponent;
    bytes[kUncorrectableOffset] = fields.uncorrectable;
    bytes[kStatusSpareByteOffset] = fields.spareByte;
    PutBytes(bytes, kReservedBytesOffset, fields.reservedBytes);
    PutBytes(bytes, kStatusSpareWordOffset, fields.spareWord);
    for (std::size_t i = 0; i < kPacketCounterCount; ++i) {
        Put16(bytes, kCountersOffset + 2 * i, fields.counters[i], order);
    }
    bytes[kNetFlagsOffset] = fields.netFlags;
    bytes[kNetCodeOffset] = fields.netCode;
    for (std::size_t i = 0; i < kPidSlotCount; ++i) {
        Put16(bytes, kPidSlotsOffset + 2 * i, fields.pidSlots[i], order);
    }
    PutBytes(bytes, kDvbMacOffset, fields.dvbMac);
}

StatusFields ReadStatusFields(std::span<const std::uint8_t, kStatusPacketSize> bytes,
                              ByteOrder order) {
    StatusFields fields;
    fields.leadingBytes = GetBytes<kStatusLeadingSize>(bytes, kStatusLeadingOffset);
    fields.dspFirmware = Get16(bytes, kDspFirmwareOffset, order);
    fields.statusDestIp = GetBytes<4>(bytes, kStatusDestIpOffset);
    fields.subnetMask = GetBytes<4>(bytes, kSubnetMaskOffset);
    fields.defaultGateway = GetBytes<4>(bytes, kDefaultGatewayOffset);
    fields.destUdpPort = Get16(bytes, kDestUdpPortOffset, order);
    fields.receiverMac = GetBytes<6>(bytes, kReceiverMacOffset);
    fields.rfReportWord = Get16(bytes, kRfReportOffset, order);
    fields.ucFirmware = Get16(bytes, kUcFirmwareOffset, order);
    fields.symbolRate = Get16(bytes, kSymbolRateOffset, order);
    fields.frequency = Get16(bytes, kFrequencyOffset, order);
    fields.lnbFlags = bytes[kLnbFlagsOffset];
    fields.codeRate = bytes[kCodeRateOffset];
    fields.signalLevel = bytes[kSignalLevelOffset];
    fields.lockFlags = bytes[kLockFlagsOffset];
    fields.berMantissa = (static_cast<std::uint32_t>(bytes[kBerMantissaOffset]) << 16) |
                         (static_cast<std::uint32_t>(bytes[kBerMantissaOffset + 1]) << 8) |
                         bytes[kBerMantissaOffset + 2];
    fields.berExponent = bytes[kBerExponentOffset];
    fields.uncorrectable = bytes[kUncorrectableOffset];
    fields.spareByte = bytes[kStatusSpareByteOffset];
    fields.reservedBytes = GetBytes<kStatusReservedSize>(bytes, kReservedBytesOffset);
    fields.spareWord = GetBytes<2>(bytes, kStatusSpareWordOffset);
    for (std::size_t i = 0; i < kPacketCounterCount; ++i) {
        fields.counters[i] = Get16(bytes, kCountersOffset + 2 * i, order);
    }
    fields.netFlags = bytes[kNetFlagsOffset];
    fields.netCode = bytes[kNetCodeOffset];
    for (std::size_t i = 0; i < kPidSlotCount; ++i) {
        fields.pidSlots[i] = Get16(bytes, kPidSlotsOffset + 2 * i, order);
    }
    fields.dvbMac = GetBytes<6>(bytes, kDvbMacOffset);
    return fields;
}

StatusDatagram WriteStatusDatagram(const StatusFields& fields) {
    StatusDatagram datagram{};
    WriteStatusFields(datagram, fields, ByteOrder::Big);
    return datagram;
}

}  // namespace q58
