#include "formats/device_list.h"

#include <algorithm>
#include <cstdio>

#include "formats/atomic_file.h"
#include "formats/byte_order.h"

namespace q58 {
namespace {

constexpr std::size_t kReservedOffset = 11;

}  // namespace

bool DeviceList::Append(const Ipv4Address& ipAddress, const MacAddress& macAddress,
                        std::uint16_t statusPort) {
    if (count >= kMaxDevices) {
        return false;
    }
    entries[count] = DeviceEntry{kDetectedDeviceType, ipAddress, macAddress, 0, statusPort};
    ++count;
    return true;
}

void DeviceList::Remove(std::size_t index) {
    const std::size_t validCount = ValidCount();
    if (index >= validCount) {
        return;
    }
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
    std::snprintf(text, sizeof text, "%d (0x%04X)", port, port);
    return text;
}

std::string FormatStatusPortForChoice(std::uint16_t port) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", port);
    return text;
}

std::array<std::uint8_t, kDeviceEntrySize> SerializeDeviceEntry(const DeviceEntry& entry) {
    std::array<std::uint8_t, kDeviceEntrySize> bytes{};
    bytes[0] = entry.deviceType;
    std::copy(entry.ipAddress.begin(), entry.ipAddress.end(), bytes.begin() + 1);
    std::copy(entry.macAddress.begin(), entry.macAddress.end(), bytes.begin() + 5);
    bytes[kReservedOffset] = entry.reserved;
    PutLe16(bytes, 12, entry.statusPort);
    return bytes;
}

DeviceEntry ParseDeviceEntry(std::span<const std::uint8_t, kDeviceEntrySize> bytes) {
    DeviceEntry entry;
    entry.deviceType = bytes[0];
    std::copy_n(bytes.begin() + 1, entry.ipAddress.size(), entry.ipAddress.begin());
    std::copy_n(bytes.begin() + 5, entry.macAddress.size(), entry.macAddress.begin());
    entry.reserved = bytes[kReservedOffset];
    entry.statusPort = GetLe16(bytes, 12);
    return entry;
}

std::array<std::uint8_t, kDeviceListFileSize> SerializeDeviceListFile(const DeviceListFile& file) {
    std::array<std::uint8_t, kDeviceListFileSize> bytes{};
    PutLe32(bytes, 0, file.selectedIndex);
    PutLe32(bytes, 4, file.devices.count);
    for (std::size_t i = 0; i < kMaxDevices; ++i) {
        const auto entry = SerializeDeviceEntry(file.devices.entries[i]);
        std::copy(entry.begin(), entry.end(), bytes.begin() + 8 + i * kDeviceEntrySize);
    }
    return bytes;
}

std::optional<DeviceListFile> ParseDeviceListFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kDeviceListFileSize) {
        return std::nullopt;
    }
    DeviceListFile file;
    file.selectedIndex = GetLe32(bytes, 0);
    file.devices.count = GetLe32(bytes, 4);
    // The console never writes such a count; its slots would lie beyond the table.
    if (file.devices.count > kMaxDevices) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kMaxDevices; ++i) {
        file.devices.entries[i] =
            ParseDeviceEntry(bytes.subspan(8 + i * kDeviceEntrySize).first<kDeviceEntrySize>());
    }
    return file;
}

std::optional<DeviceListFile> ReadDeviceListFile(const std::filesystem::path& path) {
    const auto bytes = ReadFilePrefix(path, kDeviceListFileSize);
    if (!bytes) {
        return std::nullopt;
    }
    return ParseDeviceListFile(*bytes);
}

bool WriteDeviceListFile(const DeviceListFile& file, const std::filesystem::path& path) {
    return WriteFileAtomically(path, SerializeDeviceListFile(file));
}

}  // namespace q58
