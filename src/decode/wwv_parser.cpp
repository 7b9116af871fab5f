#include "decode/wwv_parser.h"

#include "base/record_layout.h"
#include "decode/frame_fields.h"
#include "decode/line_pieces.h"

#include <algorithm>

namespace molven::decode {

using base::cutTo;
using base::FixedText;
using Wwv = base::WwvRecordLayout;

namespace {

constexpr std::size_t caretsUsed = 8;
constexpr std::size_t tailWidth = Wwv::tail.width;

constexpr long width(base::ColumnSpan span) { return static_cast<long>(span.width); }

// The first two characters of the hour field; nodes send the hours before
// 10:00 as one digit, which is written with a "0" in front, as the
// "WWV de " lines' hours are.
FixedText reportHour(std::string_view field) {
    FixedText hour;
    if (field.size() == 1 && field[0] >= '0' && field[0] <= '9') hour.append('0');
    hour.append(cutTo(field, Wwv::hour.width));
    return hour;
}

// Blanks that right-align `value` in the columns of `span`, in the display
// line as in the log line.
long alignment(std::string_view value, base::ColumnSpan span) {
    return std::max(0L, width(span) - static_cast<long>(value.size()));
}

}  // namespace

FixedText wwvTailField(std::string_view remark, std::string_view call) {
    FixedText tail;
    tail.blanks(tailWidth - 1).append('>');
    // Only columns 1 to 45 take the remark, so the closing ">" is never lost.
    tail.writeAt(0, cutTo(remark, tailWidth - 1));
    const std::size_t c = std::min(call.size(), tailWidth - 2);
    tail.writeAt(tailWidth - 2 - c, "<");
    tail.writeAt(tailWidth - 1 - c, call.substr(0, c));
    return tail;
}

void parseWwvFrame(std::string& currentRecord, base::LogRecord& pendingLogRecord) {
    const auto field = frameFields<caretsUsed>(currentRecord);
    const std::string_view date = cutTo(field[0], Wwv::date.width);
    const FixedText hour = reportHour(cutTo(field[1], 5));
    const std::string_view flux = cutTo(field[2], Wwv::flux.width);
    const std::string_view aIndex = cutTo(field[3], Wwv::aIndex.width);
    const std::string_view kIndex = cutTo(field[4], 3);
    const std::string_view remark = cutTo(field[5], 50);
    const std::string_view call = cutTo(field[6], 11);

    // The K field goes in as it came, from the first column of its span.
    Pieces logLine;
    logLine.blanks(width(Wwv::blankBeforeDate));
    if (date.size() == 10) logLine.put(' ');
    logLine.put(date).blanks(width(Wwv::blanksAfterDate)).put(hour.view()).blanks(width(Wwv::blanksAfterHour));
    logLine.blanks(alignment(flux, Wwv::flux)).put(flux).blanks(width(Wwv::blankAfterFlux));
    logLine.blanks(alignment(aIndex, Wwv::aIndex)).put(aIndex).blanks(width(Wwv::blanksAfterA));
    logLine.put(kIndex).blanks(width(Wwv::blanksAfterK)).put(wwvTailField(remark, call).view());
    pendingLogRecord.setText(logLine.view());

    Pieces display;
    display.put("WWV de ").put(call).put(" <").put(hour.view()).put(">").put(" :   SFI=");
    display.blanks(alignment(flux, Wwv::flux)).put(flux).put(", A=").blanks(alignment(aIndex, Wwv::aIndex)).put(aIndex);
    display.put(", K=").put(kIndex).put(", ").put(remark);
    currentRecord.assign(display.view());
}

}  // namespace molven::decode
