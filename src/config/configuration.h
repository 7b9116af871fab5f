// MOLVEN.CFG and the `Settings` record it fills.
//
// Settings are read once at start-up and then only read, except the sound
// state that Alt-G toggles. Indexed arrays keep the numbering of the file
// format: bandEnabled[1..23], colours[1..18]; element 0 is unused.
//
// Bands 1 to 13 (DXREJECT letters A to M) are the bands of old; 14 to 23
// (N to W) came later, each accepted unless rejected, so that a
// configuration written before them keeps its meaning. The alert pair
// (TCOLALERT / BCOLALERT, colours 17 and 18) is the one pair that has
// colours of its own before the file sets it: a spot the operator waits
// for stands out in a configuration that never heard of alerts.
#pragma once

#include "base/start_result.h"
#include "config/message_table.h"

#include <array>
#include <cstdint>
#include <string>

namespace molven::config {

inline constexpr int bandCount = 23;
inline constexpr int colourCount = 18;
// The last DXREJECT letter: one letter to a band, from A.
inline constexpr char lastBandLetter = static_cast<char>('A' + bandCount - 1);

// The status-line marks of the sound state (code page 437: a note, or "O").
inline constexpr std::uint8_t soundOnGlyph = 14;
inline constexpr std::uint8_t soundOffGlyph = 'O';

// What each foreground/background pair of the colour table colours, in the
// order of the table: pair 1/2 first.
enum class ColourRole : std::uint8_t {
    spotWindow,   // COL: the spot window's empty rows
    userLine,     // COLUTI: user-format lines ("DX de ", "WWV de ", "To ALL de ")
    nodeFrame,    // COLLNK: lines from node frames ("PC11^", "PC23^", "PC12^")
    titleStatus,  // COLSTA: the title and status lines
    terminal,     // COLMON: terminal mode
    browserPage,  // COLSHOW: the log browser's page
    fileDialog,   // COLFILE: the log browser's dialogs
    showBox,      // COLSHW: the boxes of the search and the country lookup
    alert,        // COLALERT: spots the operator waits for, and the title line's count of them
};
inline constexpr int colourRoleCount = 9;
static_assert(colourRoleCount * 2 == colourCount);
// The alert pair until MOLVEN.CFG sets it: yellow on red.
inline constexpr std::uint8_t alertForegroundDefault = 14;
inline constexpr std::uint8_t alertBackgroundDefault = 4;

// Two colour numbers: foreground 0..15, background 0..7.
struct ColourPair {
    std::uint8_t foreground = 0;
    std::uint8_t background = 0;
    bool operator==(const ColourPair&) const = default;
};

struct Settings {
    std::uint8_t port = 0;      // 1..4; 0 names no port
    std::uint16_t speed = 0;    // bit/s
    std::uint8_t dataBits = 0;  // 7 or 8
    char parity = 0;            // 'k' none, 'u' odd, 'g' even
    std::uint8_t stopBits = 0;  // 1 or 2; 0 means one
    char handshake = 0;         // 'K' none, 'S' XON/XOFF, 'H' RTS/CTS
    bool soundOn = false;
    // The status-line mark of the sound state: soundOnGlyph or
    // soundOffGlyph, 0 until set.
    std::uint8_t soundGlyph = 0;
    std::array<bool, bandCount + 1> bandEnabled{};
    bool wwvOn = false;
    bool annOn = false;
    bool diskOn = false;
    bool mouseOn = false;
    std::uint16_t saverDelay = 0;  // seconds
    bool saverOn = false;
    double latitude = 0;          // radians, north positive
    double longitude = 0;         // radians, east positive
    std::int16_t timeOffset = 0;  // hours to add to the clock to get UTC
    std::array<std::uint8_t, colourCount + 1> colours = [] {
        std::array<std::uint8_t, colourCount + 1> table{};
        table[colourCount - 1] = alertForegroundDefault;
        table[colourCount] = alertBackgroundDefault;
        return table;
    }();
    // ALERTSOUND = 1: an alert sounds its two tones with the sound off too.
    bool alertSoundAlways = false;

    // The pair of `role`: colours 2r + 1 and 2r + 2 of the table.
    ColourPair pair(ColourRole role) const {
        const auto at = static_cast<std::size_t>(role) * 2 + 1;
        return {colours[at], colours[at + 1]};
    }
};

// Reads MOLVEN.CFG from `folder` into `settings`, whose bandEnabled flags
// are expected all true. On failure the result holds the fatal line.
base::StartResult readConfiguration(const std::string& folder, const MessageTable& messages, Settings& settings);

}  // namespace molven::config
