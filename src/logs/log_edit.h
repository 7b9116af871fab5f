// The record changes of EDIT and MARK as pure logic: the overtype-only
// editor over an edit copy, and the PURGE mark.
//
// The editor's cursor stands on a text column, 1 to 79, starting at 1.
// Home, Left, Right and End move it; a character from 32 to 175 is stored
// as the text character of the cursor's column, and the cursor moves one
// column right, except in column 79, where it stays, so that further
// characters replace one another there. Nothing is ever inserted or
// deleted, and the record's length byte never changes: a character typed
// beyond the text's length goes into a byte that no reader looks at.
//
// The PURGE mark is a "^" in text column 69 (base::markColumn). MARK writes a
// "^" there or, on a marked record, a blank; whatever stood there before is
// lost. Any "^" in that column counts as a mark, also one a remark brought,
// and the column counts whatever the record's length, so that what MARK
// sets PURGE always sees.
#pragma once

#include "base/record_layout.h"
#include "logs/logging.h"

#include <cstdint>

namespace molven::logs {

bool isMarked(const LogRecord& record);
// The record with its mark set, or cleared when it was marked.
LogRecord toggledMark(LogRecord record);

class OvertypeEditor {
public:
    static constexpr int firstColumn = 1;
    static constexpr int lastColumn = static_cast<int>(LogRecord::textCapacity);

    explicit OvertypeEditor(const LogRecord& record) : copy_(record) {}

    const LogRecord& copy() const { return copy_; }
    int column() const { return column_; }

    void home() { column_ = firstColumn; }
    void left();
    void right();
    void end() { column_ = lastColumn; }
    // Overtypes the cursor's column with `character` when it is one the
    // editor takes (32 to 175); false, and nothing changed, otherwise.
    bool typeCharacter(std::uint8_t character);

private:
    LogRecord copy_;
    int column_ = firstColumn;
};

}  // namespace molven::logs
