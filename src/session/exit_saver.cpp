/*
 * Writes the console's files at exit. SaveConsoleFiles first completes the applied settings record
 * from the selected receiver's last status through FillSettingsFromStatus, which only touches
 * blocks no procedure has applied. It then writes the settings file when its content is known, and
 * the device list when there is one to keep. NetworkSettingsFromStatus and RfSettingsFromStatus
 * also serve the settings save, which turns a fresh status into record blocks.
 */
#include "session/exit_saver.h"

#include "session/console_state.h"

namespace q58 {
namespace {

// The code byte given to every RF block built from a status.
constexpr std::uint8_t kFilledRfCode = 8;

}  // namespace

NetworkSettings NetworkSettingsFromStatus(const StatusPacket& status,
                                          const Ipv4Address& receiverAddress,
                                          std::uint16_t statusPort) {
    // The options byte masks the status's net flags down to the IGMP filter bit, so any other flag
    // bit the receiver reports is dropped.
    return {
        .statusDestIp = status.statusDestIp(),
        .subnetMask = status.subnetMask(),
        .defaultGateway = status.defaultGateway(),
        .destUdpPort = status.destUdpPort(),
        .receiverIp = receiverAddress,
        .statusDestPort = statusPort,
        .code = status.netCode(),
        .options = static_cast<std::uint8_t>(status.netFlags() & kNetIgmpFilter),
    };
}

RfSettings RfSettingsFromStatus(const StatusPacket& status) {
    return {
        .symbolRate = status.symbolRate(),
        .frequency = status.frequency(),
        .flags = status.lnbFlags(),
        .code = kFilledRfCode,
    };
}

void FillSettingsFromStatus(AppliedSettings& applied, const StatusPacket& status,
                            const Ipv4Address& receiverAddress, std::uint16_t statusPort) {
    SettingsRecord& record = applied.record;
    // A block applied since start-up already holds what the receiver confirmed, so only unapplied
    // blocks are overwritten from the status.
    if (!applied.networkApplied) {
        record.network = NetworkSettingsFromStatus(status, receiverAddress, statusPort);
    }
    if (!applied.rfApplied) {
        record.rf = RfSettingsFromStatus(status);
    }
    if (!applied.pidApplied) {
        // Every PID entry is rebuilt. Its opaque bytes and word are cleared, and only its PID word
        // comes from the status slot of the same index.
        for (std::size_t i = 0; i < kPidEntryCount; ++i) {
            PidEntry& entry = record.pidTable.entries[i];
            entry.opaque = {};
            entry.word = 0;
            entry.pidWord = status.pidSlot(i);
        }
    }
}

ExitOutcome SaveConsoleFiles(ConsoleState& state) {
    AppliedSettings& applied = state.appliedSettings();
    ExitOutcome outcome;
    outcome.settingsKnown = true;
    // When a settings file was loaded at start-up, the record is written as it stands, with no
    // fill from the status, and settingsKnown stays true.
    if (!applied.defaultLoaded) {
        const DeviceEntry* selected = state.selectedEntry();
        FillSettingsFromStatus(applied, state.receiverStatus().packet(),
                               selected ? selected->ipAddress : Ipv4Address{},
                               state.receiverStatus().statusPort());
        // Without a loaded file, the record counts as known only if some block was applied or the
        // status is current. Otherwise the fill came from a status that is not current, and
        // nothing is written.
        outcome.settingsKnown = applied.networkApplied || applied.rfApplied || applied.pidApplied ||
                                state.receiverStatus().IsCurrent();
    }
    if (outcome.settingsKnown) {
        outcome.defaultWritten =
            WriteSettingsFile(applied.record, state.FilePath(kDefaultSettingsFileName));
    }
    // Detection still running, or no loaded list together with no valid receiver, means there is
    // no list to keep.
    const bool noListToKeep =
        state.detecting() || (!state.deviceListLoaded() && state.devices().valid().empty());
    if (!noListToKeep) {
        outcome.deviceListWritten = WriteDeviceListFile({state.selectedIndex(), state.devices()},
                                                        state.FilePath(kDeviceListFileName));
    }
    return outcome;
}

}  // namespace q58
