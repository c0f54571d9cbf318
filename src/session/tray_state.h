#pragma once

// Which dish the tray icon shows, decided at every status-timer tick from the freshness of the
// selected receiver's status and its signal and lock bits.

#include <cstdint>
#include <optional>

namespace q58 {

inline constexpr int kTrayNoStatus = 0;
inline constexpr int kTrayNoSignal = 1;
inline constexpr int kTraySignalOnly = 2;
inline constexpr int kTrayLocked = 3;
// Never an image: forces the next decision to differ, so the image is sent again.
inline constexpr int kTrayResend = 4;
inline constexpr std::uint32_t kTrayResendTicks = 20;

// Lock without signal decides nothing and leaves the icon as it is.
std::optional<int> DecideTrayState(bool fresh, std::uint8_t lockFlags);

class TrayStateTracker {
public:
    // One status-timer tick. The state whose image is to be sent now, if any.
    std::optional<int> Tick(bool fresh, std::uint8_t lockFlags);

    int trayState() const { return trayState_; }
    std::uint32_t statusTicks() const { return statusTicks_; }

private:
    int trayState_ = kTrayNoStatus;
    std::uint32_t statusTicks_ = 0;
};

}  // namespace q58
