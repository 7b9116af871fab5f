// The text of terminal mode: every row that the node's bytes, the
// operator's echo and the program's own lines have written, the newest
// `keptRows` of them, so that the operator can page back through what
// scrolled out of the terminal area.
//
// Rows are 80 cells (character byte, attribute byte), as the screen's.
// They are numbered from 0 in the order they were begun, for as long as
// the program runs; the newest row holds the cursor. Writing follows the
// console's rules, as the screen's output window does: CR returns to
// column 1, LF begins the next row (the cursor keeps its column), BS moves
// left, any other byte is stored as the glyph of its code, and writing past
// column 80 wraps to the next row. A new row is blank in the attribute it
// is begun with. So a screenful of the newest rows looks exactly as the
// window would after the same bytes, with the past rows kept besides.
#pragma once

#include "ui/fixed_colours.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace molven::ui {

class TerminalText {
public:
    static constexpr int columns = 80;
    // At least 400 past rows besides a screenful.
    static constexpr int keptRows = 432;
    using Row = std::array<std::uint8_t, static_cast<std::size_t>(columns) * 2>;

    // One blank row in `attribute`, the cursor in its column 1.
    explicit TerminalText(std::uint8_t attribute = fixedAttribute(FixedColour::console));

    // Writes `c` at the cursor by the console's rules; a row begun by it is
    // blank in `attribute`.
    void write(std::uint8_t c, std::uint8_t attribute);
    // The next text begins a row of its own, at its column 1: a new row,
    // unless the cursor's row is still blank.
    void startRow(std::uint8_t attribute);

    // Writes `text` over kept row `n` (cut to 80, blank-filled) in
    // `attribute`; the cursor stays.
    void rewriteRow(std::uint64_t n, std::string_view text, std::uint8_t attribute);

    // Rows begun since start-up; the newest is `rowsBegun() - 1`.
    std::uint64_t rowsBegun() const { return begun_; }
    // The oldest row still kept.
    std::uint64_t oldestKept() const { return begun_ - static_cast<std::uint64_t>(count_); }
    // Row `n` (from oldestKept() to rowsBegun() - 1).
    const Row& row(std::uint64_t n) const { return (*rows_)[slot(n)]; }
    // The cursor's column, from 1.
    int cursorColumn() const { return column_; }

private:
    std::size_t slot(std::uint64_t n) const { return static_cast<std::size_t>(n % keptRows); }
    void beginRow(std::uint8_t attribute);

    std::unique_ptr<std::array<Row, keptRows>> rows_;
    std::uint64_t begun_ = 0;
    int count_ = 0;
    int column_ = 1;
};

}  // namespace molven::ui
