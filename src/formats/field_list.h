#pragma once

// A byte layout stated once: a record's fields at explicit offsets, which one writer and one
// reader walk. Numbers take the byte order the caller names, so the same layout writes the
// big-endian datagram and the little-endian file; bytes are never cast to a struct.
//
//     inline constexpr auto kRfSettingsLayout = layout::Describe<RfSettings, 6>(
//         layout::Number(0, &RfSettings::symbolRate),
//         layout::Number(2, &RfSettings::frequency),
//         layout::Number(4, &RfSettings::flags),
//         layout::Number(5, &RfSettings::code));
//     static_assert(kRfSettingsLayout.CoversEachByteOnce());

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <type_traits>

#include "formats/byte_order.h"

namespace q58::layout {

// An unsigned number of one, two or four bytes, in the order the layout is walked in.
template <class Record, class T>
struct Number {
    static_assert(std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> ||
                  std::is_same_v<T, std::uint32_t>);
    constexpr Number(std::size_t at, T Record::*field) : offset(at), member(field) {}

    std::size_t offset;
    T Record::*member;
    static constexpr std::size_t kSize = sizeof(T);

    template <ByteOrder kOrder>
    void Write(std::span<std::uint8_t> bytes, const Record& record) const {
        PutNumber<kOrder>(bytes, offset, record.*member);
    }
    template <ByteOrder kOrder>
    void Read(std::span<const std::uint8_t> bytes, Record& record) const {
        record.*member = GetNumber<T, kOrder>(bytes, offset);
    }
};

// Numbers of one width, one after another.
template <class Record, class T, std::size_t N>
struct Numbers {
    constexpr Numbers(std::size_t at, std::array<T, N> Record::*field)
        : offset(at), member(field) {}

    std::size_t offset;
    std::array<T, N> Record::*member;
    static constexpr std::size_t kSize = N * sizeof(T);

    template <ByteOrder kOrder>
    void Write(std::span<std::uint8_t> bytes, const Record& record) const {
        for (std::size_t i = 0; i < N; ++i) {
            PutNumber<kOrder>(bytes, offset + i * sizeof(T), (record.*member)[i]);
        }
    }
    template <ByteOrder kOrder>
    void Read(std::span<const std::uint8_t> bytes, Record& record) const {
        for (std::size_t i = 0; i < N; ++i) {
            (record.*member)[i] = GetNumber<T, kOrder>(bytes, offset + i * sizeof(T));
        }
    }
};

// Bytes that stand the same in both orders: addresses, MACs, bytes carried but not read.
template <class Record, std::size_t N>
struct Bytes {
    constexpr Bytes(std::size_t at, std::array<std::uint8_t, N> Record::*field)
        : offset(at), member(field) {}

    std::size_t offset;
    std::array<std::uint8_t, N> Record::*member;
    static constexpr std::size_t kSize = N;

    template <ByteOrder>
    void Write(std::span<std::uint8_t> bytes, const Record& record) const {
        std::copy_n((record.*member).begin(), N, bytes.subspan(offset, N).begin());
    }
    template <ByteOrder>
    void Read(std::span<const std::uint8_t> bytes, Record& record) const {
        std::copy_n(bytes.subspan(offset, N).begin(), N, (record.*member).begin());
    }
};

// A 24-bit number, most significant byte first whatever the layout's order.
template <class Record>
struct Msb24 {
    constexpr Msb24(std::size_t at, std::uint32_t Record::*field) : offset(at), member(field) {}

    std::size_t offset;
    std::uint32_t Record::*member;
    static constexpr std::size_t kSize = 3;

    template <ByteOrder>
    void Write(std::span<std::uint8_t> bytes, const Record& record) const {
        const std::uint32_t value = record.*member;
        bytes[offset] = static_cast<std::uint8_t>(value >> 16);
        bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
        bytes[offset + 2] = static_cast<std::uint8_t>(value);
    }
    template <ByteOrder>
    void Read(std::span<const std::uint8_t> bytes, Record& record) const {
        record.*member = (static_cast<std::uint32_t>(bytes[offset]) << 16) |
                         (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) | bytes[offset + 2];
    }
};

// A member that is a record of a layout of its own.
template <class Record, class Inner, class InnerLayout>
struct Block {
    constexpr Block(std::size_t at, Inner Record::*field, const InnerLayout& inner)
        : offset(at), member(field), layout(inner) {}

    std::size_t offset;
    Inner Record::*member;
    InnerLayout layout;
    static constexpr std::size_t kSize = InnerLayout::kSize;

