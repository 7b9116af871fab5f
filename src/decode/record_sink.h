// The narrow way out of the line assembler: every record it completes is
// handed, cleaned or parsed, to a `RecordSink`, which decides what becomes
// of it (the program's record path: duplicates, bands, screen, logs); and
// so is every line of talk addressed to the operator, which is no record.
#pragma once

#include "base/records.h"
#include "decode/frame_record.h"

#include <string>
#include <string_view>

namespace molven::decode {

class RecordSink {
public:
    // `currentRecord` holds the cleaned record, or the display line a frame
    // parser made of a frame; the sink may rewrite it. For spot and WWV
    // frames `frame` holds what the parser made of the frame.
    virtual void dispatchRecord(base::RecordKind kind, std::string& currentRecord, const FrameRecord& frame) = 0;
    // A line of talk to the operator, cleaned of bells, line ends and the
    // escapes records lose, at most 80 characters.
    virtual void showTalk(std::string_view line) = 0;

protected:
    ~RecordSink() = default;
};

}  // namespace molven::decode
