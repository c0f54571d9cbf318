#pragma once

// Explicit-offset readers and writers for the wire (big-endian) and file (little-endian)
// layouts. Records are never read by casting a struct over a buffer.

#include <cstddef>
#include <cstdint>
#include <span>

namespace q58 {

// The receiver's datagrams are big-endian; the console's files and stored status little-endian.
enum class ByteOrder { Big, Little };

// An unsigned number of sizeof(T) bytes in either order.
template <class T, ByteOrder kOrder>
T GetNumber(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t at = kOrder == ByteOrder::Big ? i : sizeof(T) - 1 - i;
        value = (value << 8) | bytes[offset + at];
    }
    return static_cast<T>(value);
}

template <ByteOrder kOrder, class T>
void PutNumber(std::span<std::uint8_t> bytes, std::size_t offset, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t at = kOrder == ByteOrder::Big ? sizeof(T) - 1 - i : i;
        bytes[offset + at] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
}

inline std::uint16_t GetBe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return GetNumber<std::uint16_t, ByteOrder::Big>(bytes, offset);
}

inline std::uint16_t GetLe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return GetNumber<std::uint16_t, ByteOrder::Little>(bytes, offset);
}

inline void PutBe16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    PutNumber<ByteOrder::Big>(bytes, offset, value);
}

}  // namespace q58
