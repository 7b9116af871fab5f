// Where the log browser stands in a log: which record is on the first page
// row and which page row is highlighted, and every move of the browser's
// keys and clicks. Pure logic: no file, no screen.
//
// A page is 23 rows. `topIndex` is the index (from 0) of the record on page
// row 1, -1 only before the first display of a log of fewer than 23
// records; `selectedRow` is the highlighted page row, 1 to 23, and 0 once
// the log is empty. The selected record is topIndex + selectedRow - 1.
//
// While the browser waits for input: 0 <= topIndex, topIndex <= recordCount
// - 23 whenever recordCount >= 23, and the highlight reaches page row 1
// only on the first page and row 23 only on the last. The rows 1 and 23
// are kept free on the other pages so that Up and Down scroll the page one
// record before the highlight reaches the page's edge.
//
// Each move says whether the page must be redrawn. Every redraw first calls
// fitSelectedRow, which lowers the highlight onto the last record of a log
// shorter than a page; the moves leave that to it.
#pragma once

#include <cstdint>
#include <string>

namespace molven::logs {

inline constexpr int pageRowCount = 23;

struct BrowserPosition {
    std::int32_t recordCount = 0;
    std::int32_t topIndex = -1;
    int selectedRow = 13;

    // A log of `count` records as the browser opens it: the newest page,
    // page row 13 highlighted.
    static BrowserPosition opening(std::int32_t count);

    std::int32_t selectedIndex() const { return topIndex + selectedRow - 1; }

    // The moves of the keys Up, Down, PgUp, PgDn, Home and End; true when
    // the page must be redrawn.
    bool moveUp();
    bool moveDown();
    bool movePgUp();
    bool movePgDn();
    bool moveHome();
    bool moveEnd();
    // A left click on page row `row` (1 to 23): the row is highlighted, and
    // the first or last row scrolls the page one record while more records
    // lie beyond it. Always redraws.
    bool clickPageRow(int row);

    // On a log shorter than a page the highlight goes no further than the
    // last record (row 0 on an empty log).
    void fitSelectedRow();
};

// The position display of the status line, always `positionWidth`
// characters, so that the labels after it keep their columns for any
// count: the first and the last record on the page, counted from 1, each
// right-aligned in 5 columns with " - " between them ("  978 -  1000"),
// while both have at most 5 digits; beyond, the first record and how many
// follow it on the page, right-aligned ("  999978 +22"; "2147483625+22"
// for a first record of 10 digits). An empty log is "    0 -     0".
inline constexpr std::size_t positionWidth = 13;
std::string positionText(std::int32_t first, std::int32_t last);

}  // namespace molven::logs
