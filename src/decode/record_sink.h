// The narrow way out of the line assembler: every record it completes is
// handed, cleaned or parsed, to a `RecordSink`, which decides what becomes
// of it (the program's record path: duplicates, bands, screen, logs).
#pragma once

#include "base/log_record.h"
#include "base/records.h"

#include <string>

namespace molven::decode {

class RecordSink {
public:
    // `currentRecord` holds the cleaned record, or the display line a frame
    // parser made of a frame; the sink may rewrite it. For spot and WWV
    // frames `frameLogRecord` holds the log record the parser made.
    virtual void dispatchRecord(base::RecordKind kind, std::string& currentRecord,
                                const base::LogRecord& frameLogRecord) = 0;

protected:
    ~RecordSink() = default;
};

}  // namespace molven::decode
