/*
 * Converts the settings record between its structs and a fixed byte layout of three blocks in a
 * row: network, RF and PID table. It reads or writes that layout as a file. Each serialiser fills
 * its own zeroed block, and SerializeSettingsRecord copies the blocks end to end at offsets
 * derived from the block sizes; ParseSettingsRecord cuts the same spans back out. AppliedSettings
 * keeps the record of what the receiver has confirmed, with one flag per block.
 */
#include "config/settings_record.h"

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/byte_order.h"

namespace q58 {
namespace {

// The RF block starts right after the network block, and the PID block right after the RF block;
// nothing lies between them.
constexpr std::size_t kRfBlockOffset = kSettingsNetworkBlockSize;
constexpr std::size_t kPidBlockOffset = kRfBlockOffset + kSettingsRfBlockSize;
constexpr std::size_t kPidHeaderSize = 2;
// In each entry the opaque bytes come first, then word at +4 and pidWord at +6, so entry i starts
// at 2 + 8*i. For example, entry 3 starts at 26 and its pidWord at 32.
constexpr std::size_t kPidEntrySize = 8;

// Addresses are copied byte for byte in array order, with no conversion, unlike the 16-bit fields.
void PutAddress(std::span<std::uint8_t> bytes, std::size_t offset, const Ipv4Address& address) {
    std::copy(address.begin(), address.end(), bytes.begin() + offset);
}

Ipv4Address GetAddress(std::span<const std::uint8_t> bytes, std::size_t offset) {
    Ipv4Address address{};
    std::copy_n(bytes.begin() + offset, address.size(), address.begin());
    return address;
}

}  // namespace

SettingsNetworkBlock SerializeNetworkBlock(const NetworkSettings& network) {
    SettingsNetworkBlock bytes{};
    PutAddress(bytes, 0, network.statusDestIp);
    PutAddress(bytes, 4, network.subnetMask);
    PutAddress(bytes, 8, network.defaultGateway);
    // The 16-bit port at offset 12 sits between the gateway and the receiver address, so
    // receiverIp starts at offset 14, which is not a multiple of 4.
    PutLe16(bytes, 12, network.destUdpPort);
    PutAddress(bytes, 14, network.receiverIp);
    PutLe16(bytes, 18, network.statusDestPort);
    bytes[20] = network.code;
    bytes[21] = network.options;
    return bytes;
}

SettingsRfBlock SerializeRfBlock(const RfSettings& rf) {
    SettingsRfBlock bytes{};
    PutLe16(bytes, 0, rf.symbolRate);
    PutLe16(bytes, 2, rf.frequency);
    bytes[4] = rf.flags;
    bytes[5] = rf.code;
    return bytes;
}

SettingsPidBlock SerializePidBlock(const PidTable& table) {
    SettingsPidBlock bytes{};
    // The header's two bytes go first, in the order they are held.
    std::copy(table.header.begin(), table.header.end(), bytes.begin());
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        const PidEntry& entry = table.entries[i];
        const std::size_t offset = kPidHeaderSize + i * kPidEntrySize;
        std::copy(entry.opaque.begin(), entry.opaque.end(), bytes.begin() + offset);
        PutLe16(bytes, offset + 4, entry.word);
        PutLe16(bytes, offset + 6, entry.pidWord);
    }
    return bytes;
}

NetworkSettings ParseNetworkBlock(std::span<const std::uint8_t, kSettingsNetworkBlockSize> bytes) {
    NetworkSettings network;
    network.statusDestIp = GetAddress(bytes, 0);
    network.subnetMask = GetAddress(bytes, 4);
    network.defaultGateway = GetAddress(bytes, 8);
    network.destUdpPort = GetLe16(bytes, 12);
    network.receiverIp = GetAddress(bytes, 14);
    network.statusDestPort = GetLe16(bytes, 18);
    network.code = bytes[20];
    network.options = bytes[21];
    return network;
}

RfSettings ParseRfBlock(std::span<const std::uint8_t, kSettingsRfBlockSize> bytes) {
    RfSettings rf;
    rf.symbolRate = GetLe16(bytes, 0);
    rf.frequency = GetLe16(bytes, 2);
    rf.flags = bytes[4];
    rf.code = bytes[5];
    return rf;
}

PidTable ParsePidBlock(std::span<const std::uint8_t, kSettingsPidBlockSize> bytes) {
    PidTable table;
    std::copy_n(bytes.begin(), kPidHeaderSize, table.header.begin());
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        PidEntry& entry = table.entries[i];
        const std::size_t offset = kPidHeaderSize + i * kPidEntrySize;
        std::copy_n(bytes.begin() + offset, entry.opaque.size(), entry.opaque.begin());
        entry.word = GetLe16(bytes, offset + 4);
        entry.pidWord = GetLe16(bytes, offset + 6);
    }
    return table;
}

std::array<std::uint8_t, kSettingsRecordSize> SerializeSettingsRecord(
    const SettingsRecord& record) {
    std::array<std::uint8_t, kSettingsRecordSize> bytes{};
    const auto network = SerializeNetworkBlock(record.network);
    const auto rf = SerializeRfBlock(record.rf);
    const auto pid = SerializePidBlock(record.pidTable);
    std::copy(network.begin(), network.end(), bytes.begin());
    std::copy(rf.begin(), rf.end(), bytes.begin() + kRfBlockOffset);
    std::copy(pid.begin(), pid.end(), bytes.begin() + kPidBlockOffset);
    return bytes;
}

std::optional<SettingsRecord> ParseSettingsRecord(std::span<const std::uint8_t> bytes) {
    // A longer input is accepted and its extra bytes are ignored; a shorter one gives nothing.
    if (bytes.size() < kSettingsRecordSize) {
        return std::nullopt;
    }
    SettingsRecord record;
    // first<N>() gives fixed-extent spans that match the parsers' parameters; the size check above
    // keeps them in range.
    record.network = ParseNetworkBlock(bytes.first<kSettingsNetworkBlockSize>());
    record.rf = ParseRfBlock(bytes.subspan(kRfBlockOffset).first<kSettingsRfBlockSize>());
    record.pidTable = ParsePidBlock(bytes.subspan(kPidBlockOffset).first<kSettingsPidBlockSize>());
    return record;
}

std::optional<SettingsRecord> ReadSettingsFile(const std::filesystem::path& path) {
    // One read of the whole record fails exactly when one of its three pieces would be short.
    const auto bytes = ReadFilePrefix(path, kSettingsRecordSize);
    if (!bytes) {
        return std::nullopt;
    }
    return ParseSettingsRecord(*bytes);
}

bool WriteSettingsFile(const SettingsRecord& record, const std::filesystem::path& path) {
    // The whole record is serialised in one piece before the write starts.
    return WriteFileAtomically(path, SerializeSettingsRecord(record));
}

void AppliedSettings::ApplyNetwork(const NetworkSettings& network) {
    record.network = network;
    // The dialog's own bit 0 is not a setting the receiver reports back.
    record.network.options = network.options & kOptionIgmpFilter;
    networkApplied = true;
}

void AppliedSettings::ApplyRf(const RfSettings& rf) {
    record.rf = rf;
    rfApplied = true;
}

void AppliedSettings::ApplyPidEntries(const std::array<PidEntry, kPidEntryCount>& entries) {
    // Only the entries are replaced; the applied PID header keeps its earlier value.
    record.pidTable.entries = entries;
    pidApplied = true;
}

}  // namespace q58
