#pragma once

#include <chrono>
#include <cstdint>

// The one monotonic clock of a recording: screen frames and microphone buffers are stamped with
// it, so both tracks of a movie share one time line. Also the session's wall clock for elapsed
// time and level pacing (a clock that never jumps when the user changes the system time).
namespace MediaClock {
inline int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline double nowSeconds() { return double(nowNs()) / 1e9; }
} // namespace MediaClock
