/*
 * Runs tables of cases through greatCircle and targetLocalTime and compares each result with a
 * known answer. A course case goes through expectCourse, which turns only the operator's own
 * position into radians, because greatCircle takes the target in degrees. The time cases call
 * targetLocalTime directly and compare the hour and minute exactly. The cases share no state and
 * can stand in any order, and SCOPED_TRACE puts the case's name in a failure message.
 */
#include "country/great_circle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace molven::country {
namespace {

constexpr double pi = std::numbers::pi;
// The distance to the antipode, the farthest any course can be. The cases also use fractions of
// it: 90 degrees along the equator is a half, 45 degrees a quarter.
constexpr double halfCircumference = pi * earthRadiusKm;

double radians(double degrees) { return degrees * pi / 180; }

struct CourseCase {
    const char* name;
    double ownLatitude;  // degrees here; the call takes radians
    double ownLongitude;
    double targetLatitude;
    double targetLongitude;
    double distance;   // km
    double bearing;    // degrees
    double tolerance;  // km and degrees
};

// The two ASSERTs leave only this function when they fail, so the caller's loop still runs the
// remaining cases.
void expectCourse(const CourseCase& c) {
    SCOPED_TRACE(c.name);
    const Course course =
        greatCircle(radians(c.ownLatitude), radians(c.ownLongitude), c.targetLatitude, c.targetLongitude);
    ASSERT_TRUE(std::isfinite(course.distance));
    ASSERT_TRUE(std::isfinite(course.bearing));
    EXPECT_NEAR(course.distance, c.distance, c.tolerance);
    EXPECT_NEAR(course.bearing, c.bearing, c.tolerance);
    // The tolerance alone would let -0.0000001 pass for an expected 0, so the half-open range from
    // 0 to 360 is checked separately.
    EXPECT_GE(course.bearing, 0.0);
    EXPECT_LT(course.bearing, 360.0);
}

TEST(GreatCircle, GivesDistanceAndCourseOfTheWorkedExamples) {
    // The signs of q and s choose the quadrant, and the last four rows take one quadrant each. A
    // target at a lower latitude can still have q > 0: from 52.5 to 40.7 north the shortest way
    // west starts out north of west, at 296 degrees.
    const CourseCase cases[] = {
        {"10 degrees north on the same meridian", 52.5, 13.4, 62.5, 13.4, 10 * pi / 180 * 6371.3, 0, 1e-6},
        {"10 degrees south: q < 0 and s = 0 give 180", 52.5, 13.4, 42.5, 13.4, 10 * pi / 180 * 6371.3, 180, 1e-6},
        {"to the west with q > 0: a course between 270 and 360", 52.5, 13.4, 40.7, -74.0, 6386.6, 296.02, 0.05},
        {"north-east, q > 0 and s > 0", 52.5, 13.4, 35.7, 139.7, 8917.77, 41.62, 0.01},
        {"south, a little east: q < 0 and s > 0", 52.5, 13.4, -33.9, 18.4, 9619.97, 175.84, 0.01},
        {"south-west, q < 0 and s < 0", 52.5, 13.4, -33.9, -58.4, 11847.18, 235.34, 0.01},
    };
    for (const auto& c : cases) expectCourse(c);
    // As the result box shows them: whole km and whole degrees.
    const Course course = greatCircle(radians(52.5), radians(13.4), 40.7, -74.0);
    EXPECT_EQ(std::lround(course.distance), 6387);
    EXPECT_EQ(std::lround(course.bearing), 296);
}

// The same place and the antipode make the cosine of the angular distance
// 1 or -1, or a rounding step beyond; a course along the equator makes
// q = 0. Each gives its true value, never a NaN.
TEST(GreatCircle, GivesTrueValuesAtTheSamePlaceTheAntipodeAndDueEastOrWest) {
    // The 1e-9 km tolerance demands a true zero: a cosine just one rounding step below 1 already
    // gives an angle of about 1.5e-8, or nearly 10 cm. At both the same place and the antipode the
    // expected course is 0. In the date line row the longitudes differ by 340 degrees, but the
    // distance must come from the 20 degrees the short way round.
    const CourseCase cases[] = {
        {"same place", 52.5, 13.4, 52.5, 13.4, 0, 0, 1e-9},
        {"same place, rounding puts the cosine above 1", 41.9, 12.43, 41.9, 12.43, 0, 0, 1e-9},
        {"same place on the equator (q = 0 and s = 0)", 0, 0, 0, 0, 0, 0, 1e-9},
        {"same place at the north pole", 90, 0, 90, 0, 0, 0, 1e-9},
        {"antipode", 52.5, 13.4, -52.5, -166.6, halfCircumference, 0, 1e-6},
        {"antipode on the equator", 0, 0, 0, 180, halfCircumference, 0, 1e-6},
        {"pole to pole", 90, 0, -90, 0, halfCircumference, 0, 1e-6},
        {"due east along the equator (q = 0, s > 0)", 0, 0, 0, 90, halfCircumference / 2, 90, 1e-6},
        {"due west along the equator (q = 0, s < 0)", 0, 0, 0, -45, halfCircumference / 4, 270, 1e-6},
        {"due west across the date line", 0, -170, 0, 170, 20 * pi / 180 * 6371.3, 270, 1e-6},
    };
    for (const auto& c : cases) expectCourse(c);
}

TEST(GreatCircle, NearlyTheSamePlaceIsAShortDistanceStillDefined) {
    // 0.0001 degrees is about 1.75e-6 radians, which times the radius gives 0.011 km.
    const Course course = greatCircle(radians(52.5), radians(13.4), 52.5001, 13.4);
    EXPECT_TRUE(std::isfinite(course.bearing));
    EXPECT_NEAR(course.distance, 0.011, 0.002);
}

struct TimeCase {
    const char* name;
    double targetOffset;
    int myOffset;
    int clockHour;
    int clockMinute;
    LocalTime expected;
};

TEST(TargetLocalTime, GivesTheTimeOfTheWorkedExamples) {
    // Offsets count hours to be taken away, so the result is clock plus myOffset minus
    // targetOffset: 10:20 with -1 and 5.5 gives 9:20, then 3:50. The fraction is rounded to whole
    // minutes before it is applied: 0.375 is 22.5 minutes, taken as 23, so 12:30 becomes 12:07.
    const TimeCase cases[] = {
        {"offset 5.5: the minute goes below 0 and the hour back", 5.5, -1, 10, 20, {3, 50}},
        {"offset -3.5: the minute passes 59 and the hour 23", -3.5, 0, 22, 45, {2, 15}},
        {"hour -1 becomes 23", 0, -1, 0, 10, {23, 10}},
        {"a whole offset leaves the minute", -1, 0, 12, 34, {13, 34}},
        {"offset 5.75 takes 45 minutes", 5.75, 0, 12, 0, {6, 15}},
        {"a fraction of 22.5 minutes rounds away from zero", 0.375, 0, 12, 30, {12, 7}},
        {"and below zero too", -0.375, 0, 12, 30, {12, 53}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(targetLocalTime(c.targetOffset, c.myOffset, c.clockHour, c.clockMinute), c.expected);
    }
}

// Offsets of -14 and 12.75 with MYTIME at 12 take the hour more than a day
// out; it is always shown as a time of day.
TEST(TargetLocalTime, BringsTheHourIntoTheDayHoweverFarItIsOut) {
    // One added or subtracted day is not enough here: 23 + 12 + 14 is 49, two days out. In C++ the
    // remainder keeps the sign of the dividend, so -25 leaves -1 and needs another 24 to become
    // 23. The 1e12 row fails if the offset is narrowed to an int before whole days are removed.
    const TimeCase cases[] = {
        {"49 becomes 1", -14, 12, 23, 30, {1, 30}},
        {"48 becomes 0", -13, 12, 23, 0, {0, 0}},
        {"-24 becomes 0", 12, -12, 0, 10, {0, 10}},
        {"-25 after the minute's correction becomes 23", 12.75, -12, 0, 10, {23, 25}},
        {"-26 becomes 22", 14, -12, 0, 0, {22, 0}},
        {"24 exactly becomes 0", -1, 0, 23, 5, {0, 5}},
        {"an offset of many days", -48.5, 0, 10, 0, {10, 30}},
        {"an offset beyond an int (1e12 is 16 h past whole days)", 1e12, 0, 10, 0, {18, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LocalTime time = targetLocalTime(c.targetOffset, c.myOffset, c.clockHour, c.clockMinute);
        EXPECT_EQ(time, c.expected);
        EXPECT_GE(time.hour, 0);
        EXPECT_LE(time.hour, 23);
    }
}

}  // namespace
}  // namespace molven::country
