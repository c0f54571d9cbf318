#include "formats/settings_record.h"

#include "formats/atomic_file.h"
#include "formats/byte_order.h"

namespace q58 {

SettingsNetworkBlock SerializeNetworkBlock(const NetworkSettings& network) {
    return kNetworkSettingsLayout.Write(network, ByteOrder::Little);
}

std::array<std::uint8_t, kSettingsRecordSize> SerializeSettingsRecord(
    const SettingsRecord& record) {
    return kSettingsRecordLayout.Write(record, ByteOrder::Little);
}

std::optional<SettingsRecord> ParseSettingsRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kSettingsRecordSize) {
        return std::nullopt;
    }
    return kSettingsRecordLayout.Read(bytes.first<kSettingsRecordSize>(), ByteOrder::Little);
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
