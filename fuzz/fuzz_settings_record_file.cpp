// A settings file chosen by the user, or Default.Q58: any content reaches the parser.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/settings_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto record = q58::ParseSettingsRecord(bytes);
    if (!record) {
        return 0;
    }
    const auto image = q58::SerializeSettingsRecord(*record);
    if (!std::equal(image.begin(), image.end(), bytes.begin()) ||
        q58::ParseSettingsRecord(image) != record) {
        std::abort();
    }

    // A restore sends the file's blocks; applying them back touches only their own block.
    q58::AppliedSettings applied;
    applied.Restore(*record);
    applied.ApplyNetwork(record->network);
    const auto afterNetwork = q58::SerializeSettingsRecord(applied.record);
    if (!std::equal(image.begin() + q58::kSettingsNetworkBlockSize, image.end(),
                    afterNetwork.begin() + q58::kSettingsNetworkBlockSize) ||
        (afterNetwork[21] & ~q58::kOptionIgmpFilter) != 0) {
        std::abort();
    }
    applied.ApplyPidEntries(record->pidTable.entries);
    if (applied.record.pidTable != record->pidTable) {
        std::abort();
    }
    (void)q58::BuildNetworkSettingsCommand(record->network);
    (void)q58::BuildRfSettingsCommand(record->rf);
    (void)q58::BuildPidTableImage(record->pidTable);
    return 0;
}
