/*
 * Works on copies of records in memory, so a change reaches the log only when the caller stores
 * what toggledMark or copy returns.
 */
#include "logs/log_edit.h"

namespace molven::logs {

namespace {

constexpr std::uint8_t firstTyped = 32;
constexpr std::uint8_t lastTyped = 175;

}  // namespace

using base::markCharacter;
using base::markColumn;

bool isMarked(const LogRecord& record) { return record.column(markColumn) == markCharacter; }

LogRecord toggledMark(LogRecord record) {
    record.setColumn(markColumn, isMarked(record) ? ' ' : markCharacter);
    return record;
}

void OvertypeEditor::left() {
    if (column_ > firstColumn) --column_;
}

void OvertypeEditor::right() {
    if (column_ < lastColumn) ++column_;
}

bool OvertypeEditor::typeCharacter(std::uint8_t character) {
    if (character < firstTyped || character > lastTyped) return false;
    // Every cursor move stays within firstColumn and lastColumn, so column_ needs no range check
    // before it is used here.
    copy_.setColumn(static_cast<std::size_t>(column_), static_cast<char>(character));
    if (column_ < lastColumn) ++column_;
    return true;
}

}  // namespace molven::logs
