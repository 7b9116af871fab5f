// What a spot means to a radio: the frequency to tune, the mode its remark
// names and the transmit frequency of a split, read from a spot as the
// program shows it (a spot-window line "DX de ...", or a record of the spot
// log as the log browser and SHOW/DX list it).
//
// Frequencies are whole hertz. The spot's kHz (one decimal as nodes give
// it) becomes hertz exactly: 14025.1 kHz is 14 025 100 Hz.
//
// The mode follows the first word of the remark that names one:
//   CW                                   CW
//   SSB                                  LSB below 10 MHz, USB from 10 MHz up
//   USB, LSB                             as named
//   FT8, FT4, RTTY and the other digital words of `dataWords`
//                                        the rig's data mode
// and is left as the rig has it when no word names one, or when the
// operator keeps modes (--rig-mode keep). Words are whole words in any
// case ("CWOPS" names nothing).
//
// Split: "UP n" or "DN n" (also "UPn", "UP 1-3": the first number) sets
// the transmit frequency n kHz above or below the spot; "QSX f" sets it to
// f kHz, or f MHz when f is below 1000 and that lies within 1 MHz of the
// spot ("QSX 14.210"). A number that cannot be a split (none, 0,
// "UP 5000", "QSX 195") sets none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace molven::rig {

enum class RigMode : std::uint8_t { keep, cw, usb, lsb, data };

// Whether modes follow the spots or are left to the operator.
enum class ModeSetting : std::uint8_t { follow, keep };

// One tune: where the rig goes.
struct TuneRequest {
    std::int64_t hertz = 0;
    RigMode mode = RigMode::keep;
    std::optional<std::int64_t> splitHertz;
    bool operator==(const TuneRequest&) const = default;
};

// The fields of a spot that tuning reads.
struct SpotFields {
    std::string_view frequency;  // kHz as written, blanks allowed around it
    std::string_view call;
    std::string_view remark;
};

// The fields of a spot-window line; empty when the line is no spot.
std::optional<SpotFields> spotLineFields(std::string_view line);
// The fields of a spot-log record's text (the log browser's, SHOW/DX's).
std::optional<SpotFields> spotRecordFields(std::string_view text);

// Hertz of a kHz text ("14025.0", " 7003.5 "); empty when it is no positive
// frequency a rig could take.
std::optional<std::int64_t> hertzOfKilohertz(std::string_view text);

RigMode modeOfRemark(std::string_view remark, std::int64_t hertz);
std::optional<std::int64_t> splitOfRemark(std::string_view remark, std::int64_t hertz);

// The whole rule: the tune of a spot; empty when its frequency is unreadable.
std::optional<TuneRequest> tuneOfSpot(const SpotFields& spot, ModeSetting modes);

// A call sign as the spot box takes it: letters, digits and "/", 3 to 12
// characters, at least one digit.
bool isPlausibleCall(std::string_view call);

// "14025.0": hertz as kHz with one decimal, for the operator and the node.
std::string kilohertzText(std::int64_t hertz);
// The mode's name as the rig notice shows it ("CW"); empty for keep.
std::string_view modeName(RigMode mode);

}  // namespace molven::rig
