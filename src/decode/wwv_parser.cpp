#include "decode/wwv_parser.h"

#include "decode/frame_fields.h"
#include "decode/line_pieces.h"

namespace molven::decode {

using base::cutTo;
using base::FixedText;

namespace {

constexpr std::size_t caretsUsed = 8;
constexpr std::size_t tailWidth = 46;

// The first two characters of the hour field; nodes send the hours before
// 10:00 as one digit, which is written with a "0" in front, as the
// "WWV de " lines' hours are.
FixedText reportHour(std::string_view field) {
    FixedText hour;
    if (field.size() == 1 && field[0] >= '0' && field[0] <= '9') hour.append('0');
    hour.append(cutTo(field, 2));
    return hour;
}

// Blanks that right-align a value of at most 2 characters in 3 columns.
long alignment(std::string_view value) { return value.size() <= 2 ? 3 - static_cast<long>(value.size()) : 0; }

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
    const std::string_view date = cutTo(field[0], 11);
    const FixedText hour = reportHour(cutTo(field[1], 5));
    const std::string_view flux = cutTo(field[2], 3);
    const std::string_view aIndex = cutTo(field[3], 3);
    const std::string_view kIndex = cutTo(field[4], 3);
    const std::string_view remark = cutTo(field[5], 50);
    const std::string_view call = cutTo(field[6], 11);

    Pieces logLine;
    logLine.put(' ');
    if (date.size() == 10) logLine.put(' ');
    logLine.put(date).put("  ").put(hour.view()).put("   ");
    logLine.blanks(alignment(flux)).put(flux).put(' ').blanks(alignment(aIndex)).put(aIndex);
    logLine.put("  ").put(kIndex).put("  ").put(wwvTailField(remark, call).view());
    pendingLogRecord.setText(logLine.view());

    Pieces display;
    display.put("WWV de ").put(call).put(" <").put(hour.view()).put(">").put(" :   SFI=");
    display.blanks(alignment(flux)).put(flux).put(", A=").blanks(alignment(aIndex)).put(aIndex);
    display.put(", K=").put(kIndex).put(", ").put(remark);
    currentRecord.assign(display.view());
}

}  // namespace molven::decode
