// The line assembler against its reference (its rules written plainly)
// over many random streams: the same state after every byte, the same
// records and talk handed to the record path, and, through two whole
// record paths, the same spot list, screen, log files and printer output.
//
// The streams are built from pieces that reach every kind and end rule
// (markers, end sequences, escapes, whole lines and frames as nodes send
// them, talk to the operator, often repeated for the duplicate filter)
// mixed with random bytes and runs long enough to pass the 140-byte limit.
#include "decode/announcement_parser.h"
#include "decode/line_assembler.h"
#include "decode/reference_line_assembler.h"
#include "decode/spot_parser.h"
#include "decode/wwv_parser.h"
#include "support/decode_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <vector>

namespace molven::decode {
namespace {

using base::RecordKind;
using testing::DecodeRig;
using testing::ReferenceLineAssembler;

// One record as the assembler hands it to the record path; a line of talk
// as a record of kind none.
struct Handed {
    RecordKind kind;
    std::string record;
    std::array<std::uint8_t, base::LogRecord::size> frameLogRecord;
    std::string frameFrequency;
    bool operator==(const Handed&) const = default;
};

class RecordingSink final : public RecordSink {
public:
    void dispatchRecord(RecordKind kind, std::string& currentRecord, const FrameRecord& frame) override {
        handed.push_back({kind, currentRecord, frame.logRecord.toBytes(), std::string(frame.frequency.view())});
    }
    void showTalk(std::string_view line) override { handed.push_back({RecordKind::None, std::string(line), {}, {}}); }
    std::vector<Handed> handed;
};

// The bytes with every one outside printable ASCII as \xHH, for messages.
std::string hex(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02X", c);
        out += code;
    }
    return out;
}

class StreamMaker {
public:
    explicit StreamMaker(unsigned seed) : random_(seed) {}

    std::string make(std::size_t bytes) {
        std::string stream;
        while (stream.size() < bytes) {
            std::string piece = nextPiece();
            if (!last_.empty() && pick(6) == 0) piece = last_;  // a repeat
            last_ = piece;
            stream += piece;
        }
        return stream;
    }

private:
    unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

    std::string text(std::size_t most) {
        static constexpr std::string_view alphabet = "AKW019 .:-<>^~,=ZzDXde\a";
        std::string t;
        for (std::size_t n = pick(static_cast<unsigned>(most) + 1); n > 0; --n) t += alphabet[pick(alphabet.size())];
        return t;
    }
    std::string call() { return std::string(1, "KWNG"[pick(4)]) + std::to_string(pick(10)) + "AB"[pick(2)]; }
    std::string frequency() {
        return std::to_string(1800 + pick(3) * 12225 + pick(5)) + "." + std::to_string(pick(10));
    }
    std::string hour() { return std::to_string(pick(25)) + (pick(2) ? "00Z" : ""); }

