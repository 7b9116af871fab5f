// Title line, status line and clock.
#pragma once

#include <cstdint>

namespace molven::ui {

// The date and time as last read by refreshClock.
struct ClockFields {
    std::uint16_t year = 0;
    std::uint16_t month = 0;      // 1..12
    std::uint16_t day = 0;        // 1..31
    std::uint16_t dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
};

}  // namespace molven::ui
