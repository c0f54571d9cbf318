#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/address_text.h"
#include "formats/byte_order.h"
#include "formats/status_layout.h"
#include "formats/status_packet.h"

namespace q58::test {

inline constexpr MacAddress kTestReceiverMac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x01};

// A status datagram with a valid RF report, so that every stored one adds `tag` to
// uncorrectableTotal and the total tells which datagrams reached StoreStatus.
inline StatusDatagram TaggedStatus(std::uint8_t tag, const MacAddress& mac = kTestReceiverMac) {
    StatusFields fields;
    fields.receiverMac = mac;
    fields.SetRfReport(kRfReportValid);
    fields.uncorrectable = tag;
    return WriteStatusDatagram(fields);
}

// Bytes of any length that look like a tagged status datagram where they overlap one.
inline std::vector<std::uint8_t> TaggedBytes(std::size_t length, std::uint8_t tag) {
    const StatusDatagram status = TaggedStatus(tag);
    std::vector<std::uint8_t> bytes(length, 0);
    for (std::size_t i = 0; i < length && i < status.size(); ++i) {
        bytes[i] = status[i];
    }
    return bytes;
}

// A datagram as a receiver sends it, with the fields the panel shows set to recognisable values.
struct DatagramBuilder {
    StatusFields fields = ReadStatusFields(TaggedStatus(0), ByteOrder::Big);

    DatagramBuilder() {
        fields.statusDestIp = {10, 0, 0, 1};
        fields.subnetMask = {255, 255, 0, 0};
        fields.defaultGateway = {10, 0, 0, 254};
        fields.dvbMac = {0x02, 0x51, 0x58, 0xAA, 0xBB, 0xCC};
        fields.symbolRate = 27500;  // 27.500 Msps
        fields.frequency = 12345;   // 1234.5 MHz
        fields.codeRate = 2;        // 3/4
        fields.signalLevel = 150;   // strength 50
        fields.lockFlags = 0x03;    // signal and lock
        fields.lnbFlags = 0x01;     // LNB power, vertical, low band
        fields.pidSlots.fill(kEmptyPid);
    }
    StatusDatagram bytes() const { return WriteStatusDatagram(fields); }

    DatagramBuilder& Rf(std::uint8_t report) {
        fields.SetRfReport(report);
        return *this;
    }
    DatagramBuilder& Lnb(std::uint8_t flags) {
        fields.lnbFlags = flags;
        return *this;
    }
    DatagramBuilder& Lock(std::uint8_t flags) {
        fields.lockFlags = flags;
        return *this;
    }
    DatagramBuilder& Net(std::uint8_t flags) {
        fields.netFlags = flags;
        return *this;
    }
    DatagramBuilder& Level(std::uint8_t level) {
        fields.signalLevel = level;
        return *this;
    }
    DatagramBuilder& Ber(std::uint32_t mantissa, std::uint8_t exponent) {
        fields.berMantissa = mantissa;
        fields.berExponent = exponent;
        return *this;
    }
    DatagramBuilder& Uncorrectable(std::uint8_t count) {
        fields.uncorrectable = count;
        return *this;
    }
    DatagramBuilder& Gateway(const Ipv4Address& gateway) {
        fields.defaultGateway = gateway;
        return *this;
    }
    DatagramBuilder& Reserved(const std::array<std::uint8_t, kStatusReservedSize>& bytes) {
        fields.reservedBytes = bytes;
        return *this;
    }
    DatagramBuilder& Slot(std::size_t index, std::uint16_t slot) {
        fields.pidSlots[index] = slot;
        return *this;
    }
    DatagramBuilder& Counter(PacketCounter which, std::uint16_t value) {
        fields.counters[static_cast<std::size_t>(which)] = value;
        return *this;
    }
};

}  // namespace q58::test
