/*
 * Measures how far a long spotter pushed its ":" to the right and shifts the usual columns by that
 * much.
 */
#include "decode/spot_line.h"

namespace molven::decode {

namespace {

// "DX de " takes columns 1 to 6; the spotter begins in column 7.
constexpr std::size_t spotterStart = 6;  // from 0

}  // namespace

std::size_t spotFieldOffset(std::string_view line) {
    const auto colon = line.find(':', spotterStart);
    if (colon == std::string_view::npos) return 0;
    const std::size_t column = colon + 1;
    // Columns up to 15 leave here, since the unsigned subtraction below would wrap; "DX de
    // DL1ABC-12:" has column 16 and gives 1.
    if (column <= usualColonColumn || column > usualColonColumn + longestFieldOffset) return 0;
    return column - usualColonColumn;
}

SpotColumns spotColumns(std::string_view line) {
    const std::size_t offset = spotFieldOffset(line);
    return {usualSpotColumns.frequency + offset, usualSpotColumns.call + offset, usualSpotColumns.remark + offset,
            usualSpotColumns.time + offset};
}

}  // namespace molven::decode
