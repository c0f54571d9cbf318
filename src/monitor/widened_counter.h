#pragma once

// A 32-bit reading that wraps, widened to 64 bits so that it never goes backwards: each reading
// adds its distance from the previous one, taken modulo 2^32. Exact as long as the reading moves
// less than 2^32 between two observations.

#include <cstdint>

namespace q58 {

class WidenedCounter {
public:
    explicit WidenedCounter(std::uint32_t first = 0, std::uint64_t value = 0)
        : last_(first), value_(value) {}

    std::uint64_t Observe(std::uint32_t reading) {
        value_ += static_cast<std::uint32_t>(reading - last_);
        last_ = reading;
        return value_;
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint32_t last_;
    std::uint64_t value_;
};

// Milliseconds since it was made, from the wrapping millisecond tick. Read at least once per
// wrap (49 days); the monitor's timers do.
class MonotonicMs {
public:
    MonotonicMs();
    std::uint64_t Now();

private:
    WidenedCounter ticks_;
};

}  // namespace q58
