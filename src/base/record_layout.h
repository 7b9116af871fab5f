// The column layouts of the two logs' records: where each field of a spot
// record (DXINFO.DAT) and of a WWV record (WWVINFO.DAT) stands, and the
// PURGE mark that any record may carry.
//
// Columns are text columns of a LogRecord, counted from 1 as the records
// are (text column k is stored byte k, after the length byte). A field is
// a ColumnSpan; the blanks between two fields are spans too, so that the
// spans of a record follow one another without a hole up to its last
// column, as the static_asserts below check. Every writer puts its fields
// in these spans and every reader takes them from there.
//
// Writers that join pieces of a node frame join them in this order with
// these widths of blanks, so that a field of the frame that is shorter or
// longer than its span moves the fields after it, as the node's field
// did; a record from a user-format line always fills its spans exactly.
#pragma once

#include "base/log_record.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace molven::base {

// A run of columns of a record, counted from 1.
struct ColumnSpan {
    std::size_t first = 1;
    std::size_t width = 0;

    constexpr std::size_t last() const { return first + width - 1; }
    // The column just after the span.
    constexpr std::size_t next() const { return first + width; }
    constexpr bool holds(std::size_t column) const { return column >= first && column <= last(); }
};

// The characters of `text` in the columns of `span`: fewer where the text
// ends inside the span, none where it ends before it.
constexpr std::string_view spanText(std::string_view text, ColumnSpan span) {
    const std::size_t from = LogRecord::textIndex(span.first);
    if (from >= text.size()) return {};
    return text.substr(from, span.width);
}

// Whether `spans` follow one another from column 1 without a hole or an
// overlap and end in `lastColumn`.
template <std::size_t n>
constexpr bool tilesColumns(const std::array<ColumnSpan, n>& spans, std::size_t lastColumn) {
    std::size_t column = 1;
    for (const ColumnSpan& span : spans) {
        if (span.first != column || span.width == 0) return false;
        column = span.next();
    }
    return column == lastColumn + 1;
}

// The PURGE mark: a "^" in this text column of any record, spot or WWV.
// The column normally falls in the remark; with a long spotter or reporter
// it falls on the "<" or the call.
inline constexpr std::size_t markColumn = 69;
inline constexpr char markCharacter = '^';

// A spot record, 79 characters: frequency, DX call, date dd-Mon-yy, time,
// and the tail of remark, blanks, "<" spotter ">".
struct SpotRecordLayout {
    // The frequency in kHz as the node gave it, its "." in `frequencyPoint`.
    static constexpr ColumnSpan frequency{1, 11};
    static constexpr ColumnSpan dxCall{12, 12};  // left-aligned, blank-filled
    static constexpr ColumnSpan date{24, 9};     // dd-Mon-yy, a blank before a one-digit day
    static constexpr ColumnSpan blankAfterDate{33, 1};
    static constexpr ColumnSpan time{34, 5};  // "hhmmZ"
    static constexpr ColumnSpan blankAfterTime{39, 1};
    static constexpr ColumnSpan tail{40, 40};

    // Inside the frequency: the column of its "." and the four columns
    // before the hundreds of kHz, which hold the thousands right-aligned
    // (the band's label, "  14").
    static constexpr std::size_t frequencyPoint = 8;
    static constexpr ColumnSpan bandLabel{1, 4};
    // Inside the tail: the remark as a user-format line brings it (31
    // columns; a frame's may run on to the spotter's "<"), and the ">"
    // that always closes the record.
    static constexpr ColumnSpan remark{40, 31};
    static constexpr std::size_t closing = 79;

    // A spotter of `length` characters (at most 38) ends in the column
    // before the closing ">", with its "<" just in front of it.
    static constexpr ColumnSpan spotter(std::size_t length) { return {closing - length, length}; }
    static constexpr std::size_t spotterOpening(std::size_t length) { return closing - length - 1; }

    static constexpr std::array<ColumnSpan, 7> inOrder{frequency, dxCall,         date, blankAfterDate,
                                                       time,      blankAfterTime, tail};
};

static_assert(tilesColumns(SpotRecordLayout::inOrder, LogRecord::textCapacity));
static_assert(SpotRecordLayout::frequency.holds(SpotRecordLayout::frequencyPoint));
static_assert(SpotRecordLayout::bandLabel.first == SpotRecordLayout::frequency.first &&
                  SpotRecordLayout::bandLabel.next() + 3 == SpotRecordLayout::frequencyPoint,
              "the label is the thousands of kHz, before the three digits of the hundreds");
static_assert(SpotRecordLayout::remark.first == SpotRecordLayout::tail.first &&
              SpotRecordLayout::remark.last() < SpotRecordLayout::closing);
static_assert(SpotRecordLayout::closing == SpotRecordLayout::tail.last());
static_assert(SpotRecordLayout::remark.holds(markColumn));

// A WWV record: blank, date dd-Mon-yyyy, hour, solar flux and A index
// right-aligned, K index, and the tail of remark, blanks, "<" reporter ">".
// A "WWV de " line gives one K character, in the last column of its span
// (78 characters in all); a "PC23^" frame gives its K field as it came,
// from the span's first column, so that one of two characters fills the
// span and one of one or three moves the tail a column left or right.
struct WwvRecordLayout {
    static constexpr ColumnSpan blankBeforeDate{1, 1};
    static constexpr ColumnSpan date{2, 11};  // a blank before a one-digit day
    static constexpr ColumnSpan blanksAfterDate{13, 2};
    static constexpr ColumnSpan hour{15, 2};
    static constexpr ColumnSpan blanksAfterHour{17, 3};
    static constexpr ColumnSpan flux{20, 3};  // right-aligned
    static constexpr ColumnSpan blankAfterFlux{23, 1};
    static constexpr ColumnSpan aIndex{24, 3};  // right-aligned
    static constexpr ColumnSpan blanksAfterA{27, 2};
    static constexpr ColumnSpan kIndex{29, 2};
    static constexpr ColumnSpan blanksAfterK{31, 2};
    static constexpr ColumnSpan tail{33, 46};

    // The ">" that closes a record of the "WWV de " form.
    static constexpr std::size_t closing = 78;

    static constexpr std::array<ColumnSpan, 12> inOrder{blankBeforeDate, date,   blanksAfterDate, hour,
                                                        blanksAfterHour, flux,   blankAfterFlux,  aIndex,
                                                        blanksAfterA,    kIndex, blanksAfterK,    tail};
};

static_assert(tilesColumns(WwvRecordLayout::inOrder, WwvRecordLayout::closing));
static_assert(WwvRecordLayout::closing == WwvRecordLayout::tail.last());
static_assert(WwvRecordLayout::tail.holds(markColumn));

}  // namespace molven::base
