// How long a test waits for something that must happen: a child's signal,
// a window's paint, a finished run. Far longer than the busiest machine
// needs, so that only a stall reaches it, and free when the thing comes:
// a test waits for a condition, never for a time.
#pragma once

#include <chrono>

inline constexpr std::chrono::seconds WaitLimit{60};
inline constexpr int WaitLimitMilliseconds =
    static_cast<int>(std::chrono::milliseconds(WaitLimit).count());
