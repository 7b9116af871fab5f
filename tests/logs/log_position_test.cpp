/*
 * Checks the paging arithmetic of BrowserPosition on bare numbers, with no log file or screen
 * behind it. A table gives the exact result of single moves and clicks at the edges of a 23-row
 * page, and further tests pin the opening page and the position text. A seeded random walk then
 * covers sequences of moves that the table leaves out. Wherever a move or click is made,
 * fitSelectedRow() follows before the row is judged, so the expectations describe the pair of
 * calls and not the move alone.
 */
#include "logs/log_position.h"

#include <gtest/gtest.h>

#include <random>

namespace molven::logs {
namespace {

using Move = bool (BrowserPosition::*)();

// One move from a given state. The top is a record index counted from 0 and the row is counted
// from 1, so the highlighted record has index top + row - 1.
struct MoveCase {
    const char* name;
    std::int32_t count;
    std::int32_t top;
    int row;
    Move move;  // or, when null, a click on page row `click`
    int click;
    std::int32_t expectedTop;
    // The row after fitSelectedRow(), not the one the move itself left.
    int expectedRow;
    // The move's own return value. In the table Up, Down and clicks give true even where nothing
    // changes, while the paging moves, Home and End give false when they have nowhere to go.
    bool redraw;
};

constexpr Move up = &BrowserPosition::moveUp;
constexpr Move down = &BrowserPosition::moveDown;
constexpr Move pgUp = &BrowserPosition::movePgUp;
constexpr Move pgDn = &BrowserPosition::movePgDn;
constexpr Move home = &BrowserPosition::moveHome;
constexpr Move end = &BrowserPosition::moveEnd;

// Away from the log's ends the highlight keeps to rows 2 to 22. Up on row 2 at top 500 therefore
// scrolls to 499 and stays on row 2, and PgUp from row 23 lands on row 22. A click on an edge row
// scrolls by one but still selects the record clicked: row 1 at top 500 is index 500, which
// becomes row 2 at top 499. PgDn stops at the last full page and goes to its newest record: from
// 960 the top becomes 977, not 983, and the row 23.
const MoveCase moveCases[] = {
    // A log of 5 records: one short page.
    {"5: Up", 5, 0, 5, up, 0, 0, 4, true},
    {"5: Up on row 2 reaches row 1", 5, 0, 2, up, 0, 0, 1, true},
    {"5: Up on row 1 stays", 5, 0, 1, up, 0, 0, 1, true},
    {"5: Down past the last record stays on it", 5, 0, 5, down, 0, 0, 5, true},
    {"5: PgUp to row 1", 5, 0, 5, pgUp, 0, 0, 1, true},
    {"5: PgUp on row 1 does nothing", 5, 0, 1, pgUp, 0, 0, 1, false},
    {"5: PgDn to the newest record", 5, 0, 1, pgDn, 0, 0, 5, true},
    {"5: PgDn on the newest does nothing", 5, 0, 5, pgDn, 0, 0, 5, false},
    {"5: Home", 5, 0, 5, home, 0, 0, 1, true},
    {"5: Home on row 1 does nothing", 5, 0, 1, home, 0, 0, 1, false},
    {"5: End", 5, 0, 1, end, 0, 0, 5, true},
    {"5: End on the newest does nothing", 5, 0, 5, end, 0, 0, 5, false},
    {"5: click below the records", 5, 0, 1, nullptr, 20, 0, 5, true},
    {"5: click row 1", 5, 0, 4, nullptr, 1, 0, 1, true},
    // Exactly one page.
    {"23: Down from row 22 reaches row 23", 23, 0, 22, down, 0, 0, 23, true},
    {"23: Down on row 23 stays", 23, 0, 23, down, 0, 0, 23, true},
    {"23: PgDn highlights the newest", 23, 0, 1, pgDn, 0, 0, 23, true},
    {"23: PgUp from row 23 to row 1", 23, 0, 23, pgUp, 0, 0, 1, true},
    {"23: End", 23, 0, 13, end, 0, 0, 23, true},
    {"23: click row 23", 23, 0, 13, nullptr, 23, 0, 23, true},
    {"23: click row 1", 23, 0, 13, nullptr, 1, 0, 1, true},
    // One record more than a page.
    {"24: PgUp keeps the row", 24, 1, 13, pgUp, 0, 0, 13, true},
    {"24: PgUp from row 23 lands on row 22", 24, 1, 23, pgUp, 0, 0, 22, true},
    {"24: Up on row 2 scrolls", 24, 1, 2, up, 0, 0, 2, true},
    {"24: Down on row 22 scrolls", 24, 0, 22, down, 0, 1, 22, true},
    {"24: Down on row 22 of the last page", 24, 1, 22, down, 0, 1, 23, true},
    {"24: PgDn from row 1 to the newest", 24, 0, 1, pgDn, 0, 1, 23, true},
    {"24: Home", 24, 1, 23, home, 0, 0, 1, true},
    {"24: End", 24, 0, 1, end, 0, 1, 23, true},
    {"24: click row 1 scrolls up", 24, 1, 13, nullptr, 1, 0, 2, true},
    {"24: click row 23 scrolls down", 24, 0, 13, nullptr, 23, 1, 22, true},
    // Two pages.
    {"46: PgUp to the first page", 46, 23, 13, pgUp, 0, 0, 13, true},
    {"46: PgDn to the last page", 46, 0, 13, pgDn, 0, 23, 23, true},
    {"46: PgDn from row 1", 46, 0, 1, pgDn, 0, 23, 23, true},
    {"46: Up on row 2 of the last page scrolls", 46, 23, 2, up, 0, 22, 2, true},
    {"46: PgUp from row 23 of a middle page", 46, 22, 23, pgUp, 0, 0, 22, true},
    // A long log.
    {"1000: PgUp", 1000, 977, 13, pgUp, 0, 954, 13, true},
    {"1000: PgUp from row 23", 1000, 977, 23, pgUp, 0, 954, 22, true},
    {"1000: PgUp near the start keeps the row", 1000, 10, 5, pgUp, 0, 0, 5, true},
    {"1000: a second PgUp reaches row 1", 1000, 0, 5, pgUp, 0, 0, 1, true},
    {"1000: PgUp from 23 reaches the first page", 1000, 23, 5, pgUp, 0, 0, 5, true},
    {"1000: PgUp from 24", 1000, 24, 5, pgUp, 0, 1, 5, true},
    {"1000: PgDn leaves row 1", 1000, 0, 1, pgDn, 0, 23, 2, true},
    {"1000: PgDn in the middle", 1000, 930, 5, pgDn, 0, 953, 5, true},
    {"1000: PgDn onto the last page", 1000, 954, 5, pgDn, 0, 977, 23, true},
    {"1000: PgDn short of a page", 1000, 960, 5, pgDn, 0, 977, 23, true},
    {"1000: PgDn on the last page", 1000, 977, 13, pgDn, 0, 977, 23, true},
    {"1000: Home", 1000, 500, 5, home, 0, 0, 1, true},
    {"1000: End", 1000, 500, 5, end, 0, 977, 23, true},
    {"1000: End on the newest does nothing", 1000, 977, 23, end, 0, 977, 23, false},
    {"1000: End on the last page", 1000, 977, 3, end, 0, 977, 23, true},
    {"1000: Home on the first page", 1000, 0, 9, home, 0, 0, 1, true},
    {"1000: Down to row 23 of the last page", 1000, 977, 22, down, 0, 977, 23, true},
    {"1000: Down on row 22 scrolls", 1000, 976, 22, down, 0, 977, 22, true},
    {"1000: Down on row 23 of the last page", 1000, 977, 23, down, 0, 977, 23, true},
    {"1000: Up on row 2 scrolls", 1000, 500, 2, up, 0, 499, 2, true},
    {"1000: Up on row 2 of the first page", 1000, 0, 2, up, 0, 0, 1, true},
    {"1000: click row 1 scrolls up", 1000, 500, 9, nullptr, 1, 499, 2, true},
    {"1000: click row 23 scrolls down", 1000, 500, 9, nullptr, 23, 501, 22, true},
    {"1000: click row 23 of the last page", 1000, 977, 9, nullptr, 23, 977, 23, true},
    {"1000: click row 12", 1000, 500, 9, nullptr, 12, 500, 12, true},
    // A log that PURGE or TRIM emptied: the highlight is on no row.
    {"0: Up", 0, 0, 13, up, 0, 0, 0, true},
    {"0: Down", 0, 0, 0, down, 0, 0, 0, true},
    {"0: PgUp", 0, 0, 0, pgUp, 0, 0, 0, false},
    {"0: PgDn", 0, 0, 0, pgDn, 0, 0, 0, false},
    {"0: Home", 0, 0, 0, home, 0, 0, 0, false},
    {"0: End", 0, 0, 0, end, 0, 0, 0, false},
    {"0: click", 0, 0, 0, nullptr, 5, 0, 0, true},
};

TEST(BrowserPosition, EveryMoveAtThePageEdges) {
    for (const MoveCase& c : moveCases) {
        SCOPED_TRACE(c.name);
        // Set directly, so a case can start from a state that opening() would not give, such as
        // row 13 of an empty log.
        BrowserPosition position{c.count, c.top, c.row};
        const bool redraw = c.move ? (position.*c.move)() : position.clickPageRow(c.click);
        // Brings the row back onto a record; "0: Up" starts on row 13 and must end on row 0.
        position.fitSelectedRow();
        EXPECT_EQ(redraw, c.redraw);
        EXPECT_EQ(position.topIndex, c.expectedTop);
        EXPECT_EQ(position.selectedRow, c.expectedRow);
    }
}

TEST(BrowserPosition, OpensOnTheNewestPageAtRow13) {
    struct Case {
        std::int32_t count, top;
    };
    // The top is count - 23 but not below -1, so a log shorter than a page opens at -1, and 23
    // records open at 0.
    for (const Case c : {Case{5, -1}, Case{22, -1}, Case{23, 0}, Case{24, 1}, Case{46, 23}, Case{1000, 977}}) {
        SCOPED_TRACE(c.count);
        const BrowserPosition position = BrowserPosition::opening(c.count);
        EXPECT_EQ(position.topIndex, c.top);
        EXPECT_EQ(position.selectedRow, 13);
    }
    // 977 + 13 - 1 = 989.
    EXPECT_EQ(BrowserPosition::opening(1000).selectedIndex(), 989);  // record 990 counted from 1
}

TEST(BrowserPosition, PositionTextRightAlignsBothNumbers) {
    EXPECT_EQ(positionText(1, 5), "    1 -     5");
    EXPECT_EQ(positionText(978, 1000), "  978 -  1000");
    // Every count keeps to the 13 columns before the labels.
    EXPECT_EQ(positionText(99978, 99999), "99978 - 99999");
    // Once the count needs six digits, the second number becomes its distance from the first, here
    // 100011 - 99989 = 22.
    EXPECT_EQ(positionText(99989, 100011), "    99989 +22");
    EXPECT_EQ(positionText(999978, 1000000), "   999978 +22");
    EXPECT_EQ(positionText(999999999, 1000000021), "999999999 +22");
    // The largest 32-bit count: ten digits and "+22" fill the 13 columns, leaving no room for a
    // space.
    EXPECT_EQ(positionText(2147483625, 2147483647), "2147483625+22");
    EXPECT_EQ(positionText(1000001, 1000001), "   1000001 +0");
    EXPECT_EQ(positionText(0, 0), "    0 -     0");
}

// Every move from every place keeps the page inside the log and the
// highlight on a record, on row 1 only on the first page and on row 23
// only on the last.
TEST(BrowserPosition, RandomMovesKeepTheInvariants) {
    constexpr Move moves[] = {up, down, pgUp, pgDn, home, end};
    // Sizes on both sides of one page (23) and two pages (46), where an off-by-one would show.
    for (std::int32_t count : {1, 5, 22, 23, 24, 45, 46, 47, 1000}) {
        SCOPED_TRACE(count);
        BrowserPosition position = BrowserPosition::opening(count);
        // Logs under 23 records open at -1, which the bounds checked below do not allow;
        // fitSelectedRow() then moves row 13 onto a record in the logs of 1 and 5.
        position.topIndex = std::max(position.topIndex, 0);
        position.fitSelectedRow();
        // Seeded with the count, so a failing walk repeats exactly.
        std::mt19937 random(static_cast<unsigned>(count));
        for (int step = 0; step < 3000; ++step) {
            // 0 to 5 index the six moves, 6 and 7 click; a move added to the array needs both
            // bounds raised.
            const unsigned pick = random() % 8;
            if (pick < 6) {
                (position.*moves[pick])();
            } else {
                position.clickPageRow(1 + static_cast<int>(random() % 23));
            }
            position.fitSelectedRow();
            // ASSERT ends the test at the first bad step, since later steps would only start from
            // a broken state.
            ASSERT_GE(position.topIndex, 0);
            ASSERT_LE(position.topIndex, std::max(count - pageRowCount, 0));
            ASSERT_GE(position.selectedRow, 1);
            ASSERT_LE(position.selectedRow, std::min(count, pageRowCount));
            // Holds one way only: the first page may have its highlight on other rows too.
            if (position.selectedRow == 1) {
                ASSERT_EQ(position.topIndex, 0);
            }
            if (position.selectedRow == pageRowCount) {
                ASSERT_EQ(position.topIndex + pageRowCount, count);
            }
        }
    }
}

}  // namespace
}  // namespace molven::logs
