#pragma once

// The short pass of the detector that a start-up with a saved device list makes: it listens on
// the default status ports for 100 ms only to learn which of them other programs hold. Nothing
// it hears is used, so the thread need not wait idle meanwhile: begun as soon as the program
// may touch the ports, it listens while the console is being built, and ends once the 100 ms
// have passed.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "devices/device_detector.h"
#include "formats/device_list.h"

namespace q58 {

inline constexpr std::uint32_t kStartupProbeMs = 100;

class StartupProbe {
public:
    // DeviceList.cfg and ports.cfg in `directory` (empty: the working directory).
    explicit StartupProbe(std::filesystem::path directory);
    StartupProbe(const StartupProbe&) = delete;
    StartupProbe& operator=(const StartupProbe&) = delete;

    // Reads DeviceList.cfg; only when it is whole does the detector start listening.
    void Begin();
    bool begun() const { return begun_; }
    // The whole list Begin read, or none.
    const std::optional<DeviceListFile>& savedList() const { return saved_; }
    // Waits for what is left of the 100 ms, then finishes the detector with the probe-only flag.
    void End();
    bool ended() const { return ended_; }
    // Its results once ended: the usable status ports and the host's addresses.
    const DeviceDetector& detector() const { return detector_; }

private:
    std::filesystem::path directory_;
    DeviceDetector detector_;
    std::optional<DeviceListFile> saved_;
    std::uint32_t startedAt_ = 0;
    bool begun_ = false;
    bool ended_ = false;
};

}  // namespace q58
