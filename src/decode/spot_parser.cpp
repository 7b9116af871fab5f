#include "decode/spot_parser.h"

#include "base/fixed_text.h"
#include "base/record_layout.h"
#include "decode/frame_fields.h"
#include "decode/line_pieces.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace molven::decode {

using base::cutTo;
using base::FixedText;
using Spot = base::SpotRecordLayout;

namespace {

constexpr std::size_t caretsUsed = 7;

// The log line's spans as signed counts, for the fillers.
constexpr long width(base::ColumnSpan span) { return static_cast<long>(span.width); }
constexpr long logFrequencyWidth = width(Spot::frequency);
constexpr long logPointColumn = static_cast<long>(Spot::frequencyPoint);

struct SpotFields {
    std::string_view frequency, call, date, time, comment, spotter;
};

// The runs of blanks of the two lines; they count from the lengths as
// received, before any cut.
struct SpotFillers {
    long beforeFrequency;     // display: after the spotter's ":", so the frequency ends in column 24
    long afterCall;           // both lines: the call filled to the log's 12 columns
    long afterComment;        // display: the comment filled to 31 columns
    long logBeforeFrequency;  // log: so the frequency's point is in column 8, within 11 columns
    long logAfterFrequency;   // log: the frequency field filled to 11 columns
    long logAfterComment;     // log: so that "<" spotter ">" ends in column 79
};

long len(std::string_view s) { return static_cast<long>(s.size()); }

// dd-Mon-yyyy or d-Mon-yyyy (a blank before a one-digit day) becomes
// dd-Mon-yy: the first two digits of the year go. `date` has at most 11
// characters.
void putShortDate(Pieces& line, std::string_view date) {
    std::array<char, 12> text{};
    std::size_t n = 0;
    if (date.size() == 10) text[n++] = ' ';
    std::copy(date.begin(), date.end(), text.begin() + static_cast<std::ptrdiff_t>(n));
    n += date.size();
    const std::string_view all(text.data(), n);
    if (all.size() < 8) {
        line.put(all);
        return;
    }
    line.put(all.substr(0, 7));
    if (all.size() > 9) line.put(all.substr(9));
}

// The blanks before the frequency in the log's 11-column field: its point
// in column 8, a point after the last digit when it has none, and never
// past column 11. `logFrequency` has at most 11 characters.
long logFrequencyLead(std::string_view logFrequency) {
    const auto point = logFrequency.find('.');
    const long f = len(logFrequency);
    const long pointPosition = point == std::string_view::npos ? f + 1 : static_cast<long>(point) + 1;
    return std::clamp(logPointColumn - pointPosition, 0L, logFrequencyWidth - f);
}

}  // namespace

void parseSpotFrame(std::string& currentRecord, base::LogRecord& pendingLogRecord, FrameField& frequency) {
    const auto field = frameFields<caretsUsed>(currentRecord);
    const SpotFields received{field[0], field[1], field[2], field[3], field[4], field[5]};
    const long f = len(received.frequency);
    const long d = len(received.call);
    const long c = len(received.comment);
    const long s = len(received.spotter);

    SpotFields cut{cutTo(received.frequency, 80), cutTo(received.call, 80),    cutTo(received.date, 11),
                   cutTo(received.time, 5),       cutTo(received.comment, 80), cutTo(received.spotter, 11)};

    const std::string_view logFrequency = cutTo(cut.frequency, logFrequencyWidth);
    SpotFillers fill{17 - s - f, width(Spot::dxCall) - d, 31 - c, logFrequencyLead(logFrequency), 0, 0};
    fill.logAfterFrequency = logFrequencyWidth - len(logFrequency) - fill.logBeforeFrequency;
    // The log line's comment is cut so that "<" spotter ">" ends the tail
    // in column 79; the display line uses the same cut comment, whose
    // filler still counts the full one.
    const long commentRoom = width(Spot::tail) - 2 - s;
    if (c > commentRoom) {
        cut.comment = cutTo(cut.comment, static_cast<std::size_t>(std::max(0L, commentRoom)));
    } else {
        fill.logAfterComment = commentRoom - c;
    }

    Pieces logLine;
    logLine.blanks(fill.logBeforeFrequency).put(logFrequency).blanks(fill.logAfterFrequency);
    logLine.put(cut.call).blanks(fill.afterCall);
    putShortDate(logLine, cut.date);
    logLine.blanks(width(Spot::blankAfterDate)).put(cut.time).blanks(width(Spot::blankAfterTime)).put(cut.comment);
    logLine.blanks(fill.logAfterComment);
    logLine.put('<').put(cut.spotter).put('>');
    pendingLogRecord.setText(logLine.view());

    Pieces display;
    display.put("DX de ").put(cut.spotter).put(':').blanks(fill.beforeFrequency).put(cut.frequency);
    display.put("  ").put(cut.call).blanks(fill.afterCall).put(' ').put(cut.comment);
    display.blanks(fill.afterComment);
    display.put(cut.time);
    frequency.assign(cut.frequency);
    currentRecord.assign(display.view());
}

}  // namespace molven::decode
