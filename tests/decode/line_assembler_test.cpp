/*
 * Turns byte streams as a node sends them into display lines and log records, and checks both
 * exactly. The stream tests build a DecodeRig, need prepare() to succeed, then feed bytes: the
 * assembler collects a record from its marker to its end, and what passes the gates, the band
 * check and the duplicate history appears in shownLines(), spotLineCount() and, for spots and WWV,
 * the log texts. Buffer and history live on between feeds, so table tests take a new rig for each
 * case. Three tests compare the frequency readers and the marker search with plain versions
 * written here.
 */
#include "base/decimal_number.h"
#include "decode/line_assembler.h"
#include "support/decode_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace molven::decode {
namespace {

using logs::LogFile;
using testing::columns;
using testing::DecodeRig;
using Lines = std::vector<std::string>;

// A spot line ends in "Z", two bells and CR. Its columns matter: the frequency fills 18 to 24, the
// call starts at 27, the comment at 40 and the time at 71, so one blank more or less makes it
// differ from spotShown.
const std::string spotLine = "DX de K2INJ:     14025.0  K1ABC        test                           2323Z\a\a\r\n";
const std::string spotShown =
    columns({{1, "DX de K2INJ:"}, {18, "14025.0"}, {27, "K1ABC"}, {40, "test"}, {71, "2323Z"}});
// The log record has its own column layout, with the spotter flush right at column 79: "<K2INJ>"
// is 7 characters long and so starts at 73.
const std::string spotLogged =
    columns({{3, "14025.0"}, {12, "K1ABC"}, {24, "21-Dec-26"}, {34, "2323Z"}, {40, "test"}, {73, "<K2INJ>"}}, 79);
// A relayed frame ends in "^~", an originated one at its CR without any "~". Both carry the spot
// of spotLine, so all three must give the same display line and the same log record.
const std::string relayedSpotFrame = "PC11^14025.0^K1ABC^21-Dec-2026^2323Z^test^K2INJ^GB7TST^H28^~\r\n";
const std::string originatedSpotFrame = "PC11^14025.0^K1ABC^21-Dec-2026^2323Z^test^K2INJ^GB7TST^H30\r\n";

const std::string bellWwvLine = "\aWWV de VE7CC <1800Z>:   SFI=70, A=5, K= 2, No Storms -> No Storms\r\n";
// The leading bell goes and "<1800Z>" is shortened to "<18>". The hour is then rounded down to a
// multiple of three, which leaves 18 as it is.
const std::string bellWwvShown = columns({{1, "WWV de VE7CC <18Z>:   SFI=70, A=5, K= 2, No Storms -> No Storms"}});
const std::string bellWwvLogged = columns(
    {{2, "21-Dec-2026"}, {15, "18"}, {21, "70"}, {26, "5"}, {30, "2"}, {33, "No Storms -> No Storms"}, {72, "<VE7CC>"}},
    78);
const std::string wwvLine = "WWV de VE7CC <10>:   SFI=170, A=12, K= 3, quiet\a\r\n";
// Hour 10 is rounded down to 09, and the log record below holds the rounded hour too, not the
// received one.
const std::string wwvShown = columns({{1, "WWV de VE7CC <09>:   SFI=170, A=12, K= 3, quiet"}});
// Numbers are set flush right in the log: 170 starts in column 20 where 70 starts in 21, and 12 in
// 25 where 5 stands in 26.
const std::string wwvLogged =
    columns({{2, "21-Dec-2026"}, {15, "09"}, {20, "170"}, {25, "12"}, {30, "3"}, {33, "quiet"}, {72, "<VE7CC>"}}, 78);
const std::string wwvFrame = "PC23^21-Dec-2026^18^70^5^2^No Storms -> No Storms^VE7CC^GB7TST^H27^~\r\n";
// A frame's display line is composed from its fields and differs from a node's own line: a blank
// before the colon, padded SFI and A values, and "K=2" without the blank of "K= 2".
const std::string wwvFrameShown = columns({{1, "WWV de VE7CC <18> :   SFI= 70, A=  5, K=2, No Storms -> No Storms"}});
// The missing blank after "K=" moves K and all that follows one column left, so this record is 77
// characters long where a WWV line gives 78.
const std::string wwvFrameLogged = columns(
    {{2, "21-Dec-2026"}, {15, "18"}, {21, "70"}, {26, "5"}, {29, "2"}, {32, "No Storms -> No Storms"}, {71, "<VE7CC>"}},
    77);
const std::string allLine = "To ALL de K1ABC <2323Z> : contest this weekend\a\r\n";
const std::string allShown = columns({{1, "To ALL de K1ABC : contest this weekend"}});
const std::string localLine = "To LOCAL de K1ABC <2323Z> : meeting at 8\a\r\n";
const std::string localShown = columns({{1, "To LOCAL de K1ABC : meeting at 8"}});
// The field after the text, the fifth counting PC12 as the first, must be exactly one blank. With
// "*" there the frame is not shown, as a case below checks.
const std::string annFrame = "PC12^K3XYZ^*^QSL via bureau^ ^GB7TST^0^H29^~\r\n";
const std::string annShown = columns({{1, "To ALL de K3XYZ : QSL via bureau"}});

// A spot line for `call` on `frequency`, in the node's user format.
std::string spotFor(std::string_view call, std::string_view frequency = "14025.0") {
    // The frequency is set to end in column 24: 14025.0 has 7 characters and starts at 25 - 7 =
    // 18, 10368100.0 has 10 and starts at 15. More than 12 characters would run into the spotter.
    // The width of 75 makes "Z" the last character; blanks after it would part it from the bells
    // and the line would never complete.
    std::string line = columns({{1, "DX de K2INJ:"},
                                {static_cast<int>(25 - frequency.size()), frequency},
                                {27, call},
                                {40, "test"},
                                {71, "2323Z"}},
                               75);
    return line + "\a\a\r\n";
}

// One input stream with everything it must leave behind. An empty list is a check as well: nothing
// may be shown or logged there.
struct StreamCase {
    const char* name;
    std::string stream;
    Lines shown;
    Lines dxLog;
    Lines wwvLog;
};

// Covers each way a record can start and end, alone and with other text around it, and the records
// that must vanish without a trace.
TEST(LineAssembler, StreamsGiveTheirDisplayLinesAndLogRecords) {
    const StreamCase cases[] = {
        {"user-format spot, with prompt and chat around it",
         "K2INJ de GB7TST 21-Dec 2323Z >\r\n" + spotLine + "chat: hello DX de nobody\r\n",
         {spotShown},
         {spotLogged},
         {}},
        {"relayed frame ending in ~", relayedSpotFrame, {spotShown}, {spotLogged}, {}},
        {"originated frame ending in CR", originatedSpotFrame, {spotShown}, {spotLogged}, {}},
        {"the same spot as a line and as a frame is shown once",
         spotLine + relayedSpotFrame,
         {spotShown},
         {spotLogged},
         {}},
        {"text before the frame's marker", "GB7TST>" + relayedSpotFrame, {spotShown}, {spotLogged}, {}},
        {"spot line with one bell is never shown", "DX de K2INJ:     14025.0  K1ABC   test   2323Z\a\r\n", {}, {}, {}},
        {"bell WWV line completes at the CR after the third comma", bellWwvLine, {bellWwvShown}, {}, {bellWwvLogged}},
        {"WWV line without bell", wwvLine, {wwvShown}, {}, {wwvLogged}},
        {"WWV frame", wwvFrame, {wwvFrameShown}, {}, {wwvFrameLogged}},
        {"WWV line with a one-digit hour, as nodes write it before 10:00",
         "WWV de G0TST <6>:   SFI=70, A=5, K= 2, quiet\a\r\n",
         {columns({{1, "WWV de G0TST <06>:   SFI=70, A=5, K= 2, quiet"}})},
         {},
         {columns({{2, "21-Dec-2026"}, {15, "06"}, {21, "70"}, {26, "5"}, {30, "2"}, {33, "quiet"}, {72, "<G0TST>"}},
                  78)}},
        {"bell WWV line with a one-digit hour, rounded down",
         "\aWWV de G0TST <7>:   SFI=70, A=5, K= 2, quiet\r\n",
         {columns({{1, "WWV de G0TST <06>:   SFI=70, A=5, K= 2, quiet"}})},
         {},
         {columns({{2, "21-Dec-2026"}, {15, "06"}, {21, "70"}, {26, "5"}, {30, "2"}, {33, "quiet"}, {72, "<G0TST>"}},
                  78)}},
        {"originated WWV frame ending in CR",
         "PC23^21-Dec-2026^18^70^5^2^No Storms -> No Storms^VE7CC^GB7TST^H27\r\n",
         {wwvFrameShown},
         {},
         {wwvFrameLogged}},
        {"originated announcement frame ending in CR",
         "PC12^K3XYZ^*^QSL via bureau^ ^GB7TST^0^H29\r\n",
         {annShown},
         {},
         {}},
        {"announcements are shown, never logged",
         allLine + localLine + annFrame,
         {allShown, localShown, annShown},
         {},
         {}},
        {"announcement frame whose field 5 is not one blank",
         "PC12^K3XYZ^*^QSL via bureau^*^GB7TST^0^H29^~\r\n",
         {},
         {},
         {}},
        {"announcement naming a spot keeps its text",
         "To ALL de K1ABC <2323Z> : see DX de K2XX\a\r\n",
         {columns({{1, "To ALL de K1ABC : see DX de K2XX"}})},
         {},
         {}},
        {"announcement frame text cut at column 80",
         "PC12^K3XYZ^*^" + std::string(70, 'q') + "^ ^GB7TST^0^H29^~\r\n",
         {"To ALL de K3XYZ : " + std::string(62, 'q')},
         {},
         {}},
        {"spot on a frequency in no band", spotFor("K1ABC", "5500.0"), {}, {}, {}},
        {"spot whose frequency is not a number", spotFor("K1ABC", "14O25.0"), {}, {}, {}},
        {"an escape between the Z and the bells: never complete",
         "DX de K2INJ:     14025.0  K1ABC        test                           2323Z\x1b[0m\a\a\r\n",
         {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case: many cases carry the same spot, and with a shared history all
        // but the first would be dropped as duplicates.
        DecodeRig rig;
        // prepare() gives a value that tests false on success. The ASSERT leaves the whole test on
        // failure, since nothing fed afterwards would mean anything.
        ASSERT_FALSE(rig.prepare());
        rig.feed(c.stream);
        EXPECT_EQ(rig.shownLines(), c.shown);
        EXPECT_EQ(rig.loggedTexts(LogFile::DxInfo), c.dxLog);
        EXPECT_EQ(rig.loggedTexts(LogFile::WwvInfo), c.wwvLog);
    }
}

// Reads the files as raw bytes, so the record size and padding are pinned down and not only the
// text that the log reader returns.
TEST(LineAssembler, LogFilesHoldByteExactRecords) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    // Three records go in, but the originated frame repeats the spot of spotLine, so the spot log
    // holds one record and not two.
    rig.feed(spotLine + wwvFrame + originatedSpotFrame);
    // Length byte, the text, then blanks up to 80 bytes.
    EXPECT_EQ(testing::fileBytes(rig.path(LogFile::DxInfo)), "\x4f" + spotLogged);
    // 0x4d is 77, the length of this text: 1 + 77 + 2 blanks make 80 bytes. The spot record above
    // has length 0x4f, which is 79, and needs no padding.
    EXPECT_EQ(testing::fileBytes(rig.path(LogFile::WwvInfo)), "\x4d" + wwvFrameLogged + "  ");
    // The same spot from the frame is a duplicate; at another time it is not.
    rig.feed("PC11^14025.0^K1ABC^21-Dec-2026^2324Z^test^K2INJ^GB7TST^H30\r\n");
    // Two records of 80 bytes: the spot of 2323Z once, although it came twice, and the one of
    // 2324Z.
    EXPECT_EQ(testing::fileBytes(rig.path(LogFile::DxInfo)).size(), 160u);
}

TEST(LineAssembler, EscapeBeforeTheEndIsRemovedFromTheRecord) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    // The escape is 4 bytes long and pushes the frequency from column 18 to 22. Only if it is
    // taken out before the columns are read do the fields stand where spotShown has them.
    rig.feed("DX de K2INJ:\x1b[0m     14025.0  K1ABC        test                           2323Z\a\a\r\n");
    EXPECT_EQ(rig.shownLines(), Lines{spotShown});
}

TEST(LineAssembler, OriginatedFramesAreNotGluedToTheNext) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    // The first frame has no "~" and the second has one. An assembler that waited for "~" would
    // run through both and give one garbled record instead of two.
    rig.feed(
        "PC11^14025.0^K1ABC^21-Dec-2026^2323Z^test^K2INJ^GB7TST^H30\r\n"
        "PC11^7005.0^JA1XX^21-Dec-2026^2324Z^cq^DL1AA^DB0XX^H29^~\r\n");
    ASSERT_EQ(rig.shownLines().size(), 2u);
    EXPECT_EQ(rig.shownLines()[0], spotShown);
    EXPECT_EQ(rig.shownLines()[1],
              columns({{1, "DX de DL1AA:"}, {19, "7005.0"}, {27, "JA1XX"}, {40, "cq"}, {71, "2324Z"}}));
}

