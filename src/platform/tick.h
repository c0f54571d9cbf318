#pragma once

// The console's millisecond tick: a 32-bit monotonic counter that wraps. Intervals are unsigned
// differences, so they survive the wrap.

#include <cstdint>

namespace q58 {

std::uint32_t Tick();

inline std::uint32_t TicksSince(std::uint32_t start) {
    return Tick() - start;
}

// While one exists, Tick() reads this clock instead of CLOCK_MONOTONIC. For tests only; one at a
// time.
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(std::uint32_t start = 0);
    ~ScopedFakeClock();
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

    void Set(std::uint32_t now) { now_ = now; }
    void Advance(std::uint32_t ms) { now_ += ms; }
    std::uint32_t now() const { return now_; }

private:
    std::uint32_t now_;
};

}  // namespace q58
