/*
 * Out-of-line wrappers around kStatusLayout that read or write every status field in either byte
 * order, and build a datagram as a receiver sends it.
 */
#include "formats/status_layout.h"

namespace q58 {

void WriteStatusFields(std::span<std::uint8_t, kStatusPacketSize> bytes, const StatusFields& fields,
                       ByteOrder order) {
    kStatusLayout.Write(bytes, fields, order);
}

StatusFields ReadStatusFields(std::span<const std::uint8_t, kStatusPacketSize> bytes,
                              ByteOrder order) {
    return kStatusLayout.Read(bytes, order);
}

StatusDatagram WriteStatusDatagram(const StatusFields& fields) {
    // Big-endian, because that is the order of the receiver's 16-bit words on the wire.
    return kStatusLayout.Write(fields, ByteOrder::Big);
}

}  // namespace q58