// The comma count belongs to one record and must not outlive the CR that drops it.
TEST(LineAssembler, BellWwvLineIsDroppedAtACrBeforeTheThirdComma) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    // Fed without its CR, so that the record can be seen while it is still open. One comma has
    // been received so far.
    rig.feed("\aWWV de VE7CC <18>:   SFI=70, A=5");
    EXPECT_EQ(rig.assembler.recordKind(), RecordKind::WwvBellLine);
    rig.feed("\r");
    EXPECT_EQ(rig.assembler.recordKind(), RecordKind::None);
    EXPECT_TRUE(rig.assembler.lineBuffer().empty());
    // The rest of the line brings two more commas and a CR. Had the count of one survived the
    // drop, this would make three and complete a record out of the remains.
    rig.feed("\n, K= 2, quiet\r\n");
    EXPECT_TRUE(rig.shownLines().empty());
    rig.feed(bellWwvLine);
    EXPECT_EQ(rig.shownLines(), Lines{bellWwvShown});
}

// A record of a kind that is switched off must leave nothing open behind it, or the spot that
// follows would be swallowed.
TEST(LineAssembler, GatesDropWwvAndAnnouncementsAtOnce) {
    const struct {
        const char* name;
        bool wwvOn;
        bool annOn;
        Lines shown;
    } cases[] = {
        {"WWV off", false, true, {allShown, localShown, annShown, spotShown}},
        {"announcements off", true, false, {bellWwvShown, wwvShown, wwvFrameShown, spotShown}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = testing::everythingOn();
        settings.wwvOn = c.wwvOn;
        settings.annOn = c.annOn;
        DecodeRig rig(settings);
        ASSERT_FALSE(rig.prepare());
        rig.feed(bellWwvLine + wwvLine + wwvFrame + allLine + localLine + annFrame);
        // Checked before the spot is fed: after six records, shown or dropped, the assembler must
        // be looking for a marker again.
        EXPECT_EQ(rig.assembler.recordKind(), RecordKind::None);
        rig.feed(spotLine);
        EXPECT_EQ(rig.shownLines(), c.shown);
    }
}

TEST(LineAssembler, TheLimitOf140KeepsAMarkedLineAndDropsAFrame) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    // A marked line that passes 140 bytes before its end keeps its first
    // 140 and completes at its end.
    const std::string head = "DX de K2INJ:     14025.0  K1ABC        ";
    // The head is 39 characters, so the buffer is full after 101 of the 130 x's. The "Z", the
    // bells and the CR come past the limit and must still be seen by the end rule.
    rig.feed(head + std::string(130, 'x') + "2323Z\a\a\r\n");
    // The display line is the first 80 characters of what was kept: 39 of the head and 41 x's.
    EXPECT_EQ(rig.shownLines(), Lines{head + std::string(41, 'x')});
    EXPECT_EQ(rig.loggedTexts(LogFile::DxInfo).size(), 1u);
    // A frame whose "~" would be byte 141 is dropped.
    std::string frame = "PC11^14025.0^K1ABC^21-Dec-2026^2323Z^test^K2INJ^GB7TST^H28^";
    // The frame so far is 59 characters and gets 81 more. It must stay shorter than 140 before
    // this line, because the subtraction is unsigned.
    frame += std::string(140 - frame.size(), 'y');
    rig.feed(frame);
    // Exactly 140 bytes still fit; it is the next one that drops the frame.
    EXPECT_EQ(rig.assembler.lineBuffer().size(), 140u);
    rig.feed("~");
    EXPECT_TRUE(rig.assembler.lineBuffer().empty());
    rig.feed("\r\n" + spotLine);
    // The second spot has the same call and frequency as the first but other text, so it is no
    // duplicate.
    EXPECT_EQ(rig.shownLines(), (Lines{head + std::string(41, 'x'), spotShown}));
}