    template <ByteOrder kOrder>
    void Write(std::span<std::uint8_t> bytes, const Record& record) const {
        layout.template WriteIn<kOrder>(bytes.subspan(offset, kSize), record.*member);
    }
    template <ByteOrder kOrder>
    void Read(std::span<const std::uint8_t> bytes, Record& record) const {
        layout.template ReadIn<kOrder>(bytes.subspan(offset, kSize), record.*member);
    }
};

// Records of one layout, one after another.
template <class Record, class Item, std::size_t N, class ItemLayout>
struct Repeated {
    constexpr Repeated(std::size_t at, std::array<Item, N> Record::*field, const ItemLayout& item)
        : offset(at), member(field), layout(item) {}

    std::size_t offset;
    std::array<Item, N> Record::*member;
    ItemLayout layout;
    static constexpr std::size_t kSize = N * ItemLayout::kSize;

    template <ByteOrder kOrder>
    void Write(std::span<std::uint8_t> bytes, const Record& record) const {
        for (std::size_t i = 0; i < N; ++i) {
            layout.template WriteIn<kOrder>(ItemBytes(bytes, i), (record.*member)[i]);
        }
    }
    template <ByteOrder kOrder>
    void Read(std::span<const std::uint8_t> bytes, Record& record) const {
        for (std::size_t i = 0; i < N; ++i) {
            layout.template ReadIn<kOrder>(ItemBytes(bytes, i), (record.*member)[i]);
        }
    }

private:
    template <class Byte>
    std::span<Byte> ItemBytes(std::span<Byte> bytes, std::size_t i) const {
        return bytes.subspan(offset + i * ItemLayout::kSize, ItemLayout::kSize);
    }
};

// The fields of a Size-byte layout of Record.
template <class Record, std::size_t Size, class... Fields>
class FieldList {
public:
    static constexpr std::size_t kSize = Size;

    constexpr explicit FieldList(Fields... fields) : fields_(fields...) {}

    void Write(std::span<std::uint8_t, Size> bytes, const Record& record, ByteOrder order) const {
        if (order == ByteOrder::Big) {
            WriteIn<ByteOrder::Big>(bytes, record);
        } else {
            WriteIn<ByteOrder::Little>(bytes, record);
        }
    }
    std::array<std::uint8_t, Size> Write(const Record& record, ByteOrder order) const {
        std::array<std::uint8_t, Size> bytes{};
        Write(bytes, record, order);
        return bytes;
    }
    Record Read(std::span<const std::uint8_t, Size> bytes, ByteOrder order) const {
        Record record{};
        if (order == ByteOrder::Big) {
            ReadIn<ByteOrder::Big>(bytes, record);
        } else {
            ReadIn<ByteOrder::Little>(bytes, record);
        }
        return record;
    }

    // The walks themselves, for layouts that hold this one; `bytes` holds Size bytes.
    template <ByteOrder kOrder>
    void WriteIn(std::span<std::uint8_t> bytes, const Record& record) const {
        std::apply(
            [&](const auto&... field) { (field.template Write<kOrder>(bytes, record), ...); },
            fields_);
    }
    template <ByteOrder kOrder>
    void ReadIn(std::span<const std::uint8_t> bytes, Record& record) const {
        std::apply([&](const auto&... field) { (field.template Read<kOrder>(bytes, record), ...); },
                   fields_);
    }

    // Every byte in exactly one field, and none past the end: what a reader and a writer that
    // walk the list carry through unchanged is then every byte there is.
    constexpr bool CoversEachByteOnce() const {
        std::array<int, Size> owners{};
        bool inside = true;
        std::apply(
            [&](const auto&... field) {
                ((inside = inside && field.offset + field.kSize <= Size &&
                           (Claim(owners, field.offset, field.kSize), true)),
                 ...);
            },
            fields_);
        return inside &&
               std::all_of(owners.begin(), owners.end(), [](int owner) { return owner == 1; });
    }

private:
    static constexpr void Claim(std::array<int, Size>& owners, std::size_t offset,
                                std::size_t size) {
        for (std::size_t i = offset; i < offset + size; ++i) {
            ++owners[i];
        }
    }

    std::tuple<Fields...> fields_;
};

template <class Record, std::size_t Size, class... Fields>
constexpr FieldList<Record, Size, Fields...> Describe(Fields... fields) {
    return FieldList<Record, Size, Fields...>(fields...);
}

}  // namespace q58::layout
