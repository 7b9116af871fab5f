// The LineAssembler: the node's byte stream, one byte at a time, into
// records, and the dispatch of each complete record.
//
// `lineBuffer` holds the bytes since the last line end or reset, never more
// than 140. With RecordKind none, every byte is checked for the nine
// markers in table order; once a marker is seen, the buffer grows until
// that kind's end rule is met or the kind is gated off by Settings.wwvOn
// (WWV and WCY) / Settings.annOn. The record is then cut out, cleaned, or parsed into its
// display line, and handed to the record sink, which drops duplicates and
// spots outside the enabled bands and shows and logs the rest. The band
// check is band_table.h's.
//
// The end rules:
// - "DX de " lines end in "Z" BEL BEL CR; "To ALL de ", "To LOCAL de " and
//   "WWV de " lines in BEL CR; a bell "WWV de" line at the first CR after
//   its third comma; "WCY de " lines at their CR, bells before it or not.
//   These user-format records never span a line end: a CR or LF that does
//   not complete the record drops it, and the next line is looked at
//   afresh.
// - Node frames ("PC11^", "PC23^", "PC12^") are complete at a "~" and also
//   at a CR: nodes of today end the frames they originate with the hop
//   count and CR LF, and only relayed frames keep the old "^~" ending.
//   Without the CR ending such a frame would never be shown and its bytes
//   would be glued to the next frame's. An LF does not end a frame.
//
// The 140-byte limit: a user-format record keeps the first 140 bytes of its
// line and goes on to its end rule, which looks at the last bytes received
// (and the bell WWV line's commas) past the limit too. A line without a
// marker (unless it is talk), and a node frame, whose later fields would be
// lost, are thrown away at the limit with the byte that passed it.
//
// Talk addressed to the operator (talk_line.h) is recognised as a whole
// line: when a marker is seen after a complete talk head, or at the line's
// end. Such a line is never a record: it goes to the sink's showTalk at its
// CR or LF, also past the limit.
//
// The per-byte path is inline and cheap: a byte that can neither end a
// marker nor take part in an end rule costs a table look-up; only the few
// that can (see `ByteRole`) reach the marker search or the end rule.
#pragma once

#include "base/byte_block.h"
#include "base/log_record.h"
#include "base/record_layout.h"
#include "base/records.h"
#include "config/configuration.h"
#include "decode/band_table.h"
#include "decode/record_sink.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace molven::decode {

using base::RecordKind;

inline constexpr std::size_t lineLimit = 140;

struct Marker {
    RecordKind kind;
    std::string_view text;
};
// In the order they are searched; the first found in this order wins.
inline constexpr std::array<Marker, 9> markerTable = {{
    {RecordKind::DxLine, "DX de "},
    {RecordKind::DxFrame, "PC11^"},
    {RecordKind::WwvBellLine, "\aWWV de"},
    {RecordKind::WwvFrame, "PC23^"},
    {RecordKind::AllLine, "To ALL de "},
    {RecordKind::AnnFrame, "PC12^"},
    {RecordKind::LocalLine, "To LOCAL de "},
    {RecordKind::WwvLine, "WWV de "},
    {RecordKind::WcyLine, "WCY de "},
}};

// What a byte can do on the per-byte path, whatever the kind: end a line
// (LF, CR), end a marker (the last character of one), or take part in an
// end rule (CR and LF, "~", and "," that the bell WWV line counts). A byte
// with none of these roles changes nothing but the buffer.
struct ByteRole {
    static constexpr std::uint8_t endsLine = 1;
    static constexpr std::uint8_t endsMarker = 2;
    static constexpr std::uint8_t inEndRule = 4;
};
inline constexpr std::array<std::uint8_t, 256> byteRoles = [] {
    std::array<std::uint8_t, 256> roles{};
    for (const Marker& marker : markerTable) {
        roles[static_cast<unsigned char>(marker.text.back())] |= ByteRole::endsMarker;
    }
    roles['\n'] |= ByteRole::endsLine | ByteRole::inEndRule;
    roles['\r'] |= ByteRole::endsLine | ByteRole::inEndRule;
    roles['~'] |= ByteRole::inEndRule;
    roles[','] |= ByteRole::inEndRule;
    return roles;
}();
// A line end never ends a marker, so the two tests of an unmarked buffer
// never meet on one byte.
static_assert((byteRoles['\r'] & ByteRole::endsMarker) == 0 && (byteRoles['\n'] & ByteRole::endsMarker) == 0);

// The last two bytes of the markers, as a set of byte pairs: bit `before`
// of markerPairs[last] (four words of 64 bits). A buffer can end with a
// marker only when its last two bytes are such a pair, so most bytes that
// end some marker ("e", a blank, "^") are let go without a compare.
inline constexpr std::array<std::array<std::uint64_t, 4>, 256> markerPairs = [] {
    std::array<std::array<std::uint64_t, 4>, 256> pairs{};
    for (const Marker& marker : markerTable) {
        const auto last = static_cast<unsigned char>(marker.text.back());
        const auto before = static_cast<unsigned char>(marker.text[marker.text.size() - 2]);
        pairs[last][before / 64] |= std::uint64_t{1} << (before % 64);
    }
    return pairs;
}();
inline constexpr std::size_t shortestMarker = [] {
    std::size_t shortest = lineLimit;
    for (const Marker& marker : markerTable) shortest = std::min(shortest, marker.text.size());
    return shortest;
}();