// The unfinished line has one bell where two are needed. It must be gone at its line end, so that
// neither following spot is lost or glued to it.
TEST(LineAssembler, ALineThatNeverEndsIsDroppedAtItsLineEnd) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    rig.feed("DX de K2INJ:     14025.0  K1ABC        test                           2323Z\a\r\n");
    rig.feed(spotFor("K3AAA"));  // nothing piled behind the unfinished line
    rig.feed(spotFor("K4BBB"));
    ASSERT_EQ(rig.shownLines().size(), 2u);
    // Offset 26 is column 27, where the call starts.
    EXPECT_EQ(rig.shownLines()[0].substr(26, 5), "K3AAA");
    EXPECT_EQ(rig.shownLines()[1].substr(26, 5), "K4BBB");
}

// The history counts accepted spots only, and a duplicate that is dropped does not renew the place
// of the spot it repeats.
TEST(LineAssembler, DuplicatesAreDroppedWithinTheLast20Accepted) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    rig.feed(spotFor("K1ABC"));
    for (int i = 0; i < 19; ++i) rig.feed(spotFor("K" + std::to_string(i) + "ZZ"));
    // K1ABC is now the oldest of 20 accepted spots, so it is still known and the count stays at
    // 20.
    rig.feed(spotFor("K1ABC"));
    EXPECT_EQ(rig.spots.spotLineCount(), 20);
    rig.feed(spotFor("K99ZZ"));  // the 21st: K1ABC leaves the history
    rig.feed(spotFor("K1ABC"));
    // K99ZZ was the 21st and the second K1ABC the 22nd. Had the dropped repeat moved K1ABC to the
    // newest place, K99ZZ would have pushed out another spot and the count would be 21.
    EXPECT_EQ(rig.spots.spotLineCount(), 22);
    EXPECT_EQ(rig.loggedTexts(LogFile::DxInfo).size(), 22u);
}