    std::string spotLine() {
        std::string line = "DX de " + call() + ":";
        line += std::string(pick(12), ' ') + frequency() + "  " + call() + std::string(pick(10), ' ') + text(30);
        line += std::string(pick(3), ' ') + std::to_string(pick(2400)) + "Z";
        return line + (pick(8) ? "\a\a\r\n" : "\a\r\n");
    }
    std::string frame(std::string_view marker, int fields) {
        std::string f(marker);
        for (int i = 0; i < fields; ++i) {
            switch (pick(5)) {
            case 0: f += frequency(); break;
            case 1: f += call(); break;
            case 2: f += pick(2) ? "21-Dec-2026" : "1-Jan-2027"; break;
            case 3: f += pick(2) ? " " : hour(); break;
            default: f += text(20); break;
            }
            f += '^';
        }
        return f + (pick(2) ? "H28^~\r\n" : "H30\r\n");
    }
    std::string wwvLine() {
        std::string line = (pick(2) ? "\aWWV de " : "WWV de ") + call() + " <" + hour() + ">:   SFI=" + text(3);
        line += ", A=" + text(3) + ", K=" + text(2) + ", " + text(20);
        return line + (pick(2) ? "\a\r\n" : "\r\n");
    }
    std::string announcement() {
        const std::string stamp = pick(2) ? " <2323Z> : " : pick(2) ? " <" + text(5) + "> : " : ": ";
        return (pick(2) ? "To ALL de " : "To LOCAL de ") + call() + stamp + text(pick(4) ? 60 : 220) +
               (pick(6) ? "\a\r\n" : "\r\n");
    }
    std::string wcyLine() {
        return "WCY de DK0WCY-" + std::to_string(pick(3)) + " <" + std::to_string(pick(24)) + "> : K=" + text(2) +
               " expK=3 A=" + text(3) +
               (pick(2)   ? "\a\a\r\n"
                : pick(2) ? "\r\n"
                          : "\n");
    }
    // Talk to the operator (N0CALL) or to another call, in the forms nodes
    // use, now and then holding a marker or a whole line of another kind.
    std::string talk() {
        static constexpr std::string_view stamps[] = {"", " <1234Z>", " 1234Z", " <12Z>", " 21-Dec-2026 2323Z"};
        std::string line = std::string(pick(4) == 0 ? "\a\a" : "") + (pick(3) == 0 ? "To " : "");
        line += pick(5) ? (pick(2) ? "N0CALL" : "n0call") : call();
        line += " de " + (pick(8) ? call() : text(14)) + std::string(stamps[pick(std::size(stamps))]);
        line += pick(4) ? ": " : pick(2) ? " : " : " >";
        switch (pick(6)) {
        case 0: line += spotLine(); return line;
        case 1: line += frame("PC23^", 9); return line;
        case 2: line += announcement(); return line;
        case 3: line += text(200); break;
        default: line += text(40); break;
        }
        return line + (pick(3) ? "\r\n" : pick(2) ? "\a\n" : "\r");
    }

    std::string nextPiece() {
        static constexpr std::string_view pieces[] = {
            "DX de ",  "PC11^",   "\aWWV de",   "PC23^",    "To ALL de ", "PC12^", "To LOCAL de ",
            "WWV de ", "WCY de ", "Z\a\a\r",    "\a\r",     "~",          "\r",    "\n",
            "\r\n",    ",",       "^",          "\x1b[0m",  "\x1bG0",     "DX de", "PC1",
            " de ",    "\a",      "N0CALL de ", "<2323Z> ", ": "};
        switch (pick(17)) {
        case 0:
        case 1: return spotLine();
        case 2: return frame("PC11^", 8);
        case 3: return frame("PC23^", 9);
        case 4: return frame("PC12^", 6);
        case 5: return wwvLine();
        case 6: return announcement();
        case 7: return std::string(1, static_cast<char>(pick(256)));
        case 8: return text(150);
        case 9: return wcyLine();
        case 10:
        case 11: return talk();
        default: return std::string(pieces[pick(std::size(pieces))]);
        }
    }

    std::mt19937 random_;
    std::string last_;
};

config::Settings settingsFor(unsigned seed) {
    auto settings = testing::everythingOn();
    settings.wwvOn = seed % 4 != 1;
    settings.annOn = seed % 4 != 2;
    if (seed % 3 == 0) settings.bandEnabled[5] = false;
    return settings;
}

// Most streams are read for an operator's call, some for none.
std::string operatorCallFor(unsigned seed) { return seed % 5 == 0 ? "" : "N0CALL"; }

template <typename Assembler>
void setCall(Assembler& assembler, unsigned seed) {
    assembler.setOperatorCall(operatorCallFor(seed));
}

TEST(LineAssemblerAgainstReference, SameStateAfterEveryByteAndSameRecords) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("stream " + std::to_string(seed));
        const config::Settings settings = settingsFor(seed);
        RecordingSink fastSink;
        RecordingSink referenceSink;
        LineAssembler fast(settings, fastSink);
        ReferenceLineAssembler reference(settings, referenceSink);
        setCall(fast, seed);
        setCall(reference, seed);
        const std::string stream = StreamMaker(seed).make(6000);
        for (std::size_t i = 0; i < stream.size(); ++i) {
            const auto b = static_cast<std::uint8_t>(stream[i]);
            fast.feedByte(b);
            reference.feedByte(b);
            ASSERT_EQ(fast.recordKind(), reference.recordKind()) << "at byte " << i;
            ASSERT_EQ(fast.talkLine(), reference.talkLine()) << "at byte " << i;
            ASSERT_EQ(hex(fast.lineBuffer()), hex(reference.lineBuffer())) << "at byte " << i;
            if (fast.recordKind() != RecordKind::None) {
                ASSERT_EQ(fast.markerPos(), reference.markerPos()) << "at byte " << i;
            }
            ASSERT_EQ(fastSink.handed.size(), referenceSink.handed.size()) << "at byte " << i;
            if (!fastSink.handed.empty()) {
                ASSERT_EQ(hex(fastSink.handed.back().record), hex(referenceSink.handed.back().record));
                ASSERT_EQ(fastSink.handed.back(), referenceSink.handed.back()) << "at byte " << i;
            }
        }
        EXPECT_GT(fastSink.handed.size(), 10u);
    }
}

