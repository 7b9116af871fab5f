// The fields of a spot that the watch list and the alerts look at, read
// from the spot's display line or from its record in the spot log.
//
// The display line ("DX de " spotter ":" frequency call remark time) gives
// the spotter up to its ":", then the frequency and the DX call as the
// next two words, the remark and the time at their columns (spot_line.h:
// a long spotter moves them right). The log record (base/record_layout.h)
// gives frequency and DX call at their columns, the time at its columns,
// and the remark up to the "<" spotter ">" that closes the record.
//
// Every field is a view into the text it was read from, without the
// blanks around it; the call is as the node wrote it (upper case, as
// nodes write calls, is not assumed: matching upper-cases it).
#pragma once

#include <string_view>

namespace molven::watch {

struct SpotFields {
    std::string_view frequency;  // in kHz, as written
    std::string_view call;       // the DX call
    std::string_view spotter;
    std::string_view time;  // "2359Z"
    std::string_view remark;
    int band = 0;  // decode/band_table.h; 0 in no band
};

// The fields of an 80-character "DX de " display line.
SpotFields spotFieldsOfLine(std::string_view line);
// The same, with its band already known (the band check has read it).
SpotFields spotFieldsOfLine(std::string_view line, int band);
// What matching asks of every spot, for less: the same, but the remark
// with the blanks around it (its words are what counts) and no time.
SpotFields spotFieldsForMatching(std::string_view line, int band);
// The fields of a spot log record's text (at most 79 characters).
SpotFields spotFieldsOfLogRecord(std::string_view text);

}  // namespace molven::watch
