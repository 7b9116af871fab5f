// The line assembler as it was before its per-byte path was made cheap,
// kept unchanged as the reference that the differential test holds the
// real one against: the same bytes in must give the same records, kinds,
// display lines and log records out, in the same order.
//
// Every byte goes through the whole end-rule and marker tests out of line;
// the marker search compares with string_view::ends_with; the record is
// cut and then cleaned by the cleanup and parser functions of decode, as
// they were called then (stripControls included). Where one of those was
// rewritten for speed, its old form is kept here too and called instead
// (referenceStripControls, referenceFrameFields and the three frame
// parsers).
#pragma once

#include "base/fixed_text.h"
#include "decode/line_assembler.h"
#include "decode/line_cleanup.h"
#include "decode/wwv_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

inline void referenceParseSpotFrame(std::string& currentRecord, base::LogRecord& pendingLogRecord) {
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
    const auto point = cutFrequency.find('.');
    const long pointPosition = point == std::string_view::npos ? 0 : static_cast<long>(point) + 1;
    const long beforeFrequency = 17 - s - f, afterCall = 12 - d, afterComment = 31 - c;
    const long logBeforeFrequency = 8 - pointPosition;
    const long logAfterFrequency = 11 - f - std::max(0L, logBeforeFrequency);
    long logAfterComment = 0;
    const long commentRoom = 38 - s;
    if (c > commentRoom) {
        cutComment = cutTo(cutComment, static_cast<std::size_t>(std::max(0L, commentRoom)));
    } else {
        logAfterComment = commentRoom - c;
    }
    const FixedText shortened = referenceShortDate(cutDate);

    FixedText logLine;
    logLine.blanks(logBeforeFrequency).append(cutFrequency).blanks(logAfterFrequency);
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

class ReferenceLineAssembler {
public:
    using RecordKind = base::RecordKind;

    ReferenceLineAssembler(const config::Settings& settings, decode::RecordSink& sink)
        : settings_(settings), sink_(sink) {}

    void feedByte(std::uint8_t b) {
        if (length_ == decode::lineLimit) {
            reset();
            return;
        }
        buffer_[length_++] = static_cast<char>(b);
        if (kind_ != RecordKind::None) {
            testEndRule(b);
            return;
        }
        if (b == lf || b == cr) {
            length_ = 0;
            return;
        }
        lookForMarker();
    }

    void reset() {
        length_ = 0;
        kind_ = RecordKind::None;
    }

    RecordKind recordKind() const { return kind_; }
    std::size_t markerPos() const { return markerPos_; }
    std::string_view lineBuffer() const { return {buffer_.data(), length_}; }

private:
    static constexpr char lf = 10;
    static constexpr char cr = 13;

    void lookForMarker() {
        const std::string_view buffer = lineBuffer();
        const char last = buffer.back();
        for (const decode::Marker& marker : decode::markerTable) {
            if (marker.text.back() != last || !buffer.ends_with(marker.text)) continue;
            kind_ = marker.kind;
            markerPos_ = length_ - marker.text.size() + 1;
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
        case RecordKind::WwvLine: return !settings_.wwvOn;
        case RecordKind::AllLine:
        case RecordKind::AnnFrame:
        case RecordKind::LocalLine: return !settings_.annOn;
        default: return false;
        }
    }

    bool endsWith(std::string_view tail) const { return lineBuffer().ends_with(tail); }

    void cutRecord(std::size_t from, std::size_t to) {
        currentRecord_.assign(buffer_.data() + from - 1, to - from + 1);
    }

    void testEndRule(std::uint8_t b) {
        const std::size_t last = length_;
        switch (kind_) {
        case RecordKind::DxLine:
            if (b != cr || !endsWith("Z\a\a\r")) return;
            cutRecord(markerPos_, last - 3);
            break;
        case RecordKind::DxFrame:
        case RecordKind::WwvFrame:
        case RecordKind::AnnFrame:
            if (b != '~' && b != cr) return;
            cutRecord(1, last);
            break;
        case RecordKind::WwvBellLine:
            if (b == ',') {
                ++commaCount_;
                return;
            }
            if (b != cr || commaCount_ < 3) return;
            cutRecord(markerPos_ + 1, last - 1);
            break;
        case RecordKind::AllLine:
        case RecordKind::LocalLine:
        case RecordKind::WwvLine:
            if (b != cr || !endsWith("\a\r")) return;
            cutRecord(markerPos_, last - 2);
            break;
        case RecordKind::None: return;
        }
        completeRecord();
    }

    void completeRecord() {
        referenceStripControls(currentRecord_);
        if (!base::isNodeFrame(kind_)) decode::stripEscapes(currentRecord_);
        switch (kind_) {
        case RecordKind::AllLine:
        case RecordKind::LocalLine: decode::stripAnnouncementTime(currentRecord_); break;
        case RecordKind::WwvBellLine:
        case RecordKind::WwvLine: decode::normaliseWwvHour(currentRecord_); break;
        case RecordKind::DxFrame: referenceParseSpotFrame(currentRecord_, frameLogRecord_); break;
        case RecordKind::WwvFrame: referenceParseWwvFrame(currentRecord_, frameLogRecord_); break;
        case RecordKind::AnnFrame: referenceParseAnnouncementFrame(currentRecord_); break;
        default: break;
        }
        if (kind_ != RecordKind::AnnFrame || !currentRecord_.empty()) {
            sink_.dispatchRecord(kind_, currentRecord_, frameLogRecord_);
        }
        reset();
    }

    const config::Settings& settings_;
    decode::RecordSink& sink_;

    std::array<char, decode::lineLimit> buffer_{};
    std::size_t length_ = 0;
    RecordKind kind_ = RecordKind::None;
    std::size_t markerPos_ = 0;
    std::uint8_t commaCount_ = 0;
    std::string currentRecord_;
    base::LogRecord frameLogRecord_;
};

}  // namespace molven::testing
