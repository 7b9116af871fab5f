// The line assembler as it was before its per-byte path was made cheap,
// kept unchanged as the reference that the differential test holds the
// real one against: the same bytes in must give the same records, kinds,
// display lines and log records out, in the same order.
//
// Every byte goes through the whole end-rule and marker tests out of line;
// the marker search compares with string_view::ends_with; the record is
// cut and then cleaned by the cleanup and parser functions of decode, as
// they were called then (stripControls included).
#pragma once

#include "decode/announcement_parser.h"
#include "decode/line_assembler.h"
#include "decode/line_cleanup.h"
#include "decode/spot_parser.h"
#include "decode/wwv_parser.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace molven::testing {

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
        decode::stripControls(currentRecord_);
        if (!base::isNodeFrame(kind_)) decode::stripEscapes(currentRecord_);
        switch (kind_) {
            case RecordKind::AllLine:
            case RecordKind::LocalLine: decode::stripAnnouncementTime(currentRecord_); break;
            case RecordKind::WwvBellLine:
            case RecordKind::WwvLine: decode::normaliseWwvHour(currentRecord_); break;
            case RecordKind::DxFrame: decode::parseSpotFrame(currentRecord_, frameLogRecord_); break;
            case RecordKind::WwvFrame: decode::parseWwvFrame(currentRecord_, frameLogRecord_); break;
            case RecordKind::AnnFrame: decode::parseAnnouncementFrame(currentRecord_); break;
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
