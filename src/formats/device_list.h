#pragma once

// The known receivers, the default status ports and the DeviceList.cfg file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "formats/address_text.h"

namespace q58 {

inline constexpr std::size_t kMaxDevices = 32;
inline constexpr std::size_t kDeviceEntrySize = 14;
inline constexpr std::size_t kDeviceListSize = 4 + kMaxDevices * kDeviceEntrySize;  // 452
inline constexpr std::size_t kDeviceListFileSize = 4 + kDeviceListSize;             // 456
// The type code of every entry the console creates.
inline constexpr std::uint8_t kDetectedDeviceType = 3;
inline constexpr const char* kDeviceListFileName = "DeviceList.cfg";

inline constexpr std::size_t kDefaultStatusPortCount = 10;
// The only ports the console ever listens on or puts into an entry, in this order.
inline constexpr std::array<std::uint16_t, kDefaultStatusPortCount> kDefaultStatusPorts = {
    6516, 8309, 8565, 8821, 9077, 9333, 13429, 17525, 17781, 18037};

struct DeviceEntry {
    std::uint8_t deviceType = 0;
    Ipv4Address ipAddress{};
    MacAddress macAddress{};
    std::uint8_t reserved = 0;
    std::uint16_t statusPort = 0;

    friend bool operator==(const DeviceEntry&, const DeviceEntry&) = default;
};

// A fixed table of 32 slots; slots 0..count-1 are valid and contiguous. Slots at and beyond
// count are kept byte for byte, since the file carries them as they are.
struct DeviceList {
    std::uint32_t count = 0;
    std::array<DeviceEntry, kMaxDevices> entries{};

    // Fills slot `count` with type 3; false when the table is full.
    bool Append(const Ipv4Address& ipAddress, const MacAddress& macAddress,
                std::uint16_t statusPort);
    // Moves later entries down, clears the last valid slot (its reserved byte stays) and
    // decrements count. An index outside the valid entries is ignored.
    void Remove(std::size_t index);
    std::optional<std::size_t> FindByMac(const MacAddress& mac) const;
    bool IsAddressListed(const Ipv4Address& address) const;
    std::span<const DeviceEntry> valid() const { return {entries.data(), ValidCount()}; }

    friend bool operator==(const DeviceList&, const DeviceList&) = default;

private:
    std::size_t ValidCount() const { return count < kMaxDevices ? count : kMaxDevices; }
};

// The receiver a rebuilt list keeps selected: the last valid entry with this MAC address, else 0.
std::uint32_t SelectedIndexForMac(const DeviceList& devices, const MacAddress& mac);

// "%d (0x%04X)" in lists, "0x%04X" in port choice boxes.
std::string FormatStatusPortForList(std::uint16_t port);
std::string FormatStatusPortForChoice(std::uint16_t port);

struct DeviceListFile {
    std::uint32_t selectedIndex = 0;
    DeviceList devices;

    friend bool operator==(const DeviceListFile&, const DeviceListFile&) = default;
};

// Raw layouts. Parsing needs at least 456 bytes (more are ignored) and a count of at most 32.
std::array<std::uint8_t, kDeviceEntrySize> SerializeDeviceEntry(const DeviceEntry& entry);
DeviceEntry ParseDeviceEntry(std::span<const std::uint8_t, kDeviceEntrySize> bytes);
std::array<std::uint8_t, kDeviceListFileSize> SerializeDeviceListFile(const DeviceListFile& file);
std::optional<DeviceListFile> ParseDeviceListFile(std::span<const std::uint8_t> bytes);

// A missing, short or malformed file reads as nullopt; none of its content is used.
std::optional<DeviceListFile> ReadDeviceListFile(
    const std::filesystem::path& path = kDeviceListFileName);
bool WriteDeviceListFile(const DeviceListFile& file,
                         const std::filesystem::path& path = kDeviceListFileName);

}  // namespace q58