// Whole-MHz bands compare the truncated MHz: 3999.9 gives 3 and is 80 m, 4000.0 gives 4 and is in
// no band. The kHz bands compare the kHz themselves, so 5450.0 is in 60 m and 5450.1 is not.
// 65550000 kHz is 65550 MHz, which would wrap to 14 in 16 bits and pass as 20 m.
TEST(LineAssembler, BandFilter) {
    const struct {
        const char* name;
        std::string frequency;
        // Index into bandEnabled of the one band to switch off; 0 leaves all bands on.
        int clearedFlag;
        bool shown;
    } cases[] = {
        {"20 m with flag 5", "14025.0", 0, true},
        {"20 m with flag 5 cleared", "14025.0", 5, false},
        {"1.8 MHz is 160 m", "1825.0", 0, true},
        {"3.999 MHz is 80 m", "3999.9", 0, true},
        {"10.1 MHz is 30 m", "10106.0", 0, true},
        {"29 MHz is 10 m", "29600.0", 0, true},
        {"5357 is 60 m", "5357.0", 0, true},
        {"60 m with flag 14 cleared", "5357.0", 14, false},
        {"60 m's lowest kHz", "5250.0", 0, true},
        {"60 m's highest kHz", "5450.0", 0, true},
        {"just above 60 m", "5450.1", 0, false},
        {"5.5 MHz is in no band", "5500.0", 0, false},
        {"2200 m", "136.0", 0, true},
        {"just below 2200 m", "134.9", 0, false},
        {"630 m", "475.0", 0, true},
        {"630 m with flag 17 cleared", "475.0", 17, false},
        {"4 m", "70200.0", 0, true},
        {"71.1 MHz is in no band", "71100.0", 0, false},
        {"1.25 m", "223500.0", 0, true},
        {"33 cm", "915000.0", 0, true},
        {"13 cm", "2320200.0", 0, true},
        {"9 cm", "3400100.0", 0, true},
        {"6 cm", "5760100.0", 0, true},
        {"3 cm, its first digit left of the field", "10368100.0", 0, true},
        {"3 cm with flag 23 cleared", "10368100.0", 23, false},
        {"10 digits in a band of old stay as they were read", "14025.0000", 0, false},
        {"4 MHz is in no band", "4000.0", 0, false},
        {"23 cm", "1296200.0", 0, true},
        {"23 cm with flag 13 cleared", "1296200.0", 13, false},
        {"1297 MHz is in no band", "1297000.0", 0, false},
        {"a huge value does not wrap into a band", "65550000", 0, false},
        {"a point with no digit after it is no number", "14025.", 0, false},
        {"an exponent is read", "1.4025E4", 0, true},
        {"a comma is no decimal point", "14025,0", 0, false},
    };
    // Two cases of 10 characters start in column 15 and differ on purpose: 10368100.0 needs its
    // first digit to be found in 3 cm, while 14025.0000 is read without it as 4025.0000, which is
    // 4 MHz and in no band.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = testing::everythingOn();
        if (c.clearedFlag) settings.bandEnabled[static_cast<std::size_t>(c.clearedFlag)] = false;
        DecodeRig rig(settings);
        ASSERT_FALSE(rig.prepare());
        rig.feed(spotFor("K1ABC", c.frequency));
        EXPECT_EQ(rig.spots.spotLineCount(), c.shown ? 1 : 0);
    }
}

