// The line assembler's rules written plainly, as the reference that the
// differential test holds the real one against: the same bytes in must
// give the same records, kinds, display lines, log records and talk out,
// in the same order.
//
// Every byte goes through the whole end-rule and marker tests out of line;
// the line keeps every byte received (the buffer is its first 140), so the
// end rules look at the line's true end with string_view::ends_with; talk
// is recognised by a regular expression; the record is cut and then
// cleaned by the cleanup and parser functions of decode (stripControls
// included). Where one of those was rewritten for speed, its plain form is
// kept here too and called instead (referenceStripControls,
// referenceFrameFields and the three frame parsers).
#pragma once

#include "base/fixed_text.h"
#include "decode/line_assembler.h"
#include "decode/line_cleanup.h"
#include "decode/wwv_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

namespace molven::testing {

// stripControls as it was: a test of every character.
inline void referenceStripControls(std::string& currentRecord) {
    std::erase_if(currentRecord, [](char c) { return c == '\a' || c == '\n' || c == '\r'; });
}

// frameFields as it was: every character tested for a caret.
template <std::size_t Carets>
std::array<std::string_view, Carets - 1> referenceFrameFields(std::string_view record) {
    std::array<std::size_t, Carets> caret{};
    std::size_t found = 0;
    for (std::size_t i = 0; i < record.size() && found < Carets; ++i) {
        if (record[i] == '^') caret[found++] = i;
    }
    std::array<std::string_view, Carets - 1> fields{};
    for (std::size_t k = 0; k + 1 < found; ++k) {
        fields[k] = record.substr(caret[k] + 1, caret[k + 1] - caret[k] - 1);
    }
    return fields;
}

// parseSpotFrame as it was: the display line and the log record built with
// FixedText, a character at a time.
inline base::FixedText referenceShortDate(std::string_view date) {
    base::FixedText text;
    if (date.size() == 10) text.append(' ');
    text.append(date);
    std::string_view all = text.view();
    base::FixedText result;
    if (all.size() < 8) return text;
    result.append(all.substr(0, 7));
    if (all.size() > 9) result.append(all.substr(9));
    return result;
}

inline void referenceParseSpotFrame(std::string& currentRecord, base::LogRecord& pendingLogRecord,
                                    std::string& frequencyField) {
    using base::cutTo;
    using base::FixedText;
    const auto len = [](std::string_view s) { return static_cast<long>(s.size()); };
    const auto field = referenceFrameFields<7>(currentRecord);
    const std::string_view frequency = field[0], call = field[1], date = field[2], time = field[3], comment = field[4],
                           spotter = field[5];
    const long f = len(frequency);
    const long d = len(call);
    const long c = len(comment);
    const long s = len(spotter);
    const std::string_view cutFrequency = cutTo(frequency, 80), cutCall = cutTo(call, 80), cutDate = cutTo(date, 11),
                           cutTime = cutTo(time, 5), cutSpotter = cutTo(spotter, 11);
    std::string_view cutComment = cutTo(comment, 80);
    const long beforeFrequency = 17 - s - f, afterCall = 12 - d, afterComment = 31 - c;
    // The log's frequency: its first 11 characters, the point in column 8
    // (after the last digit when there is none), moved left to end by
    // column 11 when it would pass it.
    const std::string_view logFrequency = cutTo(cutFrequency, 11);
    const long lf = len(logFrequency);
    const auto point = logFrequency.find('.');
    const long pointPosition = point == std::string_view::npos ? lf + 1 : static_cast<long>(point) + 1;
    long logBeforeFrequency = 8 - pointPosition;
    if (logBeforeFrequency + lf > 11) logBeforeFrequency = 11 - lf;
    if (logBeforeFrequency < 0) logBeforeFrequency = 0;
    const long logAfterFrequency = 11 - lf - logBeforeFrequency;
    long logAfterComment = 0;
    const long commentRoom = 38 - s;
    if (c > commentRoom) {
        cutComment = cutTo(cutComment, static_cast<std::size_t>(std::max(0L, commentRoom)));
    } else {
        logAfterComment = commentRoom - c;
    }
    const FixedText shortened = referenceShortDate(cutDate);

    FixedText logLine;
    logLine.blanks(logBeforeFrequency).append(logFrequency).blanks(logAfterFrequency);
    logLine.append(cutCall).blanks(afterCall);
    logLine.append(shortened.view()).append(' ').append(cutTime).append(' ').append(cutComment);
    logLine.blanks(logAfterComment);
    logLine.append('<').append(cutSpotter).append('>');
    pendingLogRecord.setText(logLine.view());

    FixedText display;
    display.append("DX de ").append(cutSpotter).append(':').blanks(beforeFrequency).append(cutFrequency);
    display.append("  ").append(cutCall).blanks(afterCall).append(' ').append(cutComment);
    display.blanks(afterComment);
    display.append(cutTime);
    frequencyField.assign(cutFrequency);
    currentRecord.assign(display.view());
}

// parseWwvFrame as it was, with FixedText; wwvTailField is shared.
inline void referenceParseWwvFrame(std::string& currentRecord, base::LogRecord& pendingLogRecord) {
    using base::cutTo;
    using base::FixedText;
    const auto alignment = [](std::string_view value) {
        return value.size() <= 2 ? 3 - static_cast<long>(value.size()) : 0;
    };
    const auto field = referenceFrameFields<8>(currentRecord);
    const std::string_view date = cutTo(field[0], 11);
    const std::string_view hourField = cutTo(field[1], 5);
    FixedText hour;
    if (hourField.size() == 1 && hourField[0] >= '0' && hourField[0] <= '9') hour.append('0');
    hour.append(cutTo(hourField, 2));
    const std::string_view flux = cutTo(field[2], 3);
    const std::string_view aIndex = cutTo(field[3], 3);
    const std::string_view kIndex = cutTo(field[4], 3);
    const std::string_view remark = cutTo(field[5], 50);
    const std::string_view call = cutTo(field[6], 11);

    FixedText logLine;
    logLine.append(' ');
    if (date.size() == 10) logLine.append(' ');
    logLine.append(date).append("  ").append(hour.view()).append("   ");
    logLine.blanks(alignment(flux)).append(flux).append(' ').blanks(alignment(aIndex)).append(aIndex);
    logLine.append("  ").append(kIndex).append("  ").append(decode::wwvTailField(remark, call).view());
    pendingLogRecord.setText(logLine.view());

    FixedText display;
    display.append("WWV de ").append(call).append(" <").append(hour.view()).append(">").append(" :   SFI=");
    display.blanks(alignment(flux)).append(flux).append(", A=").blanks(alignment(aIndex)).append(aIndex);
    display.append(", K=").append(kIndex).append(", ").append(remark);
    currentRecord.assign(display.view());
}

// parseAnnouncementFrame as it was, with FixedText.
inline void referenceParseAnnouncementFrame(std::string& currentRecord) {
    const auto field = referenceFrameFields<5>(currentRecord);
    if (field[3] != " ") {
        currentRecord.clear();
        return;
    }
    base::FixedText display;
    display.append("To ALL de ").append(field[0]).append(" : ").append(field[2]);
    currentRecord.assign(display.view());
}

// What begins a line of talk to `call`: after any BELs,
// optionally "To ", the call (letter case ignored), " de ", a sender of 1
// to 12 letters, digits, "/" or "-", optionally a time stamp " <hhmmZ>" or
// " hhmmZ", optionally a blank, and ":".
inline std::regex referenceTalkHead(std::string_view call) {
    std::string pattern = "^\a*(To )?";
    for (char c : call) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (letter) {
            pattern += std::string("[") + static_cast<char>(c & ~0x20) + static_cast<char>(c | 0x20) + "]";
        } else if (c >= '0' && c <= '9') {
            pattern += c;
        } else {
            pattern += std::string("\\") + c;
        }
    }
    pattern += " de [A-Za-z0-9/-]{1,12}( <[0-9]{4}Z>| [0-9]{4}Z)? ?:";
    return std::regex(pattern);
}

