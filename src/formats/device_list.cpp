/*
 * Keeps the console's device table and moves it to and from DeviceList.cfg. Edits keep the listed
 * entries packed at the front: Append fills the next slot, and Remove shifts the later entries
 * down and clears the last one. The file is a little-endian image of a selected index followed by
 * the list, written through the crash-safe writer and checked for size and count when read.
 */
#include "formats/device_list.h"

#include <algorithm>
#include <cstdio>

#include "formats/atomic_file.h"
#include "formats/byte_order.h"
#include "formats/field_list.h"

namespace q58 {
namespace {

// DeviceList.cfg, little-endian.
// clang-format off
constexpr auto kDeviceEntryLayout = layout::Describe<DeviceEntry, kDeviceEntrySize>(
    layout::Number(0, &DeviceEntry::deviceType),
    layout::Bytes(1, &DeviceEntry::ipAddress),
    layout::Bytes(5, &DeviceEntry::macAddress),
    layout::Number(11, &DeviceEntry::reserved),
    layout::Number(12, &DeviceEntry::statusPort));
static_assert(kDeviceEntryLayout.CoversEachByteOnce());

// The list is a 4-byte count followed by the entry slots; the file puts a 4-byte selected index in
// front of it.
constexpr auto kDeviceListLayout = layout::Describe<DeviceList, kDeviceListSize>(
    layout::Number(0, &DeviceList::count),
    layout::Repeated(4, &DeviceList::entries, kDeviceEntryLayout));
static_assert(kDeviceListLayout.CoversEachByteOnce());

constexpr auto kDeviceListFileLayout = layout::Describe<DeviceListFile, kDeviceListFileSize>(
    layout::Number(0, &DeviceListFile::selectedIndex),
    layout::Block(4, &DeviceListFile::devices, kDeviceListLayout));
static_assert(kDeviceListFileLayout.CoversEachByteOnce());
// clang-format on

}  // namespace

bool DeviceList::Append(const Ipv4Address& ipAddress, const MacAddress& macAddress,
                        std::uint16_t statusPort) {
    // A full table refuses the device rather than overwriting a slot.
    if (count >= kMaxDevices) {
        return false;
    }
    entries[count] = DeviceEntry{kDetectedDeviceType, ipAddress, macAddress, 0, statusPort};
    ++count;
    return true;
}

void DeviceList::Remove(std::size_t index) {
    const std::size_t validCount = ValidCount();
    // An index at or beyond the listed entries is ignored.
    if (index >= validCount) {
        return;
    }
    // Later entries shift down by one. For example, removing entry 1 of 4 moves entries 2 and 3 to
    // slots 1 and 2, and slot 3 is then cleared.
    for (std::size_t i = index; i + 1 < validCount; ++i) {
        entries[i] = entries[i + 1];
    }
    // The file format carries the reserved byte of a cleared slot unchanged.
    DeviceEntry& last = entries[validCount - 1];
    last = DeviceEntry{0, {}, {}, last.reserved, 0};
    count = static_cast<std::uint32_t>(validCount - 1);
}

std::optional<std::size_t> DeviceList::FindByMac(const MacAddress& mac) const {
    const auto listed = valid();
    const auto it = std::find_if(listed.begin(), listed.end(), [&mac](const DeviceEntry& entry) {
        return entry.macAddress == mac;
    });
    if (it == listed.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - listed.begin());
}

bool DeviceList::IsAddressListed(const Ipv4Address& address) const {
    const auto listed = valid();
    return std::any_of(listed.begin(), listed.end(),
                       [&address](const DeviceEntry& entry) { return entry.ipAddress == address; });
}

std::uint32_t SelectedIndexForMac(const DeviceList& devices, const MacAddress& mac) {
    // The last matching entry wins; a MAC that is not listed, or an empty list, selects index 0.
    std::uint32_t selected = 0;
    const auto entries = devices.valid();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].macAddress == mac) {
            selected = static_cast<std::uint32_t>(i);
        }
    }
    return selected;
}

std::string FormatStatusPortForList(std::uint16_t port) {
    char text[16];
    // For example, port 9001 gives "9001 (0x2329)"; sixteen bytes fit the widest form, "65535
    // (0xFFFF)".
    std::snprintf(text, sizeof text, "%d (0x%04X)", port, port);
    return text;
}

std::string FormatStatusPortForChoice(std::uint16_t port) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", port);
    return text;
}

std::array<std::uint8_t, kDeviceEntrySize> SerializeDeviceEntry(const DeviceEntry& entry) {
    return kDeviceEntryLayout.Write(entry, ByteOrder::Little);
}

DeviceEntry ParseDeviceEntry(std::span<const std::uint8_t, kDeviceEntrySize> bytes) {
    return kDeviceEntryLayout.Read(bytes, ByteOrder::Little);
}

std::array<std::uint8_t, kDeviceListFileSize> SerializeDeviceListFile(const DeviceListFile& file) {
    return kDeviceListFileLayout.Write(file, ByteOrder::Little);
}

std::optional<DeviceListFile> ParseDeviceListFile(std::span<const std::uint8_t> bytes) {
    // A shorter image is rejected, and only the first fixed-size bytes of a longer one are read.
    if (bytes.size() < kDeviceListFileSize) {
        return std::nullopt;
    }
    DeviceListFile file =
        kDeviceListFileLayout.Read(bytes.first<kDeviceListFileSize>(), ByteOrder::Little);
    // The console never writes such a count; its slots would lie beyond the table.
    if (file.devices.count > kMaxDevices) {
        return std::nullopt;
    }
    return file;
}

std::optional<DeviceListFile> ReadDeviceListFile(const std::filesystem::path& path) {
    // A missing or unreadable file gives nullopt, and so does a short file or one with a bad
    // count, through ParseDeviceListFile.
    const auto bytes = ReadFilePrefix(path, kDeviceListFileSize);
    if (!bytes) {
        return std::nullopt;
    }
    return ParseDeviceListFile(*bytes);
}

bool WriteDeviceListFile(const DeviceListFile& file, const std::filesystem::path& path) {
    // The whole fixed-size image is written atomically, so a reader sees either the old list or
    // the new one.
    return WriteFileAtomically(path, SerializeDeviceListFile(file));
}

}  // namespace q58
