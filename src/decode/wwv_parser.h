// "PC23^" frames: a WWV propagation report as one node passes it to another,
// turned into a display line of the "WWV de " form and into its log record.
//
// Fields (by caret): 2 date, 3 hour (only its first two characters count;
// a one-digit hour is written with a "0" in front),
// 4 solar flux, 5 A index, 6 K index, 7 remark, 8 reporting call.
// Log: the WWV record of base/record_layout.h: blank, date (a 10-character
// date gets a blank in front), hour, flux and A right-aligned, the K field
// as it came from its span's first column, two blanks and the 46-column
// tail of remark and "<" call ">".
#pragma once

#include "base/fixed_text.h"
#include "base/log_record.h"

#include <string>

namespace molven::decode {

// `currentRecord` holds the whole frame after stripControls; afterwards it
// holds the display line and `pendingLogRecord` the report's log record.
void parseWwvFrame(std::string& currentRecord, base::LogRecord& pendingLogRecord);

// The 46-column remark field of a WWV log record: the remark from column 1,
// "<" call ">" at the right end with ">" in column 46, the call covering the
// end of a long remark. The ">" always stays: a remark of 46 characters or
// more does not write over it.
base::FixedText wwvTailField(std::string_view remark, std::string_view call);

}  // namespace molven::decode
