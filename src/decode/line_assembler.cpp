#include "decode/line_assembler.h"

#include "base/control_chars.h"
#include "base/fixed_text.h"
#include "decode/announcement_parser.h"
#include "decode/line_cleanup.h"
#include "decode/spot_parser.h"
#include "decode/talk_line.h"
#include "decode/wwv_parser.h"

#include <bit>
#include <cassert>
#include <cstring>

namespace molven::decode {

namespace {

constexpr char lf = base::ascii::LF;
constexpr char cr = base::ascii::CR;
constexpr std::string_view dxLineEnd = "Z\a\a\r";
constexpr std::string_view bellLineEnd = "\a\r";

// For each byte, the markers that end with it: bit i for markerTable[i].
constexpr std::array<std::uint16_t, 256> markersEndingWith = [] {
    std::array<std::uint16_t, 256> markers{};
    for (std::size_t i = 0; i < markerTable.size(); ++i) {
        markers[static_cast<unsigned char>(markerTable[i].text.back())] |= static_cast<std::uint16_t>(1u << i);
    }
    return markers;
}();
static_assert(markerTable.size() <= 16, "one bit per marker");

// Whether `buffer` ends with `tail`, compared a byte at a time from the
// front of the tail: the marker search has already matched the last two
// bytes, and the markers' first bytes tell them apart. (The buffer's last
// bytes were stored a byte at a time just before; a wider load over them
// would wait for those stores to reach the cache.)
bool endsWithTail(std::string_view buffer, std::string_view tail) {
    if (buffer.size() < tail.size()) return false;
    const char* from = buffer.data() + buffer.size() - tail.size();
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (from[i] != tail[i]) return false;
    }
    return true;
}

// feedBytes copies the bytes that change nothing but the buffer as they
// come, and stops, by the kind of the line, at those that can do more.
// Inside a record (most of the bytes) the stops are looked for sixteen
// bytes at a time. Without a kind a byte is looked at once, through a
// table of 256, with the byte before it: those runs are short (a line's
// head up to its marker, or a line that is no record), and a block scan
// costs more than it saves on them.
template <std::size_t n>
using ByteSet = std::array<std::uint8_t, n>;

// The bytes with a kind's end-rule role, and those that end a line or a
// marker, checked against the table of roles.
constexpr ByteSet<4> endRuleBytes{'\r', '\n', '~', ','};
constexpr ByteSet<5> lineOrMarkerEndBytes{'\r', '\n', ' ', '^', 'e'};
// What a run with a kind stops at: of the end-rule bytes, those that can
// do something for the kind. A frame ends at "~" or CR, an LF or "," is
// only kept; a user-format line ends or goes at a CR or LF, and only the
// bell WWV line counts ","; "~" is only kept in one. The other end-rule
// bytes leave testEndRule at once, so copying them with the run is what
// feedByte does with them.
// (Three bytes each, a set of two naming one of them twice, so that every
// run is looked for in the same steps.)
constexpr ByteSet<3> frameEndBytes{'\r', '~', '~'};
constexpr ByteSet<3> userLineEndBytes{'\r', '\n', '\n'};
constexpr ByteSet<3> bellWwvLineEndBytes{'\r', '\n', ','};

template <std::size_t n>
constexpr bool rolesAre(std::uint8_t role, const ByteSet<n>& bytes) {
    for (std::size_t b = 0; b < byteRoles.size(); ++b) {
        const bool listed = std::find(bytes.begin(), bytes.end(), b) != bytes.end();
        if (((byteRoles[b] & role) != 0) != listed) return false;
    }
    return true;
}
static_assert(rolesAre(ByteRole::inEndRule, endRuleBytes));
static_assert(rolesAre(ByteRole::endsLine | ByteRole::endsMarker, lineOrMarkerEndBytes));

template <std::size_t n>
constexpr bool within(const ByteSet<n>& bytes, const ByteSet<endRuleBytes.size()>& all) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [&](std::uint8_t b) { return std::find(all.begin(), all.end(), b) != all.end(); });
}
static_assert(within(frameEndBytes, endRuleBytes) && within(userLineEndBytes, endRuleBytes) &&
              within(bellWwvLineEndBytes, endRuleBytes));

using StopTable = std::array<bool, 256>;
template <std::size_t n>
constexpr StopTable tableOf(const ByteSet<n>& bytes) {
    StopTable table{};
    for (const std::uint8_t b : bytes) table[b] = true;
    return table;
}
constexpr StopTable unmarkedStops = tableOf(lineOrMarkerEndBytes);

// A run with a kind is looked at a block at a time: its stop bytes as
// blocks to compare with.
struct RecordStops {
    ByteSet<3> bytes;
    std::array<base::ByteBlock, 3> blocks;

