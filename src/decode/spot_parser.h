// "PC11^" frames: a DX spot as one node passes it to another, turned into
// the display line of a user-format "DX de " spot and into its log record.
//
// Fields (by caret): 2 frequency in kHz, 3 DX call, 4 date (d-Mon-yyyy or
// dd-Mon-yyyy), 5 time "hhmmZ", 6 comment, 7 spotter; the rest is unused.
// Display: "DX de " spotter ":" with the frequency ending in column 24, the
// call in 27-38, the comment in 40-70 and the time in 71-75 when all fit.
// Log: the spot record of base/record_layout.h: frequency, call, date
// dd-Mon-yy, time, then the comment and "<" spotter ">" closing the tail.
//
// The log's frequency field holds every digit of a frequency of up to 11
// characters: its "." in column 8, a frequency without one standing as if
// its point followed its last digit ("14025" in columns 3 to 7), and one
// that would run past column 11 moved left so that it ends there. Of a
// longer frequency the field holds the first 11 characters (the whole
// kHz of every real one and its first places after the point); the band
// is read from the frame's field itself.
#pragma once

#include "base/log_record.h"
#include "decode/frame_record.h"

#include <string>

namespace molven::decode {

// `currentRecord` holds the whole frame after stripControls; afterwards it
// holds the display line, `pendingLogRecord` the spot's log record and
// `frequency` the frame's frequency field (cut to 80).
void parseSpotFrame(std::string& currentRecord, base::LogRecord& pendingLogRecord, FrameField& frequency);

}  // namespace molven::decode
