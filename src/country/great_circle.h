// Distance, course and local time of a country as seen from the own station.
//
// Positions: latitude positive north, longitude positive east. The own
// position comes in radians (as the configuration holds it), the country's
// in degrees (as COUNTRY.DAT holds it). Distances are km on a sphere of
// radius 6371.3 km; the course is the initial great-circle course,
// clockwise from north, in degrees from 0 up to 360.
//
// Time offsets: the country's is the hours its local time is behind UTC
// (fractions allowed, 5.5); the own offset is the hours to add to the PC
// clock to get UTC. The country's local time is then PC time + own offset
// - country offset, always shown as a time of day 00:00 to 23:59.
#pragma once

namespace molven::country {

inline constexpr double earthRadiusKm = 6371.3;

struct Course {
    double distance = 0;  // km
    double bearing = 0;   // degrees
    bool operator==(const Course&) const = default;
};

struct LocalTime {
    int hour = 0;    // 0 to 23
    int minute = 0;  // 0 to 59
    bool operator==(const LocalTime&) const = default;
};

// Distance and course from the own position (radians) to the target
// (degrees). The same place gives 0 km and course 0; the antipode gives
// half the circumference and course 0 (every course leads there).
Course greatCircle(double ownLatitude, double ownLongitude, double targetLatitude, double targetLongitude);

// The target's local time at the PC clock's `clockHour`:`clockMinute`.
// `targetOffset` must be finite.
LocalTime targetLocalTime(double targetOffset, int myOffset, int clockHour, int clockMinute);

}  // namespace molven::country
