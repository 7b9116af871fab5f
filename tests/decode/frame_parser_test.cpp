/*
 * Feeds complete node frames to the spot, WWV and announcement parsers and compares the results
 * character by character. Each parser rewrites the string it is given, so a frame goes in and the
 * display line comes out of the same variable. The spot and WWV parsers also fill a log record,
 * and the spot parser hands back the frequency field as well. Expected lines are mostly built with
 * columns, from pairs of a 1-based column and its text followed by the length of the whole line.
 */
#include "decode/announcement_parser.h"
#include "decode/spot_parser.h"
#include "decode/wwv_parser.h"
#include "support/decode_rig.h"

#include <gtest/gtest.h>

namespace molven::decode {
namespace {

using testing::columns;

// Shared by the spot and WWV tests. The display is what the frame's own string must hold after the
// call, and the log is the text of the separate log record.
struct FrameCase {
    const char* name;
    std::string frame;
    std::string display;
    std::string log;
};

// In the display line the frequency ends in column 24 whatever its length, so 7005.0 starts in 19
// and 14025.0 in 18. When the spotter and frequency together are too long for that, everything
// after them moves right: a 10-character spotter with 14025.00 reaches column 25, and the call,
// comment and time each stand one column later than usual.
TEST(SpotFrame, GivesTheDisplayLineAndTheLogRecordToTheColumn) {
    // In the log the frequency's point stands in column 8 as long as the text then ends by column
    // 11; a longer one is moved left, and past 11 characters it is cut. The spotter in its angle
    // brackets always ends in column 79, so it starts in 80 minus its bracketed length: 73 for 5
    // characters, 69 for 9. A comment starts in column 40, which leaves 29 characters before
    // column 69, and the same cut comment appears in the display line.
    const FrameCase cases[] = {
        {"usual frame", "PC11^14025.0^K1ABC^21-Dec-2026^2323Z^test^K2INJ^GB7TST^H28^~",
         columns({{1, "DX de K2INJ:"}, {18, "14025.0"}, {27, "K1ABC"}, {40, "test"}, {71, "2323Z"}}, 75),
         columns({{3, "14025.0"}, {12, "K1ABC"}, {24, "21-Dec-26"}, {34, "2323Z"}, {40, "test"}, {73, "<K2INJ>"}}, 79)},
        {"text before the marker is not shown",
         "K2INJ de GB7TST>PC11^14025.0^K1ABC^21-Dec-2026^2323Z^test^K2INJ^GB7TST^H28^~",
         columns({{1, "DX de K2INJ:"}, {18, "14025.0"}, {27, "K1ABC"}, {40, "test"}, {71, "2323Z"}}, 75),
         columns({{3, "14025.0"}, {12, "K1ABC"}, {24, "21-Dec-26"}, {34, "2323Z"}, {40, "test"}, {73, "<K2INJ>"}}, 79)},
        {"9-character spotter cuts a 30-character comment to 29, time one column early",
         "PC11^7005.0^JA1XX^21-Dec-2026^0001Z^abcdefghijklmnopqrstuvwxyz0123^DL9XYZ-12^GB7TST^H28^~",
         columns({{1, "DX de DL9XYZ-12:"},
                  {19, "7005.0"},
                  {27, "JA1XX"},
                  {40, "abcdefghijklmnopqrstuvwxyz012"},
                  {70, "0001Z"}},
                 74),
         columns({{4, "7005.0"},
                  {12, "JA1XX"},
                  {24, "21-Dec-26"},
                  {34, "0001Z"},
                  {40, "abcdefghijklmnopqrstuvwxyz012"},
                  {69, "<DL9XYZ-12>"}},
                 79)},
        {"10-character spotter and 8-character frequency leave no blank after the colon",
         "PC11^14025.00^K1ABC^21-Dec-2026^2323Z^test^PY2ABC/QRP^GB7TST^H28^~",
         columns({{1, "DX de PY2ABC/QRP:14025.00"}, {28, "K1ABC"}, {41, "test"}, {72, "2323Z"}}, 76),
         columns({{3, "14025.00"}, {12, "K1ABC"}, {24, "21-Dec-26"}, {34, "2323Z"}, {40, "test"}, {68, "<PY2ABC/QRP>"}},
                 79)},
        {"frequency without a point stands as if its point followed the last digit",
         "PC11^14025^K1ABC^21-Dec-2026^2323Z^test^K2INJ^GB7TST^H28^~",
         columns({{1, "DX de K2INJ:"}, {20, "14025"}, {27, "K1ABC"}, {40, "test"}, {71, "2323Z"}}, 75),
         columns({{3, "14025"}, {12, "K1ABC"}, {24, "21-Dec-26"}, {34, "2323Z"}, {40, "test"}, {73, "<K2INJ>"}}, 79)},
        {"seven digits without a point fill columns 1 to 7",
         "PC11^1296753^K1ABC^21-Dec-2026^2323Z^test^K2INJ^GB7TST^H28^~",
         columns({{1, "DX de K2INJ:"}, {18, "1296753"}, {27, "K1ABC"}, {40, "test"}, {71, "2323Z"}}, 75),
         columns({{1, "1296753"}, {12, "K1ABC"}, {24, "21-Dec-26"}, {34, "2323Z"}, {40, "test"}, {73, "<K2INJ>"}}, 79)},
        {"a frequency that would pass column 11 moves left to end there",
         "PC11^14.025E3^K1ABC^21-Dec-2026^2323Z^test^K2INJ^GB7TST^H28^~",
         columns({{1, "DX de K2INJ:"}, {17, "14.025E3"}, {27, "K1ABC"}, {40, "test"}, {71, "2323Z"}}, 75),
         columns({{4, "14.025E3"}, {12, "K1ABC"}, {24, "21-Dec-26"}, {34, "2323Z"}, {40, "test"}, {73, "<K2INJ>"}},
                 79)},
        {"four places after the point end in column 11",
         "PC11^14025.0000^K1ABC^21-Dec-2026^2323Z^test^K2INJ^GB7TST^H28^~",
         columns({{1, "DX de K2INJ:"}, {15, "14025.0000"}, {27, "K1ABC"}, {40, "test"}, {71, "2323Z"}}, 75),
         columns({{2, "14025.0000"}, {12, "K1ABC"}, {24, "21-Dec-26"}, {34, "2323Z"}, {40, "test"}, {73, "<K2INJ>"}},
                 79)},
        {"a frequency longer than 11 keeps its first 11 in the log",
         "PC11^14025.000000^K1ABC^21-Dec-2026^2323Z^test^K2INJ^GB7TST^H28^~",
         columns({{1, "DX de K2INJ:14025.000000"}, {27, "K1ABC"}, {40, "test"}, {71, "2323Z"}}, 75),
         columns({{1, "14025.00000"}, {12, "K1ABC"}, {24, "21-Dec-26"}, {34, "2323Z"}, {40, "test"}, {73, "<K2INJ>"}},
                 79)},
        {"10-character date gets a blank in front", "PC11^14025.0^K1ABC^5-Dec-2026^2323Z^test^K2INJ^GB7TST^H28^~",
         columns({{1, "DX de K2INJ:"}, {18, "14025.0"}, {27, "K1ABC"}, {40, "test"}, {71, "2323Z"}}, 75),
         columns({{3, "14025.0"}, {12, "K1ABC"}, {24, " 5-Dec-26"}, {34, "2323Z"}, {40, "test"}, {73, "<K2INJ>"}}, 79)},
        {"missing closing caret empties that field and the rest", "PC11^14025.0^K1ABC^21-Dec-2026^2323Z^test~",
         columns({{1, "DX de :"}, {18, "14025.0"}, {27, "K1ABC"}, {71, "2323Z"}}, 75),
         columns({{3, "14025.0"}, {12, "K1ABC"}, {24, "21-Dec-26"}, {34, "2323Z"}, {78, "<>"}}, 79)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The parser overwrites its argument, and the untouched frame is still needed below to
        // find the original frequency.
        std::string record = c.frame;
        base::LogRecord log;
        FrameField frequency;
        parseSpotFrame(record, log, frequency);
        EXPECT_EQ(record, c.display);
        EXPECT_EQ(log.text(), c.log);
        // The frequency field as the frame gave it, for the band check.
        const auto first = c.frame.find('^') + 1;
        // The first caret closes the marker even when other text precedes it, so the frequency
        // runs from there to the second caret. It must come back whole, including the 12-character
        // one that the log cuts to 11.
        EXPECT_EQ(frequency.view(), c.frame.substr(first, c.frame.find('^', first) - first));
    }
}

TEST(WwvFrame, GivesTheDisplayLineAndTheLogRecordToTheColumn) {
    // At 58 characters this is longer than both limits: the display line keeps 50, the log only
    // the 39 that fit between column 32 and the call in column 71.
    const std::string longRemark = "A very long remark that goes on and on and on past the end";
    // The flux and A values are right-aligned in three places, and only the first two digits of
    // the hour are kept. K is not padded, so its length shifts what follows it in the log: the
    // remark starts in column 31 plus that length, and the bracketed call ends in column 76 plus
    // it. An empty K therefore gives a 76-character record, one character gives 77 and two give
    // 78.
    const FrameCase cases[] = {
        {"usual frame", "PC23^21-Dec-2026^18^70^5^2^No Storms -> No Storms^VE7CC^GB7TST^H27^~",
         "WWV de VE7CC <18> :   SFI= 70, A=  5, K=2, No Storms -> No Storms",
         columns({{2, "21-Dec-2026"},
                  {15, "18"},
                  {21, "70"},
                  {26, "5"},
                  {29, "2"},
                  {32, "No Storms -> No Storms"},
                  {71, "<VE7CC>"}},
                 77)},
        {"10-character date, four-digit hour, long remark covered by the call",
         "PC23^5-Dec-2026^1800^170^12^3^" + longRemark + "^K1ABC^GB7TST^H27^~",
         "WWV de K1ABC <18> :   SFI=170, A= 12, K=3, " + longRemark.substr(0, 50),
         columns({{2, " 5-Dec-2026"},
                  {15, "18"},
                  {20, "170"},
                  {25, "12"},
                  {29, "3"},
                  {32, longRemark.substr(0, 39)},
                  {71, "<K1ABC>"}},
                 77)},
        {"two-character K gives the columns of the line form", "PC23^21-Dec-2026^18^70^5^12^quiet^VE7CC^GB7TST^H27^~",
         "WWV de VE7CC <18> :   SFI= 70, A=  5, K=12, quiet",
         columns({{2, "21-Dec-2026"}, {15, "18"}, {21, "70"}, {26, "5"}, {29, "12"}, {33, "quiet"}, {72, "<VE7CC>"}},
                 78)},
        {"one-digit hour gets a 0 in front", "PC23^21-Dec-2026^6^70^5^2^quiet^G0TST^GB7TST^H27^~",
         "WWV de G0TST <06> :   SFI= 70, A=  5, K=2, quiet",
         columns({{2, "21-Dec-2026"}, {15, "06"}, {21, "70"}, {26, "5"}, {29, "2"}, {32, "quiet"}, {71, "<G0TST>"}},
                 77)},
        {"missing closing caret empties that field and the rest", "PC23^21-Dec-2026^18^70~",
         "WWV de  <18> :   SFI=   , A=   , K=, ", columns({{2, "21-Dec-2026"}, {15, "18"}, {75, "<>"}}, 76)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string record = c.frame;
        base::LogRecord log;
        parseWwvFrame(record, log);
        EXPECT_EQ(record, c.display);
        EXPECT_EQ(log.text(), c.log);
    }
}

TEST(AnnouncementFrame, IsShownOnlyWhenFieldFiveIsOneBlank) {
    // Fields are counted with the marker as the first, so the fifth is the one after the message
    // text. Unless it is exactly one blank with its closing caret present, the record is left
    // empty. There is no log column because this parser takes only the record.
    const struct {
        const char* name;
        std::string frame;
        std::string display;
    } cases[] = {
        {"one blank", "PC12^K1ABC^*^hello all^ ^GB7TST^0^H29^~", "To ALL de K1ABC : hello all"},
        {"empty field 5", "PC12^K1ABC^*^hello all^^GB7TST^0^H29^~", ""},
        {"another character", "PC12^K1ABC^*^hello all^*^GB7TST^0^H29^~", ""},
        {"two blanks", "PC12^K1ABC^*^hello all^  ^GB7TST^0^H29^~", ""},
        {"fewer than five carets", "PC12^K1ABC^*^hello all~", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string record = c.frame;
        parseAnnouncementFrame(record);
        EXPECT_EQ(record, c.display);
    }
}

}  // namespace
}  // namespace molven::decode
