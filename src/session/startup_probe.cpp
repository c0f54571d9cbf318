#include "session/startup_probe.h"

#include <chrono>
#include <thread>

#include "formats/port_history.h"
#include "platform/tick.h"

namespace q58 {

StartupProbe::StartupProbe(std::filesystem::path directory) : directory_(std::move(directory)) {
    detector_.SetPortHistoryPath(directory_ / kPortHistoryFileName);
}

void StartupProbe::Begin() {
    if (begun_) {
        return;
    }
    begun_ = true;
    saved_ = ReadDeviceListFile(directory_ / kDeviceListFileName);
    if (saved_) {
        detector_.Start();
        startedAt_ = Tick();
    }
}

void StartupProbe::End() {
    if (!saved_ || ended_) {
        return;
    }
    ended_ = true;
    // Only learns which default ports other programs hold; what it hears meanwhile is not
    // used, so the event loop need not run.
    const std::uint32_t passed = TicksSince(startedAt_);
    if (passed < kStartupProbeMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kStartupProbeMs - passed));
    }
    detector_.Finish(true);
}

}  // namespace q58