// feedBytes against the reference fed a byte at a time, in runs of every
// length from one byte to past the 140-byte limit: the same state after
// every run and the same records, with runs that begin and end anywhere
// in a line, on the bytes that act too. Each run is a block of its own,
// so that a read past either end is caught under AddressSanitizer.
TEST(LineAssemblerAgainstReference, FeedBytesInRunsLeavesTheSameStateAsEveryByte) {
    for (unsigned seed = 500; seed < 700; ++seed) {
        SCOPED_TRACE("stream " + std::to_string(seed));
        const config::Settings settings = settingsFor(seed);
        RecordingSink fastSink;
        RecordingSink referenceSink;
        LineAssembler fast(settings, fastSink);
        ReferenceLineAssembler reference(settings, referenceSink);
        setCall(fast, seed);
        setCall(reference, seed);
        const std::string stream = StreamMaker(seed).make(6000);
        std::mt19937 random(seed);
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t run =
                std::min<std::size_t>(random() % (seed % 3 == 0 ? 17 : 300) + 1, stream.size() - at);
            const std::vector<std::uint8_t> drain(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                                  stream.begin() + static_cast<std::ptrdiff_t>(at + run));
            fast.feedBytes(drain);
            for (std::size_t i = at; i < at + run; ++i) reference.feedByte(static_cast<std::uint8_t>(stream[i]));
            at += run;
            ASSERT_EQ(fast.recordKind(), reference.recordKind()) << "after byte " << at;
            ASSERT_EQ(fast.talkLine(), reference.talkLine()) << "after byte " << at;
            ASSERT_EQ(hex(fast.lineBuffer()), hex(reference.lineBuffer())) << "after byte " << at;
            if (fast.recordKind() != RecordKind::None) {
                ASSERT_EQ(fast.markerPos(), reference.markerPos()) << "after byte " << at;
            }
            ASSERT_EQ(fastSink.handed.size(), referenceSink.handed.size()) << "after byte " << at;
        }
        EXPECT_EQ(fastSink.handed, referenceSink.handed);
        EXPECT_GT(fastSink.handed.size(), 10u);
    }
}

// The streams reach what the rules are about: records of every kind, talk,
// lines past the limit that still complete.
TEST(LineAssemblerAgainstReference, TheStreamsReachEveryKindAndTalk) {
    std::set<RecordKind> kinds;
    std::size_t talk = 0;
    std::size_t longRecords = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const config::Settings settings = settingsFor(seed);
        RecordingSink sink;
        ReferenceLineAssembler reference(settings, sink);
        setCall(reference, seed);
        for (unsigned char b : StreamMaker(seed).make(6000)) reference.feedByte(b);
        for (const Handed& h : sink.handed) {
            kinds.insert(h.kind);
            if (h.kind == RecordKind::None) ++talk;
            if (h.record.size() > 100 && !base::isNodeFrame(h.kind)) ++longRecords;
        }
    }
    EXPECT_EQ(kinds.size(), 10u);  // the nine kinds and talk
    EXPECT_GT(talk, 20u);
    EXPECT_GT(longRecords, 5u);
}

