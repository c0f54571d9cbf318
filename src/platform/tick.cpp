#include "platform/tick.h"

#include <time.h>

namespace q58 {
namespace {

// The one installed fake clock; tests install at most one at a time.
ScopedFakeClock* installedFakeClock = nullptr;

}  // namespace

std::uint32_t Tick() {
    if (installedFakeClock != nullptr) {
        return installedFakeClock->now();
    }
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncation to 32 bits is the wrap every caller expects.
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

ScopedFakeClock::ScopedFakeClock(std::uint32_t start) : now_(start) {
    installedFakeClock = this;
}

ScopedFakeClock::~ScopedFakeClock() {
    if (installedFakeClock == this) {
        installedFakeClock = nullptr;
    }
}

}  // namespace q58