    constexpr explicit RecordStops(const ByteSet<3>& stops)
        : bytes(stops), blocks{base::blockOf(stops[0]), base::blockOf(stops[1]), base::blockOf(stops[2])} {}
    bool stopsAt(std::uint8_t b) const { return b == bytes[0] || b == bytes[1] || b == bytes[2]; }
    // Bit i for each byte i of the block from `at` that stops the run.
    std::uint32_t stopsIn(const std::uint8_t* at) const {
        const base::ByteBlock block = base::blockAt(at);
        return base::passedBytes((block == blocks[0]) | (block == blocks[1]) | (block == blocks[2]));
    }
};
constexpr RecordStops frameStops{frameEndBytes};
constexpr RecordStops userLineStops{userLineEndBytes};
constexpr RecordStops bellWwvLineStops{bellWwvLineEndBytes};

constexpr const RecordStops& stopsOf(RecordKind kind) {
    switch (kind) {
    case RecordKind::DxFrame:
    case RecordKind::WwvFrame:
    case RecordKind::AnnFrame: return frameStops;
    case RecordKind::WwvBellLine: return bellWwvLineStops;
    default: return userLineStops;
    }
}

}  // namespace

LineAssembler::LineAssembler(const config::Settings& settings, RecordSink& sink) : settings_(settings), sink_(sink) {
    currentRecord_.reserve(base::FixedText::capacity);
    talkText_.reserve(lineLimit);
}

void LineAssembler::feedBytes(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* at = bytes.data();
    const std::uint8_t* const end = at + bytes.size();
    while (at < end) {
        // A run is copied only as far as the limit; the byte at the limit
        // goes through feedByte, which throws the line away.
        const std::uint8_t* const last = at + std::min(lineLimit - length_, static_cast<std::size_t>(end - at));
        const std::uint8_t* const from = at;
        char* out = buffer_.data() + length_;
        at = kind_ == RecordKind::None ? copyUnmarkedRun(at, last, out) : copyRecordRun(at, last, bytes.data(), out);
        length_ += static_cast<std::size_t>(at - from);
        if (at == end) return;
        feedByte(*at++);
    }
}

// Without a kind, a byte that ends some marker acts only after the right
// byte before it (feedByte's test, as it is).
const std::uint8_t* LineAssembler::copyUnmarkedRun(const std::uint8_t* at, const std::uint8_t* last, char* out) {
    const StopTable& stops = unmarkedStops;
    auto before = static_cast<std::uint8_t>(out == buffer_.data() ? 0 : out[-1]);
    for (; at < last; ++at) {
        const std::uint8_t b = *at;
        if (stops[b] && ((byteRoles[b] & ByteRole::endsLine) || endsMarkerPair(before, b))) break;
        *out++ = static_cast<char>(b);
        before = b;
    }
    return at;
}

// The stop is looked for a block at a time, in the bytes as they came
// (not in the buffer, just written): blocks from `at` while a block is
// left, then the last block of the drain up to `last`, whose bytes before
// `at` were looked at already; a byte at a time only in a drain shorter
// than a block. The run is then copied at once.
const std::uint8_t* LineAssembler::copyRecordRun(const std::uint8_t* at, const std::uint8_t* last,
                                                 const std::uint8_t* drain, char* out) {
    const RecordStops& stops = stopsOf(kind_);
    const std::size_t run = base::firstPassing(
        at, static_cast<std::size_t>(last - at), static_cast<std::size_t>(at - drain),
        [&stops](const std::uint8_t* block) { return stops.stopsIn(block); },
        [&stops](std::uint8_t b) { return stops.stopsAt(b); });
    base::copyBytes(out, reinterpret_cast<const char*>(at), run);
    return at + run;
}

