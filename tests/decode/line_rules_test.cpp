// The line assembler's rules for where a record ends, as the node stream
// meets them: a user-format record never runs past its line's end, a long
// line keeps its first 140 characters and still completes, an
// announcement's text is kept whole, and WCY reports are shown.
#include "decode/line_assembler.h"
#include "support/decode_rig.h"

#include <gtest/gtest.h>

namespace molven::decode {
namespace {

using logs::LogFile;
using testing::columns;
using testing::DecodeRig;
using Lines = std::vector<std::string>;

// A spot line for `call` in the node's user format, with its ending.
// The time follows the comment (in column 71 for a comment of up to 31).
std::string spotFor(std::string_view call, std::string_view comment = "test") {
    return columns({{1, "DX de K2INJ:"}, {18, "14025.0"}, {27, call}, {40, comment}}, 70) + "2323Z\a\a\r\n";
}
std::string spotShownFor(std::string_view call) {
    return columns({{1, "DX de K2INJ:"}, {18, "14025.0"}, {27, call}, {40, "test"}, {71, "2323Z"}});
}

const std::string wcyLine = "WCY de DK0WCY-1 <08> : K=2 expK=3 A=10 R=50 SFI=150 SA=qui GMF=qui Au=no";
const std::string wcyShown = columns({{1, wcyLine}});

struct StreamCase {
    const char* name;
    std::string stream;
    Lines shown;
};

void expectShown(const StreamCase& c, const config::Settings& settings = testing::everythingOn()) {
    SCOPED_TRACE(c.name);
    DecodeRig rig(settings);
    ASSERT_FALSE(rig.prepare());
    rig.feed(c.stream);
    EXPECT_EQ(rig.shownLines(), c.shown);
    EXPECT_EQ(rig.assembler.recordKind(), RecordKind::None);
}

// A CR or LF that does not complete a user-format record drops it, and the
// next line is looked at afresh: nothing piles up behind a line that did
// not end as its kind ends.
TEST(LineRules, AUserFormatRecordNeverSpansALineEnd) {
    const StreamCase cases[] = {
        {"talk naming the DX de lines loses no spot after it",
         "N0CALL de K2INJ: look at the DX de lines\r\n" + spotFor("K1ABC"),
         {spotShownFor("K1ABC")}},
        {"a spot line with one bell is dropped at its CR, the next spot is whole",
         columns({{1, "DX de K2INJ:"}, {18, "14025.0"}, {27, "K3AAA"}, {71, "2323Z"}}, 75) + "\a\r\n" +
             spotFor("K4BBB"),
         {spotShownFor("K4BBB")}},
        {"a spot line ended by LF alone",
         "DX de K2INJ:     14025.0  K3AAA   2323Z\n" + spotFor("K4BBB"),
         {spotShownFor("K4BBB")}},
        {"an LF before the CR drops the spot",
         "DX de K2INJ:     14025.0  K3AAA   2323Z\a\a\n\r" + spotFor("K4BBB"),
         {spotShownFor("K4BBB")}},
        {"a bell WWV line whose CR comes before its third comma",
         "\aWWV de VE7CC <18>:   SFI=70, A=5\r\n, K= 2, quiet\r\n" + spotFor("K4BBB"),
         {spotShownFor("K4BBB")}},
        {"a WWV line without its bell before the CR",
         "WWV de VE7CC <18>:   SFI=70, A=5, K= 2, quiet\r\n" + spotFor("K4BBB"),
         {spotShownFor("K4BBB")}},
        {"an announcement without its bell before the CR is not glued to the spot after it",
         "To ALL de K1ABC <2323Z> : no bell here\r\n" + spotFor("K4BBB"),
         {spotShownFor("K4BBB")}},
        {"a local announcement ended by LF",
         "To LOCAL de K1ABC: meeting\n" + spotFor("K4BBB"),
         {spotShownFor("K4BBB")}},
        {"a WCY report ended by LF alone is dropped", wcyLine + "\n" + spotFor("K4BBB"), {spotShownFor("K4BBB")}},
        {"the CR that ends a rule still completes it",
         spotFor("K1ABC") + spotFor("K4BBB"),
         {spotShownFor("K1ABC"), spotShownFor("K4BBB")}},
        {"a frame keeps its own end rule across an LF",
         "PC11^14025.0^K1ABC^21-Dec-2026^2323Z^test^K2INJ^GB7TST^H28^\n~\r\n",
         {spotShownFor("K1ABC")}},
    };
    for (const auto& c : cases) expectShown(c);
}

// An announcement keeps "DX de" in its own text; only a spot line glued to
// a record on the same line is cut off it.
TEST(LineRules, AnAnnouncementKeepsDxDeInItsText) {
    const StreamCase cases[] = {
        {"announcement naming the DX de lines",
         "To ALL de N0CALL: pse check DX de lines\a\r\n",
         {columns({{1, "To ALL de N0CALL: pse check DX de lines"}})}},
        {"with the node's time stamp",
         "To ALL de N0CALL <2323Z> : pse check DX de lines\a\r\n",
         {columns({{1, "To ALL de N0CALL : pse check DX de lines"}})}},
        {"a frame's announcement",
         "PC12^N0CALL^*^pse check DX de lines^ ^GB7TST^0^H29^~\r\n",
         {columns({{1, "To ALL de N0CALL : pse check DX de lines"}})}},
        {"a spot line glued to an announcement is cut off",
         "To ALL de K1ABC : hi " + spotFor("K4BBB"),
         {columns({{1, "To ALL de K1ABC : hi"}})}},
    };
    for (const auto& c : cases) expectShown(c);
}

// Only a real time stamp, "<" four digits "Z>", and the blank after it
// leave an announcement; any other text in angle brackets stays.
TEST(LineRules, AnnouncementTextInAngleBracketsStays) {
    const StreamCase cases[] = {
        {"a call in angle brackets",
         "To ALL de K1ABC: QSL via <EA5XX> direct only please\a\r\n",
         {columns({{1, "To ALL de K1ABC: QSL via <EA5XX> direct only please"}})}},
        {"the stamp goes, a call after it stays",
         "To ALL de K1ABC <2323Z> : QSL via <EA5XX> direct\a\r\n",
         {columns({{1, "To ALL de K1ABC : QSL via <EA5XX> direct"}})}},
        {"a local announcement with a stamp",
         "To LOCAL de K1ABC <0001Z> : meeting at 8\a\r\n",
         {columns({{1, "To LOCAL de K1ABC : meeting at 8"}})}},
        {"a short text in brackets", "To ALL de K1ABC: <3\a\r\n", {columns({{1, "To ALL de K1ABC: <3"}})}},
    };
    for (const auto& c : cases) expectShown(c);
}

// A line longer than 140 characters keeps its first 140 and completes at
// its end rule, which sees the bytes received past the limit.
TEST(LineRules, ALongLineKeepsItsFirst140CharactersAndCompletes) {
    const std::string longText = std::string(150, 'q') + " and more to the end of it" + std::string(30, 'r');
    const std::string annShown = "To ALL de K1ABC : " + longText.substr(0, 62);
    const StreamCase cases[] = {
        {"an announcement of about 215 characters", "To ALL de K1ABC <2323Z> : " + longText + "\a\r\n", {annShown}},
        {"a spot with a long comment",
         spotFor("K1ABC", std::string(150, 'c')),
         {columns({{1, "DX de K2INJ:"}, {18, "14025.0"}, {27, "K1ABC"}, {40, std::string(41, 'c')}})}},
        {"a bell WWV line whose commas come past the limit",
         "\aWWV de VE7CC <18>:   SFI=70" + std::string(120, ' ') + ", A=5, K= 2, quiet\r\n",
         {columns({{1, "WWV de VE7CC <18>:   SFI=70"}})}},
        {"a bell WWV line of 256 commas",
         "\aWWV de VE7CC <18>: " + std::string(256, ',') + "\r\n",
         {"WWV de VE7CC <18>: " + std::string(61, ',')}},
        {"a long announcement with one bell is dropped",
         "To ALL de K1ABC : " + longText + "\r\n" + spotFor("K4BBB"),
         {spotShownFor("K4BBB")}},
        {"a long line with no marker is cleared at the limit as before",
         std::string(150, 'x') + spotFor("K4BBB"),
         {spotShownFor("K4BBB")}},
        {"a frame past the limit is still dropped",
         "PC11^14025.0^K1ABC^21-Dec-2026^2323Z^" + std::string(110, 't') + "^K2INJ^GB7TST^H28^~\r\n" + spotFor("K4BBB"),
         {spotShownFor("K4BBB")}},
    };
    for (const auto& c : cases) expectShown(c);
}

// The end sequence "Z" BEL BEL CR at every place around the limit: before
// it, across it and past it.
TEST(LineRules, TheSpotEndIsSeenWhereverTheLimitFalls) {
    for (std::size_t comment = 80; comment <= 110; ++comment) {
        SCOPED_TRACE("comment of " + std::to_string(comment));
        DecodeRig rig;
        ASSERT_FALSE(rig.prepare());
        rig.feed(spotFor("K1ABC", std::string(comment, 'c')));
        ASSERT_EQ(rig.shownLines().size(), 1u);
        EXPECT_EQ(rig.shownLines()[0].substr(26, 5), "K1ABC");
        EXPECT_TRUE(rig.assembler.lineBuffer().empty());
        // A bell short: dropped at its CR wherever that falls.
        rig.feed(columns({{1, "DX de K2INJ:"}, {18, "14025.0"}, {27, "K3AAA"}, {40, std::string(comment, 'c')}}) +
                 "Z\a\r" + "\n");
        EXPECT_EQ(rig.shownLines().size(), 1u);
        EXPECT_EQ(rig.assembler.recordKind(), RecordKind::None);
    }
}

TEST(LineRules, WcyReportsAreShownLikeWwvAndNeverLogged) {
    const StreamCase cases[] = {
        {"with bells before the CR", wcyLine + "\a\a\r\n", {wcyShown}},
        {"without bells", wcyLine + "\r\n", {wcyShown}},
        {"after a prompt on the same line", "K2INJ de GB7TST 21-Dec 2323Z >" + wcyLine + "\a\a\r\n", {wcyShown}},
        {"an escape in the line goes",
         "WCY de DK0WCY-1 <08> : K=2\x1b[0m expK=3\a\a\r\n",
         {columns({{1, "WCY de DK0WCY-1 <08> : K=2 expK=3"}})}},
    };
    for (const auto& c : cases) {
        expectShown(c);
        DecodeRig rig;
        ASSERT_FALSE(rig.prepare());
        rig.feed(c.stream);
        EXPECT_TRUE(rig.loggedTexts(LogFile::WwvInfo).empty());
        EXPECT_TRUE(rig.loggedTexts(LogFile::DxInfo).empty());
    }
    auto wwvOff = testing::everythingOn();
    wwvOff.wwvOn = false;
    expectShown({"WWV off drops WCY reports", wcyLine + "\a\a\r\n" + spotFor("K4BBB"), {spotShownFor("K4BBB")}},
                wwvOff);
}

// WCY reports have a history of their own: a repeat of one of the last 20
// is dropped, and they never push spots out of the spots' history.
TEST(LineRules, WcyReportsHaveTheirOwnDuplicateHistory) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    rig.settings.soundOn = true;
    rig.toggles.switchPrinterOn();
    const auto wcyAt = [](int hour) {
        return "WCY de DK0WCY-1 <" + std::to_string(10 + hour) + "> : K=2 expK=3 A=10\a\a\r\n";
    };
    rig.feed(spotFor("K1ABC"));
    for (int hour = 0; hour < 25; ++hour) rig.feed(wcyAt(hour));
    EXPECT_EQ(rig.spots.spotLineCount(), 26);
    // The spot is still the newest record of the spots' history.
    EXPECT_EQ(rig.records.recentRecords().slot(1), spotShownFor("K1ABC"));
    rig.feed(spotFor("K1ABC"));
    rig.feed(wcyAt(24));  // among the last 20 WCY reports
    rig.feed(wcyAt(0));   // 25 reports ago: shown again
    EXPECT_EQ(rig.spots.spotLineCount(), 27);
    EXPECT_EQ(rig.shownLines().back(), columns({{1, "WCY de DK0WCY-1 <10> : K=2 expK=3 A=10"}}));
    // Bell and printer as for every accepted record.
    EXPECT_EQ(rig.platform.tones().size(), 27u);
    EXPECT_EQ(rig.platform.printerOutput().size(), 27u * 82);
    EXPECT_TRUE(rig.loggedTexts(LogFile::WwvInfo).empty());
}

// A frame's band is read from its frequency field as a number, whatever
// its form; its log record holds every digit within columns 1 to 11.
TEST(LineRules, AFrameSpotsBandIsReadFromItsFrequencyField) {
    const struct {
        const char* frequency;
        bool shown;
        std::string logField;  // log record columns 1 to 11
    } cases[] = {
        {"14028", true, "  14028    "},
        {"1296753", true, "1296753    "},
        {"14.025E3", true, "   14.025E3"},
        {"14025.0000", true, " 14025.0000"},
        {"14025.000000", true, "14025.00000"},
        {"0000000014025.0", true, "00000000140"},
        {"7005.0", true, "   7005.0  "},
        {"5500", false, ""},
        {"5357", true, "   5357    "},
        {"10368100", true, "10368100   "},
        {"14O25", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        DecodeRig rig;
        ASSERT_FALSE(rig.prepare());
        rig.feed(std::string("PC11^") + c.frequency + "^DL1NODOT^21-Dec-2026^2323Z^test^K2INJ^GB7TST^H30\r\n");
        EXPECT_EQ(rig.spots.spotLineCount(), c.shown ? 1 : 0);
        const Lines logged = rig.loggedTexts(LogFile::DxInfo);
        ASSERT_EQ(logged.size(), c.shown ? 1u : 0u);
        if (!c.shown) continue;
        EXPECT_EQ(logged[0].substr(0, 11), c.logField);
        EXPECT_EQ(logged[0].substr(11, 8), "DL1NODOT");
        EXPECT_EQ(logged[0].size(), 79u);
    }
}

}  // namespace
}  // namespace molven::decode
