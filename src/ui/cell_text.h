// Texts that come from files (log records, COUNTRY.DAT) written straight
// into the screen cells. Every byte is a glyph of its own, CR, LF and BS
// included, so a damaged record can neither move the cursor nor scroll
// the screen; nothing wraps, the text stops at `lastColumn`.
#pragma once

#include "ui/screen.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace molven::ui {

// `text` from (column, row), screen coordinates from 1, in `attribute`.
inline void writeCells(Screen& screen, int column, int row, std::string_view text, std::uint8_t attribute,
                       int lastColumn = screenColumns) {
    if (row < 1 || row > screenRows || column < 1) return;
    lastColumn = std::min(lastColumn, screenColumns);
    auto cells = screen.screenCells();
    for (char c : text) {
        if (column > lastColumn) return;
        const auto at = static_cast<std::size_t>(cellOffset(column++, row));
        cells[at] = static_cast<std::uint8_t>(c);
        cells[at + 1] = attribute;
    }
}

}  // namespace molven::ui
