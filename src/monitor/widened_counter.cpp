/*
 * Widens the wrapping millisecond tick into milliseconds since construction.
 */
#include "monitor/widened_counter.h"

#include "platform/tick.h"

namespace q58 {

MonotonicMs::MonotonicMs() : ticks_(Tick()) {}

std::uint64_t MonotonicMs::Now() {
    return ticks_.Observe(Tick());
}

}  // namespace q58
