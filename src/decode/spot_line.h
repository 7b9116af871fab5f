// Where the fields of a spot's display line stand.
//
// A spot line is "DX de " spotter ":" and then the frequency, the DX call,
// the remark and the time at fixed columns. Nodes write the spotter and its
// ":" in columns 7 to 15 and the frequency so that it ends in column 24;
// a spotter of 9 characters and more (VE3/G4ABC, DL1ABC-12) pushes the ":"
// past column 15, and the node then writes every later column as many
// places further right. `spotColumns` gives the fields' columns for a line
// as it stands; a line whose ":" is within column 15 has them at their
// usual places. The band check and the spot log both read a line through
// it.
#pragma once

#include <cstddef>
#include <string_view>

namespace molven::decode {

struct SpotColumns {
    std::size_t frequency;  // the frequency field begins here (counted from 1)
    std::size_t call;
    std::size_t remark;
    std::size_t time;
};

// The columns of a line whose spotter's ":" is within column 15.
inline constexpr SpotColumns usualSpotColumns{16, 27, 40, 71};
// The last usual place of the spotter's ":".
inline constexpr std::size_t usualColonColumn = 15;
// The furthest a line's fields are read to the right: the time field,
// 5 wide, then still ends within the 80 columns of the line. A ":" further
// right than that is no spotter's (a line without a spotter's ":").
inline constexpr std::size_t longestFieldOffset = 5;

// How many places right of their usual columns the fields of `line` stand:
// as many as the spotter's ":" (the first ":" after "DX de ") stands past
// column 15; 0 when it stands within column 15, or further right than
// `longestFieldOffset`, or the line has none.
std::size_t spotFieldOffset(std::string_view line);

// The columns of the fields of `line`, moved by its field offset.
SpotColumns spotColumns(std::string_view line);

}  // namespace molven::decode
