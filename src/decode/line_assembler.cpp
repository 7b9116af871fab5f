#include "decode/line_assembler.h"

#include "base/decimal_number.h"
#include "base/fixed_text.h"
#include "decode/announcement_parser.h"
#include "decode/line_cleanup.h"
#include "decode/spot_line.h"
#include "decode/spot_parser.h"
#include "decode/wwv_parser.h"

#include <cmath>

namespace molven::decode {

namespace {

constexpr char lf = 10;
constexpr char cr = 13;
constexpr std::string_view dxLineEnd = "Z\a\a\r";
constexpr std::string_view bellLineEnd = "\a\r";
constexpr std::size_t frequencyWidth = 10;
constexpr int wholeMhzLimit = 32767;  // the whole MHz is a 16-bit value

// The characters that end some marker: a marker can only complete on one.
constexpr std::array<bool, 256> markerEnds = [] {
    std::array<bool, 256> ends{};
    for (const Marker& marker : markerTable) ends[static_cast<unsigned char>(marker.text.back())] = true;
    return ends;
}();

constexpr std::size_t logFrequencyWidth = 11;  // columns 1 to 11 of a spot's log record

// The field's value in kHz, its blanks ignored; 0 when it is not a number.
double kilohertzOf(std::string_view field) {
    std::array<char, logFrequencyWidth> packed{};
    std::size_t n = 0;
    for (char c : base::cutTo(field, packed.size())) {
        if (c != ' ') packed[n++] = c;
    }
    return base::decimalNumber(std::string_view(packed.data(), n)).value_or(0);
}

}  // namespace

bool bandOf(std::string_view record, const config::Settings& settings) {
    const std::size_t from = spotColumns(record).frequency;
    std::string_view field;
    if (record.size() >= from) field = base::cutTo(record.substr(from - 1), frequencyWidth);
    return bandOfFrequency(field, settings);
}

bool bandOfFrameSpot(const base::LogRecord& frameLogRecord, const config::Settings& settings) {
    return bandOfFrequency(base::cutTo(frameLogRecord.text(), logFrequencyWidth), settings);
}

bool bandOfFrequency(std::string_view field, const config::Settings& settings) {
    const double mhz = std::trunc(kilohertzOf(field) / 1000.0);
    // A value beyond 16 bits lies in no band (rather than wrapping into one).
    if (!(std::fabs(mhz) <= wholeMhzLimit)) return false;
    const int whole = static_cast<int>(mhz);
    for (const Band& band : bandTable) {
        if (whole >= band.lowMhz && whole <= band.highMhz) {
            return settings.bandEnabled[static_cast<std::size_t>(band.flag)];
        }
    }
    return false;
}

LineAssembler::LineAssembler(const config::Settings& settings, RecordSink& sink) : settings_(settings), sink_(sink) {
    currentRecord_.reserve(base::FixedText::capacity);
}

void LineAssembler::reset() {
    length_ = 0;
    kind_ = RecordKind::None;
}

void LineAssembler::feedByte(std::uint8_t b) {
    if (length_ == lineLimit) {
        // The byte that passes the limit is lost with the rest.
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

// With RecordKind none the buffer holds no marker: every earlier byte was
// checked and a marker found is either kept as the kind or gated off with
// the buffer emptied. So any marker now in the buffer ends with the byte
// just appended, and checking the end of the buffer finds exactly what a
// search of the whole buffer in table order would find.
void LineAssembler::lookForMarker() {
    const std::string_view buffer = lineBuffer();
    const char last = buffer.back();
    if (!markerEnds[static_cast<unsigned char>(last)]) return;
    for (const Marker& marker : markerTable) {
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

bool LineAssembler::kindIsGatedOff() const {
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

bool LineAssembler::endsWith(std::string_view tail) const { return lineBuffer().ends_with(tail); }

void LineAssembler::cutRecord(std::size_t from, std::size_t to) {
    currentRecord_.assign(buffer_.data() + from - 1, to - from + 1);
}

void LineAssembler::testEndRule(std::uint8_t b) {
    const std::size_t last = length_;
    switch (kind_) {
        case RecordKind::DxLine:
            if (b != cr || !endsWith(dxLineEnd)) return;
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
            if (b != cr || !endsWith(bellLineEnd)) return;
            cutRecord(markerPos_, last - 2);
            break;
        case RecordKind::None: return;
    }
    completeRecord();
}

void LineAssembler::completeRecord() {
    stripControls(currentRecord_);
    if (!isNodeFrame(kind_)) stripEscapes(currentRecord_);
    switch (kind_) {
        case RecordKind::AllLine:
        case RecordKind::LocalLine: stripAnnouncementTime(currentRecord_); break;
        case RecordKind::WwvBellLine:
        case RecordKind::WwvLine: normaliseWwvHour(currentRecord_); break;
        case RecordKind::DxFrame: parseSpotFrame(currentRecord_, frameLogRecord_); break;
        case RecordKind::WwvFrame: parseWwvFrame(currentRecord_, frameLogRecord_); break;
        case RecordKind::AnnFrame: parseAnnouncementFrame(currentRecord_); break;
        default: break;
    }
    if (kind_ != RecordKind::AnnFrame || !currentRecord_.empty()) sink_.dispatchRecord(kind_, currentRecord_, frameLogRecord_);
    reset();
}

}  // namespace molven::decode
