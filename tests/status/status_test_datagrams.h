#pragma once

#include <cstdint>
#include <vector>

#include "formats/address_text.h"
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

}  // namespace q58::test
