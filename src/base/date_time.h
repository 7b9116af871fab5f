// A calendar date and time of day, as the clock gives it and as the status
// line, the logs and the demo node write it.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string_view>

namespace molven::base {

struct DateTime {
    std::uint16_t year = 1980;
    std::uint16_t month = 1;      // 1..12
    std::uint16_t day = 1;        // 1..31
    std::uint16_t dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t hundredths = 0;
    bool operator==(const DateTime&) const = default;
};

// A C calendar time as a DateTime.
inline DateTime dateTimeOf(const std::tm& tm, std::uint16_t hundredths = 0) {
    return {static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint16_t>(tm.tm_mon + 1),
            static_cast<std::uint16_t>(tm.tm_mday),        static_cast<std::uint16_t>(tm.tm_wday),
            static_cast<std::uint16_t>(tm.tm_hour),        static_cast<std::uint16_t>(tm.tm_min),
            static_cast<std::uint16_t>(tm.tm_sec),         hundredths};
}

// The English three-letter month names the node and the logs write dates
// with ("21-Dec-2026"), whatever the language of the operator's texts.
inline constexpr std::array<std::string_view, 12> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The name of month 1..12; three blanks for a month no clock gives.
constexpr std::string_view monthName(unsigned month) {
    return month >= 1 && month <= 12 ? monthNames[month - 1] : std::string_view("   ");
}

}  // namespace molven::base
