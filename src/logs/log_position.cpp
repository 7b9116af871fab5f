/*
 * Works out each browser move by arithmetic on recordCount, topIndex and selectedRow alone. Where
 * a move changes the page, the row is corrected with it, so that rows 1 and 23 stay free while
 * more records lie beyond them. moveDown can step past the end of a short log, and fitSelectedRow
 * then brings the row back. positionText shares none of this state and only formats two numbers.
 */
#include "logs/log_position.h"

#include <algorithm>

namespace molven::logs {

namespace {

constexpr int firstRow = 1;
constexpr int lastRow = pageRowCount;

std::string rightAligned(std::int32_t value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

}  // namespace

BrowserPosition BrowserPosition::opening(std::int32_t count) {
    BrowserPosition position;
    position.recordCount = count;
    // With 1000 records the page opens at index 977 and row 13 selects index 989; fewer than 23
    // records give -1.
    position.topIndex = std::max(count - pageRowCount, -1);
    position.selectedRow = 13;
    return position;
}

bool BrowserPosition::moveUp() {
    if (selectedRow > firstRow + 1) {
        --selectedRow;
    } else if (selectedRow == firstRow + 1 && topIndex == 0) {
        selectedRow = firstRow;
    } else if (topIndex > 0) {
        // The highlight stays on row 2 and the page scrolls beneath it.
        --topIndex;
    }
    return true;
}

bool BrowserPosition::moveDown() {
    const bool onLastPage = topIndex + pageRowCount == recordCount;
    if (selectedRow < lastRow - 1) {
        ++selectedRow;
    } else if (selectedRow == lastRow - 1 && onLastPage) {
        selectedRow = lastRow;
    } else if (topIndex + pageRowCount < recordCount) {
        ++topIndex;
    }
    return true;
}

// The first page is reached with the highlight where it was (off row 23);
// only a PgUp on the first page moves it to row 1.
bool BrowserPosition::movePgUp() {
    if (topIndex > 0) {
        topIndex = topIndex > pageRowCount ? topIndex - pageRowCount : 0;
        // Row 23 belongs to the last page, which this move has just left.
        if (selectedRow == lastRow) selectedRow = lastRow - 1;
        return true;
    }
    if (selectedRow > firstRow) {
        selectedRow = firstRow;
        return true;
    }
    return false;
}

// Reaching the last page highlights the newest record at once.
bool BrowserPosition::movePgDn() {
    bool redraw = false;
    if (topIndex + pageRowCount < recordCount) {
        // A full page is taken only while it stops short of the last one: with 100 records, top 50
        // goes to 73, but top 60 goes to 77.
        topIndex = recordCount - 2 * pageRowCount > topIndex ? topIndex + pageRowCount : recordCount - pageRowCount;
        if (selectedRow == firstRow) selectedRow = firstRow + 1;
        redraw = true;
    }
    if (topIndex + pageRowCount == recordCount) {
        selectedRow = lastRow;
        redraw = true;
    }
    if (recordCount < pageRowCount && selectedRow < recordCount) {
        selectedRow = recordCount;
        redraw = true;
    }
    return redraw;
}

bool BrowserPosition::moveHome() {
    if (topIndex > 0 || (topIndex == 0 && selectedRow > firstRow)) {
        topIndex = 0;
        selectedRow = firstRow;
        return true;
    }
    return false;
}

bool BrowserPosition::moveEnd() {
    bool redraw = false;
    const std::int32_t lastTop = recordCount - pageRowCount;
    // For a log shorter than a page lastTop is negative, so with topIndex at 0 this is skipped and
    // the next block picks the last record.
    if (lastTop > topIndex || (lastTop == topIndex && selectedRow < lastRow)) {
        topIndex = lastTop;
        selectedRow = lastRow;
        redraw = true;
    }
    if (recordCount < pageRowCount && selectedRow < recordCount) {
        selectedRow = recordCount;
        redraw = true;
    }
    return redraw;
}

bool BrowserPosition::clickPageRow(int row) {
    selectedRow = std::clamp(row, firstRow, lastRow);
    // The page moves against the row, so the clicked record stays selected: row 1 at top 10
    // becomes row 2 at top 9, both index 10.
    if (selectedRow == firstRow && topIndex > 0) {
        selectedRow = firstRow + 1;
        --topIndex;
    }
    if (selectedRow == lastRow && topIndex + pageRowCount < recordCount) {
        selectedRow = lastRow - 1;
        ++topIndex;
    }
    return true;
}

void BrowserPosition::fitSelectedRow() {
    if (recordCount <= pageRowCount && selectedRow > recordCount) selectedRow = recordCount;
}

std::string positionText(std::int32_t first, std::int32_t last) {
    std::string text = rightAligned(first, 5) + " - " + rightAligned(last, 5);
    if (text.size() <= positionWidth) return text;
    // Reached as soon as one number has 6 digits: 99990 and 100012 would take 14 characters and
    // become "99990 +22" behind 4 blanks.
    const std::string following = "+" + std::to_string(last - first);
    text = std::to_string(first) + " " + following;
    if (text.size() > positionWidth) text = std::to_string(first) + following;
    if (text.size() < positionWidth) text.insert(0, positionWidth - text.size(), ' ');
    return text;
}

}  // namespace molven::logs
