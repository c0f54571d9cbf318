#include "formats/settings_record.h"

#include <algorithm>

#include "formats/atomic_file.h"
#include "formats/byte_order.h"

namespace q58 {
namespace {

constexpr std::size_t kRfBlockOffset = kSettingsNetworkBlockSize;
constexpr std::size_t kPidBlockOffset = kRfBlockOffset + kSettingsRfBlockSize;

}  // namespace

SettingsNetworkBlock SerializeNetworkBlock(const NetworkSettings& network) {
    SettingsNetworkBlock bytes{};
    WriteNetworkSettings(bytes, network, ByteOrder::Little);
    return bytes;
}

SettingsRfBlock SerializeRfBlock(const RfSettings& rf) {
    SettingsRfBlock bytes{};
    WriteRfSettings(bytes, rf, ByteOrder::Little);
    return bytes;
}

SettingsPidBlock SerializePidBlock(const PidTable& table) {
    SettingsPidBlock bytes{};
    WritePidTable(bytes, table, ByteOrder::Little);
    return bytes;
}

NetworkSettings ParseNetworkBlock(std::span<const std::uint8_t, kSettingsNetworkBlockSize> bytes) {
    return ReadNetworkSettings(bytes, ByteOrder::Little);
}

RfSettings ParseRfBlock(std::span<const std::uint8_t, kSettingsRfBlockSize> bytes) {
    return ReadRfSettings(bytes, ByteOrder::Little);
}

PidTable ParsePidBlock(std::span<const std::uint8_t, kSettingsPidBlockSize> bytes) {
    return ReadPidTable(bytes, ByteOrder::Little);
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
    if (bytes.size() < kSettingsRecordSize) {
        return std::nullopt;
    }
    SettingsRecord record;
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
    record.pidTable.entries = entries;
    pidApplied = true;
}

}  // namespace q58