// Nodes write a spotter of 9 characters and more in full and every column
// after it as many places further right: the line is shown as received,
// band-checked and logged from its fields where they stand.
TEST(LineAssembler, LongSpottersMoveTheFieldsRight) {
    // The shift is the spotter's length less 8. Nine characters move the call from 27 to 28 and
    // the time from 71 to 72, and the width grows from 75 to 76 to keep "Z" last.
    const std::string nineLine =
        columns({{1, "DX de VE3/G4ABC:"}, {20, "7005.0"}, {28, "K5XYZ"}, {41, "cq contest"}, {72, "0759Z"}}, 76);
    // Twelve characters shift by 4: the frequency moves from 18 to 22 and the time from 71 to 75.
    const std::string twelveLine =
        columns({{1, "DX de VE7ABC/VE3XX:"}, {22, "14025.0"}, {31, "JA1XX"}, {44, "up 2"}, {75, "0001Z"}}, 79);
    // The log records keep their usual columns however far the line was shifted. The frame case
    // shows that a display line composed from a frame is not shifted at all: its frequency still
    // ends in column 24 behind a 9-character spotter.
    const struct {
        const char* name;
        std::string stream;
        int clearedFlag;
        Lines shown;
        Lines dxLog;
    } cases[] = {
        {"9-character spotter",
         nineLine + "\a\a\r\n",
         0,
         {columns({{1, nineLine}})},
         {columns(
             {{4, "7005.0"}, {12, "K5XYZ"}, {24, "21-Dec-26"}, {34, "0759Z"}, {40, "cq contest"}, {69, "<VE3/G4ABC>"}},
             79)}},
        {"12-character spotter",
         twelveLine + "\a\a\r\n",
         0,
         {columns({{1, twelveLine}})},
         {columns(
             {{3, "14025.0"}, {12, "JA1XX"}, {24, "21-Dec-26"}, {34, "0001Z"}, {40, "up 2"}, {66, "<VE7ABC/VE3XX>"}},
             79)}},
        {"9-character spotter on a rejected band", nineLine + "\a\a\r\n", 3, {}, {}},
        {"9-character spotter on a frequency in no band",
         columns({{1, "DX de VE3/G4ABC:"}, {20, "5500.0"}, {28, "K5XYZ"}, {72, "0759Z"}}, 76) + "\a\a\r\n",
         0,
         {},
         {}},
        {"a frame from a 9-character spotter passes the band check too",
         "PC11^7005.0^JA1XX^21-Dec-2026^0001Z^abc^DL9XYZ-12^GB7TST^H28^~\r\n",
         0,
         {columns({{1, "DX de DL9XYZ-12:"}, {19, "7005.0"}, {27, "JA1XX"}, {40, "abc"}, {71, "0001Z"}})},
         {columns({{4, "7005.0"}, {12, "JA1XX"}, {24, "21-Dec-26"}, {34, "0001Z"}, {40, "abc"}, {69, "<DL9XYZ-12>"}},
                  79)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = testing::everythingOn();
        if (c.clearedFlag) settings.bandEnabled[static_cast<std::size_t>(c.clearedFlag)] = false;
        DecodeRig rig(settings);
        ASSERT_FALSE(rig.prepare());
        rig.feed(c.stream);
        EXPECT_EQ(rig.shownLines(), c.shown);
        EXPECT_EQ(rig.loggedTexts(LogFile::DxInfo), c.dxLog);
    }
}

// The whole MHz of a frequency field is what reading it as a decimal
// number and truncating its thousands gives, however it is counted: plain
// fields of every length up to the field's width, values just below a
// whole MHz, at the 16-bit limit, and fields that are no plain number.
TEST(LineAssembler, WholeMhzIsTheTruncatedDecimalReading) {
    // The plain version to compare with. It looks at 11 characters at most, blanks included, so
    // "13999.999999" is read as 13999.99999 and gives 13, not 14.
    const auto reading = [](std::string_view field) -> std::optional<int> {
        std::string packed;
        for (char c : field.substr(0, 11)) {
            if (c != ' ') packed += c;
        }
        // A field that is no number counts as 0 and so gives 0 MHz, not an empty result: "14025."
        // has no digit after its point and reads as 0.
        const double mhz = std::trunc(base::decimalNumber(packed).value_or(0) / 1000.0);
        // 32767999.99 gives 32767 and is still a result, 32768000 gives 32768 and is none. Written
        // as a negation, the test also turns away a NaN.
        if (!(std::fabs(mhz) <= 32767)) return std::nullopt;
        return static_cast<int>(mhz);
    };
    // Fixed fields for the edges that random ones would rarely hit; the random fields are added to
    // the same list.
    std::vector<std::string> fields = {"999.999999",
                                       "1999.999999",
                                       "13999.999999",
                                       "14000",
                                       "32767999.99",
                                       "32768000",
                                       "999999999.9",
                                       "0.5",
                                       "0",
                                       " 14025.0 ",
                                       "14025.",
                                       ".5",
                                       "1.4025E4",
                                       "-14025.0",
                                       "14 025.0",
                                       "",
                                       "14025.0000001",
                                       "1e3",
                                       "14025..0",
                                       "+7005"};
    // The seed is fixed, so a field that fails comes up again in the next run.
    std::mt19937 random(3);
    for (int n = 0; n < 20000; ++n) {
        std::string field;
        for (auto k = random() % 9 + 1; k > 0; --k) field += static_cast<char>('0' + random() % 10);
        // 0 means no point and 1 a point with nothing after it; higher values give up to 7
        // decimals. With up to 9 digits before the point, many fields are longer than the 11
        // characters that are read.
        if (const auto fraction = random() % 9; fraction > 0) {
            field += '.';
            // Nines are drawn more often than other digits, to get values just below a whole
            // number.
            for (auto k = fraction - 1; k > 0; --k)
                field += static_cast<char>(random() % 4 == 0 ? '9' : '0' + random() % 10);
        }
        fields.push_back(field);
    }
    for (const auto& field : fields) EXPECT_EQ(wholeMhzOf(field), reading(field)) << '"' << field << '"';
}

// A frequency field's band is the band of its decimal reading without its
// blanks: of its whole MHz for the whole-MHz bands, of its kHz for the kHz
// bands; fields with blanks around, inside or none, of every length, with
// points, signs and other characters, cut to a display line's 10 columns or
// a frame field's 80.
TEST(LineAssembler, TheBandIsThatOfTheFieldsDecimalReading) {
    // The same idea for the band: returns the band's flag, or 0 when the reading falls in no band.
    const auto reading = [](std::string_view field, std::size_t width) {
        std::string packed;
        // The cut comes before the blanks are taken out, so leading blanks use up width: "
        // 10368100.0" cut to 10 gives 1036810, or 1036 MHz, while at width 80 it is 10368 MHz.
        for (char c : field.substr(0, std::min<std::size_t>(width, 80))) {
            if (c != ' ') packed += c;
        }
        const double khz = base::decimalNumber(packed).value_or(0);
        const double mhz = std::trunc(khz / 1000.0);
        if (!(std::fabs(mhz) <= 32767)) return 0;
        // The first band in table order that holds the reading wins, with both limits included.
        for (const Band& band : bandTable) {
            const bool in =
                isKhzBand(band) ? khz >= band.lowKhz && khz <= band.highKhz : mhz >= band.lowMhz && mhz <= band.highMhz;
            if (in) return band.flag;
        }
        return 0;
    };
    std::mt19937 random(7);
    // Gives 0 to n - 1, so n must not be 0.
    const auto pick = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    static constexpr std::string_view others = " .-+E,x";
    for (int n = 0; n < 50000; ++n) {
        std::string field(pick(4), ' ');
        // A third of the fields start with a number near real bands, such as 1800, 14025 or 26250
        // plus up to 4000. Purely random digits would seldom land in a band.
        if (pick(3) == 0) field += std::to_string(1800 + pick(3) * 12225 + pick(5) * 1000);
        for (auto k = pick(12); k > 0; --k) field += static_cast<char>('0' + pick(10));
        if (pick(3) > 0) {
            field += '.';
            for (auto k = pick(9); k > 0; --k) field += static_cast<char>('0' + pick(10));
        }
        // One field in eight gets a stray character at any place, the end included, hence the size
        // plus one.
        if (pick(8) == 0) field.insert(pick(static_cast<unsigned>(field.size()) + 1), 1, others[pick(others.size())]);
        field += std::string(pick(4), ' ');
        for (const std::size_t width : {std::size_t{10}, std::size_t{80}}) {
            // Stops at the first difference, unlike the EXPECT in the test above, which reports
            // each one.
            ASSERT_EQ(bandNumberOfFrequency(field, width), reading(field, width))
                << '"' << field << "\" in " << width << " columns";
        }
    }
}

// If the rejected spot entered the history, the same line would be dropped as a duplicate once its
// band is switched on.
TEST(LineAssembler, ASpotRejectedByBandIsNotInTheHistory) {
    auto settings = testing::everythingOn();
    settings.bandEnabled[5] = false;
    DecodeRig rig(settings);
    ASSERT_FALSE(rig.prepare());
    rig.feed(spotLine);
    EXPECT_EQ(rig.spots.spotLineCount(), 0);
    // Changed on the running rig: the band switches are looked up for each spot, not fixed when
    // the rig was prepared.
    rig.settings.bandEnabled[5] = true;
    rig.feed(spotLine);
    EXPECT_EQ(rig.shownLines(), Lines{spotShown});
}

TEST(LineAssembler, AnnouncementsAndWwvAreNeverBandFiltered) {
    auto settings = testing::everythingOn();
    settings.bandEnabled.fill(false);
    DecodeRig rig(settings);
    ASSERT_FALSE(rig.prepare());
    // The spot is fed as a counter-check. It must be missing from the result, which proves that
    // the filter was at work.
    rig.feed(wwvFrame + allLine + spotLine);
    EXPECT_EQ(rig.shownLines(), (Lines{wwvFrameShown, allShown}));
}

// In terminal mode a record is still accepted, logged and printed, and only the window stays
// untouched.
TEST(LineAssembler, TerminalModeSkipsOnlyTheRedraw) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    rig.toggles.switchPrinterOn();
    rig.feed(spotLine);
    EXPECT_EQ(rig.windowRow(1), spotShown);
    // Taken before terminal mode starts, as the row that the next record would otherwise fill.
    const std::string rowBefore = rig.windowRow(2);
    rig.terminal.enter();
    rig.feed(wwvLine);
    EXPECT_EQ(rig.windowRow(2), rowBefore);
    EXPECT_EQ(rig.shownLines(), (Lines{spotShown, wwvShown}));
    EXPECT_EQ(rig.loggedTexts(LogFile::WwvInfo), Lines{wwvLogged});
    // Each printed line is followed by LF and then CR, in that order.
    EXPECT_EQ(rig.platform.printerOutput(), spotShown + "\n\r" + wwvShown + "\n\r");
}

// The marker search looks only at the end of the buffer; it must find what
// a search of the whole buffer in table order finds, after every byte.
TEST(LineAssembler, MarkerSearchAgreesWithASearchOfTheWholeBuffer) {
    // Whole markers, beginnings of markers and the bytes that end records, joined at random. "\a"
    // followed by "WWV de " forms the bell marker across two pieces, while "DX d" and "PC1" are
    // near misses that must not match.
    const std::string_view pieces[] = {"DX de ",  "PC11^",   "\aWWV de", "PC23^", "To ALL de ", "PC12^", "To LOCAL de ",
                                       "WWV de ", "DX d",    "PC1",      "\a",    "\r",         "\n",    "~",
                                       ",",       "Z\a\a\r", "x",        " ",     "^"};
    std::mt19937 random(7);
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    for (int n = 0; n < 20000; ++n) {
        const std::string_view piece = pieces[random() % std::size(pieces)];
        for (unsigned char b : piece) {
            // Noted before the byte goes in, so that the byte which completes a marker is still
            // checked. Once a record is open no search takes place, and there is nothing to
            // compare.
            const bool wasLooking = rig.assembler.recordKind() == RecordKind::None;
            rig.assembler.feedByte(b);
            if (!wasLooking) continue;
            const std::string_view buffer = rig.assembler.lineBuffer();
            RecordKind expected = RecordKind::None;
            std::size_t expectedPos = 0;
            // Table order decides, not the place in the buffer: an entry further up wins even if
            // another marker stands further left.
            for (const Marker& marker : markerTable) {
                if (auto at = buffer.find(marker.text); at != std::string_view::npos) {
                    expected = marker.kind;
                    // markerPos() counts from 1, find() from 0.
                    expectedPos = at + 1;
                    break;
                }
            }
            ASSERT_EQ(rig.assembler.recordKind(), expected) << "after byte " << n;
            if (expected != RecordKind::None) {
                // The position is compared only when a marker was found.
                ASSERT_EQ(rig.assembler.markerPos(), expectedPos);
            }
        }
    }
}

}  // namespace
}  // namespace molven::decode
