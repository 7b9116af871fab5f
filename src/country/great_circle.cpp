// The course is computed from its tangent s / q (s = sin of the longitude
// difference) and put into its quadrant by the signs of s and q; the
// angular distance is the arc cosine of c, written with the arc tangent.
// Both formulas break down at their edges, which the code takes first:
// c at 1 or -1 (the same place, the antipode; rounding can put c just
// outside [-1, 1]) and q = 0 (a course due east or west).
#include "country/great_circle.h"

#include <cassert>
#include <cmath>
#include <numbers>

namespace molven::country {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double degreesPerRadian = 180 / pi;
// A cosine within this of 1 or -1 is taken as exactly 1 or -1: rounding in
// c is a few units of 1e-16, and 1e-12 is an angle of about 9 m on the
// ground, far below the whole kilometre shown.
constexpr double edgeOfRange = 1e-12;

bool atEdge(double c) { return std::abs(c) >= 1 - edgeOfRange; }

// The angle at the earth's centre between the two places, in radians.
double angularDistance(double c) {
    if (atEdge(c)) return c > 0 ? 0 : pi;
    return pi / 2 - std::atan(c / std::sqrt(1 - c * c));
}

// The course in radians, 0 up to 2 pi, from the two parts of its tangent.
double courseAngle(double s, double q) {
    if (q == 0) {
        if (s > 0) return pi / 2;
        return s < 0 ? 3 * pi / 2 : 0;
    }
    double theta = std::atan(s / q);
    if (q < 0) {
        theta += pi;
    } else if (theta < 0) {
        theta += 2 * pi;
    }
    return theta;
}

}  // namespace

Course greatCircle(double ownLatitude, double ownLongitude, double targetLatitude, double targetLongitude) {
    const double phi1 = ownLatitude;
    const double phi2 = targetLatitude * pi / 180;
    const double dLambda = targetLongitude * pi / 180 - ownLongitude;
    const double c = std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(dLambda);
    Course course;
    course.distance = angularDistance(c) * earthRadiusKm;
    // At the same place there is no course; at the antipode every course
    // leads there. Both show north.
    if (atEdge(c)) return course;
    const double s = std::sin(dLambda);
    const double q = std::cos(phi1) * (std::sin(phi2) / std::cos(phi2)) - std::sin(phi1) * std::cos(dLambda);
    course.bearing = courseAngle(s, q) * degreesPerRadian;
    return course;
}

LocalTime targetLocalTime(double targetOffset, int myOffset, int clockHour, int clockMinute) {
    assert(std::isfinite(targetOffset));
    const double whole = std::trunc(targetOffset);
    const double fraction = targetOffset - whole;
    // Whole days of offset leave the time of day as it is; taking them off
    // first keeps any offset within the range of an int.
    int hour = clockHour + myOffset - static_cast<int>(std::fmod(whole, 24));
    int minute = clockMinute;
    if (fraction != 0) {
        minute -= static_cast<int>(std::round(fraction * 60));  // halves away from zero
        if (minute < 0) {
            minute += 60;
            --hour;
        }
        if (minute >= 60) {
            minute -= 60;
            ++hour;
        }
    }
    // Offsets of -14 or 12.75 and MYTIME at 12 or -12 take the hour a day
    // out (49, -25): bring it into the day however far out it is.
    hour %= 24;
    if (hour < 0) hour += 24;
    return {hour, minute};
}

}  // namespace molven::country