class ReferenceLineAssembler {
public:
    using RecordKind = base::RecordKind;

    ReferenceLineAssembler(const config::Settings& settings, decode::RecordSink& sink)
        : settings_(settings), sink_(sink) {}

    void setOperatorCall(std::string_view call) {
        talkHead_.reset();
        if (!call.empty()) talkHead_ = referenceTalkHead(call);
    }

    void feedByte(std::uint8_t b) {
        if (line_.size() == decode::lineLimit && !keepsLongLine()) {
            reset();  // the byte that passes the limit goes with the line
            return;
        }
        line_ += static_cast<char>(b);
        const bool lineEnd = b == lf || b == cr;
        if (talk_) {
            if (lineEnd) showTalk();
            return;
        }
        if (kind_ == RecordKind::None) {
            if (lineEnd) {
                if (isTalk(lineBuffer())) {
                    showTalk();
                } else {
                    reset();
                }
                return;
            }
            if (line_.size() <= decode::lineLimit) lookForMarker();
            return;
        }
        testEndRule(b);
    }

    void reset() {
        line_.clear();
        kind_ = RecordKind::None;
        talk_ = false;
    }

    RecordKind recordKind() const { return kind_; }
    std::size_t markerPos() const { return markerPos_; }
    bool talkLine() const { return talk_; }
    std::string_view lineBuffer() const { return std::string_view(line_).substr(0, decode::lineLimit); }

private:
    static constexpr char lf = 10;
    static constexpr char cr = 13;

    bool isTalk(std::string_view text) const {
        return talkHead_ && std::regex_search(text.begin(), text.end(), *talkHead_);
    }

