#include "session/tray_state.h"

#include "formats/status_packet.h"

namespace q58 {

std::optional<int> DecideTrayState(bool fresh, std::uint8_t lockFlags) {
    if (!fresh) {
        return kTrayNoStatus;
    }
    const bool signal = (lockFlags & kLockSignal) != 0;
    const bool locked = (lockFlags & kLockLocked) != 0;
    if (!signal) {
        return locked ? std::nullopt : std::optional<int>(kTrayNoSignal);
    }
    return locked ? kTrayLocked : kTraySignalOnly;
}

std::optional<int> TrayStateTracker::Tick(bool fresh, std::uint8_t lockFlags) {
    // Some panels drop an icon they were given once; sending it every four seconds brings it
    // back.
    if (statusTicks_ % kTrayResendTicks == 1) {
        trayState_ = kTrayResend;
    }
    ++statusTicks_;
    const std::optional<int> decided = DecideTrayState(fresh, lockFlags);
    if (!decided || *decided == trayState_) {
        return std::nullopt;
    }
    trayState_ = *decided;
    return decided;
}

}  // namespace q58
