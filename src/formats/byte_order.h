#pragma once

// Explicit-offset readers and writers for the wire (big-endian) and file (little-endian)
// layouts. Records are never read by casting a struct over a buffer.

#include <cstddef>
#include <cstdint>
#include <span>

namespace q58 {

inline std::uint16_t GetBe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

inline std::uint16_t GetLe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t GetLe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline void PutBe16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

inline void PutLe16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The one layout that travels big-endian on the wire and sits little-endian in the files.
enum class ByteOrder { Big, Little };

inline std::uint16_t Get16(std::span<const std::uint8_t> bytes, std::size_t offset,
                           ByteOrder order) {
    return order == ByteOrder::Big ? GetBe16(bytes, offset) : GetLe16(bytes, offset);
}

inline void Put16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value,
                  ByteOrder order) {
    if (order == ByteOrder::Big) {
        PutBe16(bytes, offset, value);
    } else {
        PutLe16(bytes, offset, value);
    }
}

inline void PutLe32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace q58