    // At the limit: a user-format record or talk goes on (past the limit
    // only its end is seen); a line without a marker goes, unless it is
    // talk; so does a frame.
    bool keepsLongLine() {
        if (kind_ == RecordKind::None && !talk_) talk_ = isTalk(line_);
        if (talk_) return true;
        return kind_ != RecordKind::None && !base::isNodeFrame(kind_);
    }

    void lookForMarker() {
        const std::string_view buffer = line_;
        const char last = buffer.back();
        for (const decode::Marker& marker : decode::markerTable) {
            if (marker.text.back() != last || !buffer.ends_with(marker.text)) continue;
            const std::size_t at = line_.size() - marker.text.size() + 1;
            if (isTalk(buffer.substr(0, at - 1))) {
                talk_ = true;
                return;
            }
            kind_ = marker.kind;
            markerPos_ = at;
            if (kindIsGatedOff()) {
                reset();
            } else if (kind_ == RecordKind::WwvBellLine) {
                commaCount_ = 0;
            }
            return;
        }
    }

    bool kindIsGatedOff() const {
        switch (kind_) {
        case RecordKind::WwvBellLine:
        case RecordKind::WwvFrame:
        case RecordKind::WwvLine:
        case RecordKind::WcyLine: return !settings_.wwvOn;
        case RecordKind::AllLine:
        case RecordKind::AnnFrame:
        case RecordKind::LocalLine: return !settings_.annOn;
        default: return false;
        }
    }

    bool endsWith(std::string_view tail) const { return std::string_view(line_).ends_with(tail); }

    // Characters `from` to `to` of the line (from 1), of which only the
    // first 140 were kept.
    void cutRecord(std::size_t from, std::size_t to) {
        to = std::min(to, decode::lineLimit);
        currentRecord_.assign(line_, from - 1, to - from + 1);
    }

    void testEndRule(std::uint8_t b) {
        if (base::isNodeFrame(kind_)) {
            if (b != '~' && b != cr) return;
            cutRecord(1, line_.size());
            completeRecord();
            return;
        }
        if (kind_ == RecordKind::WwvBellLine && b == ',') ++commaCount_;
        if (b != cr && b != lf) return;
        if (isTalk(lineBuffer())) {
            showTalk();
            return;
        }
        const std::size_t last = line_.size();
        const bool complete = b == cr && [&] {
            switch (kind_) {
            case RecordKind::DxLine: return endsWith("Z\a\a\r");
            case RecordKind::WwvBellLine: return commaCount_ >= 3;
            case RecordKind::AllLine:
            case RecordKind::LocalLine:
            case RecordKind::WwvLine: return endsWith("\a\r");
            case RecordKind::WcyLine: return true;
            default: return false;
            }
        }();
        if (!complete) {
            reset();  // a user-format record never spans a line end
            return;
        }
        switch (kind_) {
        case RecordKind::DxLine: cutRecord(markerPos_, last - 3); break;
        case RecordKind::WwvBellLine: cutRecord(markerPos_ + 1, last - 1); break;
        case RecordKind::AllLine:
        case RecordKind::LocalLine:
        case RecordKind::WwvLine: cutRecord(markerPos_, last - 2); break;
        default: cutRecord(markerPos_, last - 1); break;
        }
        completeRecord();
    }

    void showTalk() {
        std::string text(lineBuffer());
        reset();
        referenceStripControls(text);
        decode::stripEscapes(text);
        sink_.showTalk(std::string_view(text).substr(0, 80));
    }

    void completeRecord() {
        referenceStripControls(currentRecord_);
        if (!base::isNodeFrame(kind_)) decode::stripEscapes(currentRecord_);
        switch (kind_) {
        case RecordKind::AllLine:
        case RecordKind::LocalLine: decode::stripAnnouncementTime(currentRecord_); break;
        case RecordKind::WwvBellLine:
        case RecordKind::WwvLine: decode::normaliseWwvHour(currentRecord_); break;
        case RecordKind::DxFrame: {
            std::string frequency;
            referenceParseSpotFrame(currentRecord_, frame_.logRecord, frequency);
            frame_.frequency.assign(frequency);
            break;
        }
        case RecordKind::WwvFrame: referenceParseWwvFrame(currentRecord_, frame_.logRecord); break;
        case RecordKind::AnnFrame: referenceParseAnnouncementFrame(currentRecord_); break;
        default: break;
        }
        if (kind_ != RecordKind::AnnFrame || !currentRecord_.empty()) {
            sink_.dispatchRecord(kind_, currentRecord_, frame_);
        }
        reset();
    }

    const config::Settings& settings_;
    decode::RecordSink& sink_;

    // Every byte received since the last line end or reset.
    std::string line_;
    RecordKind kind_ = RecordKind::None;
    bool talk_ = false;
    std::size_t markerPos_ = 0;
    std::size_t commaCount_ = 0;
    std::string currentRecord_;
    decode::FrameRecord frame_;
    // Talk to the operator's call; none without a call.
    std::optional<std::regex> talkHead_;
};

}  // namespace molven::testing
