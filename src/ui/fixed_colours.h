// The colours of the screen that MOLVEN.CFG does not choose.
//
// A colour pair is a foreground (0-15) and a background (0-7); a cell's
// attribute is background * 16 + foreground. The pairs of the spot window,
// the records, the title and status lines and the dialogs are the
// operator's, named by config::ColourRole and read from the settings. The
// pairs below are fixed: they mark what must stand out whatever the
// operator chose (a failure, a question that ends the program), or they are
// the console's own. Each is named by what it colours, so that a screen
// says `FixedColour::notice` where it would otherwise say 15 and 4.
#pragma once

#include "config/configuration.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace molven::ui {

enum class FixedColour : std::uint8_t {
    console,   // the console's colours before any are chosen
    notice,    // notices and failure boxes
    alert,     // the exit question, the failed start of the command shell
    helpPage,  // the help page
    field,     // the typed field of a prompt
    shell,     // the screen handed to the command shell
    leaving,   // the blank screen the operator gets back at the end
    shadow,    // what a box's shadow leaves of the cells below it
};

inline constexpr std::array<config::ColourPair, 8> fixedColours = {{
    {7, 0},   // console: light grey on black
    {15, 4},  // notice: white on red
    {14, 4},  // alert: yellow on red
    {0, 7},   // helpPage: black on light grey
    {14, 0},  // field: yellow on black
    {14, 0},  // shell: yellow on black
    {15, 0},  // leaving: white on black
    {8, 0},   // shadow: dark grey on black
}};
static_assert(fixedColours.size() == static_cast<std::size_t>(FixedColour::shadow) + 1);

constexpr config::ColourPair fixedPair(FixedColour colour) { return fixedColours[static_cast<std::size_t>(colour)]; }

constexpr std::uint8_t attributeOf(std::uint8_t foreground, std::uint8_t background) {
    return static_cast<std::uint8_t>((background & 0x07) * 16 + (foreground & 0x0F));
}
constexpr std::uint8_t attributeOf(config::ColourPair pair) { return attributeOf(pair.foreground, pair.background); }
constexpr std::uint8_t fixedAttribute(FixedColour colour) { return attributeOf(fixedPair(colour)); }

// The shadow changes only the attribute of the cells it falls on.
inline constexpr std::uint8_t shadowAttribute = fixedAttribute(FixedColour::shadow);
static_assert(shadowAttribute == 0x08);

}  // namespace molven::ui
