// The monotonic clock as the kernel last updated it (CLOCK_MONOTONIC_COARSE,
// the clock of std::chrono::steady_clock a few milliseconds behind at most),
// for what the hot paths time on scales of milliseconds and more: it costs
// a tenth of the exact clock, and a burst from the node asks for the time
// hundreds of thousands of times a second.
#pragma once

#include <time.h>

#include <chrono>

namespace molven::platform {

inline std::chrono::steady_clock::time_point coarseSteadyNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::chrono::steady_clock::time_point(std::chrono::seconds(ts.tv_sec) +
                                                 std::chrono::nanoseconds(ts.tv_nsec));
}

}  // namespace molven::platform