constexpr bool endsMarkerPair(std::uint8_t before, std::uint8_t last) {
    return (markerPairs[last][before / 64] >> (before % 64)) & 1u;
}

class LineAssembler {
public:
    LineAssembler(const config::Settings& settings, RecordSink& sink);

    // Takes one received byte; a record it completes is handed to the sink
    // before this returns.
    void feedByte(std::uint8_t b) {
        const std::size_t n = length_;
        if (n == lineLimit) {
            feedPastLimit(b);
            return;
        }
        buffer_[n] = static_cast<char>(b);
        length_ = n + 1;
        if (kind_ != RecordKind::None) {
            if (byteRoles[b] & ByteRole::inEndRule) testEndRule(b);
            return;
        }
        // Without a kind: a marker can end here only after the right byte
        // before it, which most bytes that end some marker lack.
        const auto before = static_cast<std::uint8_t>(n > 0 ? buffer_[n - 1] : 0);
        if (endsMarkerPair(before, b)) {
            if (n + 1 >= shortestMarker) lookForMarker(b);
        } else if (byteRoles[b] & ByteRole::endsLine) {
            // Only with an operator's call can the line be talk.
            if (operatorCall_.empty()) {
                length_ = 0;
            } else {
                endUnmarkedLine();
            }
        }
    }

    // Takes received bytes in order, exactly as feedByte one after the
    // other would: the bytes that change nothing but the buffer are copied
    // as they come, the others go through feedByte.
    void feedBytes(std::span<const std::uint8_t> bytes);

    // Empty buffer, RecordKind none, no talk (start-up).
    void reset() {
        length_ = 0;
        kind_ = RecordKind::None;
        talk_ = false;
        pastLimit_ = 0;
    }

    // The operator's call sign (upper case; empty for none): talk lines
    // addressed to it are shown.
    void setOperatorCall(std::string call) { operatorCall_ = std::move(call); }

    RecordKind recordKind() const { return kind_; }
    // The line in the buffer is talk to the operator (RecordKind none).
    bool talkLine() const { return talk_; }
    // Where the marker begins, counted from 1.
    std::size_t markerPos() const { return markerPos_; }
    std::string_view lineBuffer() const { return {buffer_.data(), length_}; }
    const std::string& currentRecord() const { return currentRecord_; }

private:
    // Copies the bytes from `at` (before `last`) to `out` up to the first
    // that feedByte would do more with than append; returns where it
    // stopped. Without a kind: a line end or the end of a marker's last
    // two bytes; with one, a byte that can end, drop or count toward it.
    const std::uint8_t* copyUnmarkedRun(const std::uint8_t* at, const std::uint8_t* last, char* out);
    // `drain` is where the bytes that feedBytes was given begin: a block
    // may be read from there on, up to `last`.
    const std::uint8_t* copyRecordRun(const std::uint8_t* at, const std::uint8_t* last, const std::uint8_t* drain,
                                      char* out);
    // For a byte `last` that ends some marker, just appended.
    void lookForMarker(std::uint8_t last);
    bool kindIsGatedOff() const;
    // A byte received when the buffer holds 140.
    void feedPastLimit(std::uint8_t b);
    // A CR or LF ends a line without a kind: talk is shown, anything else
    // thrown away.
    void endUnmarkedLine();
    // Tests the kind's end rule for the byte just received, one with the
    // role inEndRule (no other byte can meet a rule or count toward one);
    // on completion cuts the record, cleans or parses it and hands it to
    // the sink.
    void testEndRule(std::uint8_t b);
    // Whether the bytes received into the line, those past the limit
    // included, end with `tail` (at most 4 bytes).
    bool endsWith(std::string_view tail) const;
    bool endsPastLimitWith(std::string_view tail) const;
    bool lineIsTalk() const;
    void showTalkLine();
    void cutRecord(std::size_t from, std::size_t to);
    void completeRecord();

    const config::Settings& settings_;
    RecordSink& sink_;

    std::array<char, lineLimit> buffer_{};
    std::size_t length_ = 0;
    RecordKind kind_ = RecordKind::None;
    std::size_t markerPos_ = 0;
    std::uint8_t commaCount_ = 0;
    // The line is talk to the operator; set only with RecordKind none.
    bool talk_ = false;
    // Bytes received into this line past the limit, not kept; the newest
    // four of them in `lastBytes_`, the newest in its low byte.
    std::size_t pastLimit_ = 0;
    std::uint32_t lastBytes_ = 0;
    std::string currentRecord_;
    std::string talkText_;
    // What the spot and WWV frame parsers make of a frame besides its line.
    FrameRecord frame_;
    std::string operatorCall_;
};

}  // namespace molven::decode