// Node frames of every shape, for each of the three frame parsers: fields
// of 0 to 100 characters, points anywhere or nowhere, carets missing, text
// before the marker.
TEST(LineAssemblerAgainstReference, NodeFramesGiveTheReferenceDisplayAndLog) {
    using Parse = std::function<void(std::string&, base::LogRecord&)>;
    const struct {
        const char* marker;
        Parse parse;
        Parse reference;
    } parsers[] = {
        {"PC11^",
         [](std::string& r, base::LogRecord& log) {
             FrameField frequency;
             parseSpotFrame(r, log, frequency);
             r += "|" + std::string(frequency.view());
         },
         [](std::string& r, base::LogRecord& log) {
             std::string frequency;
             testing::referenceParseSpotFrame(r, log, frequency);
             r += "|" + frequency;
         }},
        {"PC23^", parseWwvFrame, testing::referenceParseWwvFrame},
        {"PC12^", [](std::string& r, base::LogRecord&) { parseAnnouncementFrame(r); },
         [](std::string& r, base::LogRecord&) { testing::referenceParseAnnouncementFrame(r); }},
    };
    std::mt19937 random(11);
    const auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    static constexpr std::string_view alphabet = "0123456789.. -KWZabc";
    for (const auto& parser : parsers) {
        SCOPED_TRACE(parser.marker);
        for (int n = 0; n < 20000; ++n) {
            std::string frame = (pick(4) == 0 ? "K2INJ de GB7TST>" : "") + std::string(parser.marker);
            for (unsigned fields = pick(10); fields > 0; --fields) {
                for (unsigned k = pick(4) == 0 ? pick(101) : pick(13); k > 0; --k) {
                    frame += pick(8) == 0 ? ' ' : alphabet[pick(alphabet.size())];
                }
                frame += '^';
            }
            if (pick(2)) frame += "H28^~";
            std::string fast = frame;
            std::string reference = frame;
            base::LogRecord fastLog;
            base::LogRecord referenceLog;
            parser.parse(fast, fastLog);
            parser.reference(reference, referenceLog);
            ASSERT_EQ(fast, reference) << frame;
            ASSERT_EQ(fastLog.toBytes(), referenceLog.toBytes()) << frame;
        }
    }
}

// Everything the record path leaves behind: spot list, screen, logs, printer.
void expectSameOutcome(const DecodeRig& fast, const DecodeRig& reference) {
    EXPECT_EQ(fast.records.acceptedCount(), reference.records.acceptedCount());
    EXPECT_EQ(fast.shownLines(), reference.shownLines());
    EXPECT_TRUE(std::ranges::equal(fast.screen.screenCells(), reference.screen.screenCells()));
    for (const auto file : {logs::LogFile::DxInfo, logs::LogFile::WwvInfo}) {
        EXPECT_EQ(hex(testing::fileBytes(fast.path(file))), hex(testing::fileBytes(reference.path(file))));
    }
    EXPECT_EQ(fast.platform.printerOutput(), reference.platform.printerOutput());
    for (std::size_t n = 1; n <= base::RecentRecords::slotCount; ++n) {
        EXPECT_EQ(fast.records.recentRecords().slot(n), reference.records.recentRecords().slot(n));
    }
}

TEST(LineAssemblerAgainstReference, SameScreenLogsAndPrinterThroughTheRecordPath) {
    for (unsigned seed = 1000; seed < 1060; ++seed) {
        SCOPED_TRACE("stream " + std::to_string(seed));
        const config::Settings settings = settingsFor(seed);
        DecodeRig fast(settings);
        DecodeRig reference(settings);
        ASSERT_FALSE(fast.prepare());
        ASSERT_FALSE(reference.prepare());
        fast.toggles.switchPrinterOn();
        reference.toggles.switchPrinterOn();
        ReferenceLineAssembler referenceAssembler(reference.settings, reference.records);
        setCall(fast.assembler, seed);
        setCall(referenceAssembler, seed);
        const std::string stream = StreamMaker(seed).make(30000);
        fast.feedInDrains(stream, 16 + seed % 64);
        for (unsigned char b : stream) referenceAssembler.feedByte(b);
        reference.records.drawNewLines();
        expectSameOutcome(fast, reference);
        EXPECT_GT(fast.records.acceptedCount(), 20u);
    }
}

}  // namespace
}  // namespace molven::decode
