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

// Fillers count from the lengths as received, before any cut.
struct SpotFillers {
    long f1, f2, f3, f4, f5, f6;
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
    fill.f5 = 11 - f - std::max(0L, fill.f4);
    // The log line's comment is cut so that "<" spotter ">" ends in column 79;
    // the display line uses the same cut comment, F3 still counts the full one.
    const long commentRoom = 38 - s;
    if (c > commentRoom) {
        cut.comment = cutTo(cut.comment, static_cast<std::size_t>(std::max(0L, commentRoom)));
    } else {
        fill.f6 = commentRoom - c;
    }
    const FixedText date = shortDate(cut.date);

    FixedText logLine;
    logLine.blanks(fill.f4).append(cut.frequency).blanks(fill.f5).append(cut.call).blanks(fill.f2);
    logLine.append(date.view()).append(' ').append(cut.time).append(' ').append(cut.comment).blanks(fill.f6);
    logLine.append('<').append(cut.spotter).append('>');
    pendingLogRecord.setText(logLine.view());

    FixedText display;
    display.append("DX de ").append(cut.spotter).append(':').blanks(fill.f1).append(cut.frequency);
    display.append("  ").append(cut.call).blanks(fill.f2).append(' ').append(cut.comment).blanks(fill.f3);
    display.append(cut.time);
    currentRecord.assign(display.view());
}

}  // namespace molven::decode