// With RecordKind none the buffer holds no marker: every earlier byte was
// checked and a marker found is either kept as the kind or gated off with
// the buffer emptied. So any marker now in the buffer ends with the byte
// just appended, and checking the end of the buffer finds exactly what a
// search of the whole buffer in table order would find. Only the markers
// that end with that byte are compared, in table order (the lowest bit
// first).
//
// A marker after a complete talk head is part of the talk's text: the line
// becomes talk, and so stays at every later marker in it. (A marker can
// stand inside a talk head only where the operator's call ends in a
// marker's first word, "K1DX de ": the line's end then finds the talk,
// unless that marker's kind is switched off and took the line with it.)
void LineAssembler::lookForMarker(std::uint8_t last) {
    const std::string_view buffer = lineBuffer();
    for (unsigned candidates = markersEndingWith[last]; candidates != 0; candidates &= candidates - 1) {
        const auto i = static_cast<std::size_t>(std::countr_zero(candidates));
        const Marker& marker = markerTable[i];
        if (!endsWithTail(buffer, marker.text)) continue;
        const std::size_t at = length_ - marker.text.size() + 1;
        if (!operatorCall_.empty() && beginsWithTalkHead(buffer.substr(0, at - 1), operatorCall_)) {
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

bool LineAssembler::kindIsGatedOff() const {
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

void LineAssembler::feedPastLimit(std::uint8_t b) {
    if (kind_ == RecordKind::None && !talk_) talk_ = lineIsTalk();
    // A line without a marker, or a frame, goes with the byte that passed
    // the limit.
    if ((kind_ == RecordKind::None && !talk_) || isNodeFrame(kind_)) {
        reset();
        return;
    }
    ++pastLimit_;
    lastBytes_ = (lastBytes_ << 8) | b;
    if (talk_) {
        if (byteRoles[b] & ByteRole::endsLine) showTalkLine();
        return;
    }
    if (byteRoles[b] & ByteRole::inEndRule) testEndRule(b);
}

void LineAssembler::endUnmarkedLine() {
    if (talk_ || lineIsTalk()) {
        showTalkLine();
    } else {
        reset();
    }
}

bool LineAssembler::lineIsTalk() const { return beginsWithTalkHead(lineBuffer(), operatorCall_); }

void LineAssembler::showTalkLine() {
    talkText_.assign(lineBuffer());
    reset();
    stripControls(talkText_);
    stripEscapes(talkText_);
    if (talkText_.size() > talkWidth) talkText_.resize(talkWidth);
    sink_.showTalk(talkText_);
}

bool LineAssembler::endsWith(std::string_view tail) const {
    return pastLimit_ == 0 ? endsWithTail(lineBuffer(), tail) : endsPastLimitWith(tail);
}

bool LineAssembler::endsPastLimitWith(std::string_view tail) const {
    assert(tail.size() <= sizeof lastBytes_);
    // From the newest byte back: those past the limit, then the buffer's.
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c =
            i < pastLimit_ ? static_cast<char>(lastBytes_ >> (8 * i)) : buffer_[length_ - 1 - (i - pastLimit_)];
        if (c != tail[tail.size() - 1 - i]) return false;
    }
    return true;
}

void LineAssembler::cutRecord(std::size_t from, std::size_t to) {
    currentRecord_.assign(buffer_.data() + from - 1, to - from + 1);
}

void LineAssembler::testEndRule(std::uint8_t b) {
    if (isNodeFrame(kind_)) {
        if (b != '~' && b != cr) return;
        cutRecord(1, length_);
        completeRecord();
        return;
    }
    if (b == ',') {
        // Counted as far as the rule looks, so a line of many commas past
        // the limit cannot wrap the count.
        if (kind_ == RecordKind::WwvBellLine && commaCount_ < 3) ++commaCount_;
        return;
    }
    if (b != cr && b != lf) return;
    // A line end: the record is complete or dropped; a line that is talk
    // is never a record.
    if (lineIsTalk()) {
        showTalkLine();
        return;
    }
    // Positions count every byte received into the line; what lies past
    // the limit is not kept.
    const std::size_t last = length_ + pastLimit_;
    struct Span {
        std::size_t from;
        std::size_t to;
    };
    std::optional<Span> cut;
    if (b == cr) {
        switch (kind_) {
        case RecordKind::DxLine:
            if (endsWith(dxLineEnd)) cut = Span{markerPos_, last - 3};
            break;
        case RecordKind::WwvBellLine:
            if (commaCount_ >= 3) cut = Span{markerPos_ + 1, last - 1};
            break;
        case RecordKind::AllLine:
        case RecordKind::LocalLine:
        case RecordKind::WwvLine:
            if (endsWith(bellLineEnd)) cut = Span{markerPos_, last - 2};
            break;
        case RecordKind::WcyLine: cut = Span{markerPos_, last - 1}; break;
        default: break;
        }
    }
    if (!cut) {
        reset();
        return;
    }
    cutRecord(cut->from, std::min(cut->to, length_));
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
    case RecordKind::DxFrame: parseSpotFrame(currentRecord_, frame_.logRecord, frame_.frequency); break;
    case RecordKind::WwvFrame: parseWwvFrame(currentRecord_, frame_.logRecord); break;
    case RecordKind::AnnFrame: parseAnnouncementFrame(currentRecord_); break;
    default: break;
    }
    if (kind_ != RecordKind::AnnFrame || !currentRecord_.empty()) sink_.dispatchRecord(kind_, currentRecord_, frame_);
    reset();
}

}  // namespace molven::decode
