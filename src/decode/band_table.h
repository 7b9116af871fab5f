// The band table: which band a spot's frequency lies in, and whether the
// operator's DXREJECT letters left that band enabled.
//
// Each band has its flag in Settings.bandEnabled (1 to config::bandCount),
// its DXREJECT letter (A for flag 1, on in order), and its name in metres
// as the watch list writes it ("20", "70CM", "1.25"). The first 13 bands
// take the whole MHz of the frequency, truncated, as they always have:
// 1.8 MHz and 1.999 MHz are both 160 m. The bands after them are narrow
// allocations given in kHz, both ends included, so 5357.0 is 60 m and
// 5500.0 is in no band. No two bands share a frequency.
#pragma once

#include "base/record_layout.h"
#include "config/configuration.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace molven::decode {

struct Band {
    int flag;               // index into Settings.bandEnabled
    std::string_view name;  // metres ("160", "2", "70CM", "1.25")
    // Whole-MHz bands: lowest and highest whole MHz. kHz bands: 0 and 0.
    int lowMhz;
    int highMhz;
    // kHz bands: the lowest and highest frequency in kHz, both included.
    double lowKhz;
    double highKhz;
};

inline constexpr std::array<Band, config::bandCount> bandTable = {{
    {1, "160", 1, 1, 0, 0},                 // A
    {2, "80", 3, 3, 0, 0},                  // B
    {3, "40", 7, 7, 0, 0},                  // C
    {4, "30", 10, 10, 0, 0},                // D
    {5, "20", 14, 14, 0, 0},                // E
    {6, "17", 18, 18, 0, 0},                // F
    {7, "15", 21, 21, 0, 0},                // G
    {8, "12", 24, 24, 0, 0},                // H
    {9, "10", 28, 29, 0, 0},                // I
    {10, "6", 50, 53, 0, 0},                // J
    {11, "2", 144, 146, 0, 0},              // K
    {12, "70CM", 430, 440, 0, 0},           // L
    {13, "23CM", 1296, 1296, 0, 0},         // M
    {14, "60", 0, 0, 5250, 5450},           // N
    {15, "4", 0, 0, 70000, 71000},          // O
    {16, "2200", 0, 0, 135, 138},           // P
    {17, "630", 0, 0, 472, 479},            // Q
    {18, "1.25", 0, 0, 222000, 225000},     // R
    {19, "33CM", 0, 0, 902000, 928000},     // S
    {20, "13CM", 0, 0, 2300000, 2450000},   // T
    {21, "9CM", 0, 0, 3300000, 3500000},    // U
    {22, "6CM", 0, 0, 5650000, 5925000},    // V
    {23, "3CM", 0, 0, 10000000, 10500000},  // W
}};

constexpr bool isKhzBand(const Band& band) { return band.lowMhz == 0 && band.highMhz == 0; }

// The DXREJECT letter of band flag `flag`.
constexpr char bandLetter(int flag) { return static_cast<char>('A' + flag - 1); }

// The band (its flag, 1 to config::bandCount) of a frequency field in kHz:
// blanks ignored, cut to `width` characters (at most 80). 0 for a field
// that is no number or a frequency in no band.
int bandNumberOfFrequency(std::string_view field, std::size_t width = base::SpotRecordLayout::frequency.width);
// The band of the frequency in the display line `record` (columns 16 to
// 25; with a spotter of 9 characters and more as many places further right
// as its ":" stands past column 15, spot_line.h).
int bandNumberOfLine(std::string_view record);
// The band of a "PC11^" frame's own frequency field, read whole ("14025",
// "1296753", "14.025E3" alike).
int bandNumberOfFrameSpot(std::string_view frequencyField);
// The band whose name (in metres, any case, an "M" after it allowed:
// "20", "20m", "70cm") is `name`; 0 when none is.
int bandNamed(std::string_view name);

// Whether band `number` is enabled; band 0 (no band) never is.
bool bandEnabled(int number, const config::Settings& settings);

// The band check of the record dispatch: true when the frequency lies in
// an enabled band.
bool bandOf(std::string_view record, const config::Settings& settings);
bool bandOfFrameSpot(std::string_view frequencyField, const config::Settings& settings);
bool bandOfFrequency(std::string_view field, const config::Settings& settings);

// The whole MHz of a frequency field in kHz (blanks ignored, cut to
// `width` characters, at most 80), truncated toward zero: 0 for a field
// that is no number, none for a value beyond 16 bits.
std::optional<int> wholeMhzOf(std::string_view field, std::size_t width = base::SpotRecordLayout::frequency.width);

}  // namespace molven::decode
