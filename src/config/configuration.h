// MOLVEN.CFG and the `Settings` record it fills.
//
// Settings are read once at start-up and then only read, except the sound
// state that Alt-G toggles. Indexed arrays keep the numbering of the file
// format: bandEnabled[1..13], colours[1..16]; element 0 is unused.
#pragma once

#include "config/message_table.h"
#include "core/fatal.h"

#include <array>
#include <cstdint>
#include <string>

namespace molven::config {

inline constexpr int bandCount = 13;
inline constexpr int colourCount = 16;

struct Settings {
    std::uint8_t port = 0;       // 1..4; 0 names no port
    std::uint16_t speed = 0;     // bit/s
    std::uint8_t dataBits = 0;   // 7 or 8
    char parity = 0;             // 'k' none, 'u' odd, 'g' even
    std::uint8_t stopBits = 0;   // 1 or 2; 0 means one
    char handshake = 0;          // 'K' none, 'S' XON/XOFF, 'H' RTS/CTS
    bool soundOn = false;
    // The status-line mark of the sound state: 0Eh on, 'O' off, 0 until set.
    std::uint8_t soundGlyph = 0;
    std::array<bool, bandCount + 1> bandEnabled{};
    bool wwvOn = false;
    bool annOn = false;
    bool diskOn = false;
    bool mouseOn = false;
    std::uint16_t saverDelay = 0;  // seconds
    bool saverOn = false;
    double latitude = 0;   // radians, north positive
    double longitude = 0;  // radians, east positive
    std::int16_t timeOffset = 0;  // hours to add to the clock to get UTC
    std::array<std::uint8_t, colourCount + 1> colours{};
};

// Reads MOLVEN.CFG from `folder` into `settings`, whose bandEnabled flags
// are expected all true. On failure the result holds the fatal line.
core::StartResult readConfiguration(const std::string& folder, const MessageTable& messages,
                                    Settings& settings);

}  // namespace molven::config
