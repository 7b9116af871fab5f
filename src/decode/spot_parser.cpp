#include "decode/spot_parser.h"

#include "base/fixed_text.h"
#include "decode/frame_fields.h"

namespace molven::decode {

using base::cutTo;
using base::FixedText;

namespace {

constexpr std::size_t caretsUsed = 7;

struct SpotFields {
    std::string_view frequency, call, date, time, comment, spotter;
};

// The runs of blanks of the two lines; they count from the lengths as
// received, before any cut.
struct SpotFillers {
    long beforeFrequency;     // display: after the spotter's ":", so the frequency ends in column 24
    long afterCall;           // both lines: the call filled to 12 columns
    long afterComment;        // display: the comment filled to 31 columns
    long logBeforeFrequency;  // log: so the frequency's point is in column 8
    long logAfterFrequency;   // log: the frequency field filled to 11 columns
    long logAfterComment;     // log: so that "<" spotter ">" ends in column 79
};

long len(std::string_view s) { return static_cast<long>(s.size()); }

// dd-Mon-yyyy or d-Mon-yyyy (a blank before a one-digit day) becomes
// dd-Mon-yy: the first two digits of the year go.
FixedText shortDate(std::string_view date) {
    FixedText text;
    if (date.size() == 10) text.append(' ');
    text.append(date);
    std::string_view all = text.view();
    FixedText result;
    if (all.size() < 8) return text;
    result.append(all.substr(0, 7));
    if (all.size() > 9) result.append(all.substr(9));
    return result;
}

}  // namespace

void parseSpotFrame(std::string& currentRecord, base::LogRecord& pendingLogRecord) {
    const auto field = frameFields<caretsUsed>(currentRecord);
    const SpotFields received{field[0], field[1], field[2], field[3], field[4], field[5]};
    const long f = len(received.frequency);
    const long d = len(received.call);
    const long c = len(received.comment);
    const long s = len(received.spotter);

    SpotFields cut{cutTo(received.frequency, 80), cutTo(received.call, 80), cutTo(received.date, 11),
                   cutTo(received.time, 5),        cutTo(received.comment, 80), cutTo(received.spotter, 11)};

    const auto point = cut.frequency.find('.');
    const long pointPosition = point == std::string_view::npos ? 0 : static_cast<long>(point) + 1;
    SpotFillers fill{17 - s - f, 12 - d, 31 - c, 8 - pointPosition, 0, 0};
    fill.logAfterFrequency = 11 - f - std::max(0L, fill.logBeforeFrequency);
    // The log line's comment is cut so that "<" spotter ">" ends in column 79;
    // the display line uses the same cut comment, whose filler still counts
    // the full one.
    const long commentRoom = 38 - s;
    if (c > commentRoom) {
        cut.comment = cutTo(cut.comment, static_cast<std::size_t>(std::max(0L, commentRoom)));
    } else {
        fill.logAfterComment = commentRoom - c;
    }
    const FixedText date = shortDate(cut.date);

    FixedText logLine;
    logLine.blanks(fill.logBeforeFrequency).append(cut.frequency).blanks(fill.logAfterFrequency);
    logLine.append(cut.call).blanks(fill.afterCall);
    logLine.append(date.view()).append(' ').append(cut.time).append(' ').append(cut.comment);
    logLine.blanks(fill.logAfterComment);
    logLine.append('<').append(cut.spotter).append('>');
    pendingLogRecord.setText(logLine.view());

    FixedText display;
    display.append("DX de ").append(cut.spotter).append(':').blanks(fill.beforeFrequency).append(cut.frequency);
    display.append("  ").append(cut.call).blanks(fill.afterCall).append(' ').append(cut.comment);
    display.blanks(fill.afterComment);
    display.append(cut.time);
    currentRecord.assign(display.view());
}

}  // namespace molven::decode
