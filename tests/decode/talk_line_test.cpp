// Talk addressed to the operator: which lines are talk, and what becomes
// of them (a spot-list line of their own, never a record).
#include "decode/line_assembler.h"
#include "support/decode_rig.h"

#include <gtest/gtest.h>

namespace molven::decode {
namespace {

using logs::LogFile;
using testing::columns;
using testing::DecodeRig;
using Lines = std::vector<std::string>;

// A complete spot: the Z, two BELs and CR are the ending a DxLine record needs in the reference
// assembler. The LF then arrives as an empty line of its own and is dropped.
const std::string spotLine = "DX de K2INJ:     14025.0  K1ABC        test                           2323Z\a\a\r\n";
// The same spot as the list shows it, without BELs and line end. Its spotter has five characters,
// so the fields stand in their usual columns.
const std::string spotShown =
    columns({{1, "DX de K2INJ:"}, {18, "14025.0"}, {27, "K1ABC"}, {40, "test"}, {71, "2323Z"}});

// A stream for a fresh rig and the whole spot list expected after it; an empty list means that
// nothing may be shown.
struct TalkCase {
    const char* name;
    std::string stream;
    Lines shown;  // blank-filled to 80 by the spot list
};

TEST(TalkLine, TheFormsNodesUseAreShownAsTalk) {
    // The head "N0CALL de K2INJ: " takes 17 characters, so 63 of the text fit in the 80 shown.
    // With 200 letters the line passes the 140 kept: the assembler must still recognise it as talk
    // and swallow the rest up to the line end, or the spot behind it would not start on a clean
    // line.
    const TalkCase cases[] = {
        {"plain", "N0CALL de K2INJ: hello there\r\n", {columns({{1, "N0CALL de K2INJ: hello there"}})}},
        {"with a time stamp in angle brackets",
         "N0CALL de K2INJ <1234Z>: hello\r\n",
         {columns({{1, "N0CALL de K2INJ <1234Z>: hello"}})}},
        {"with a bare time stamp",
         "N0CALL de K2INJ 1234Z: hello\r\n",
         {columns({{1, "N0CALL de K2INJ 1234Z: hello"}})}},
        {"with a blank before the colon",
         "N0CALL de K2INJ <1234Z> : hello\r\n",
         {columns({{1, "N0CALL de K2INJ <1234Z> : hello"}})}},
        {"addressed with To", "To N0CALL de K2INJ: hello\r\n", {columns({{1, "To N0CALL de K2INJ: hello"}})}},
        {"bells around it and an LF alone",
         "\a\aN0CALL de K2INJ: hello\a\a\n",
         {columns({{1, "N0CALL de K2INJ: hello"}})}},
        {"ended by CR alone", "N0CALL de K2INJ: hello\r", {columns({{1, "N0CALL de K2INJ: hello"}})}},
        {"the call in other letters", "n0call de k2inj: hello\r\n", {columns({{1, "n0call de k2inj: hello"}})}},
        {"a portable sender", "N0CALL de VE3/G4ABC-12: hi\r\n", {columns({{1, "N0CALL de VE3/G4ABC-12: hi"}})}},
        {"an escape goes", "N0CALL de K2INJ: he\x1b[0mllo\r\n", {columns({{1, "N0CALL de K2INJ: hello"}})}},
        {"cut to 80",
         "N0CALL de K2INJ: " + std::string(100, 'h') + "\r\n",
         {"N0CALL de K2INJ: " + std::string(63, 'h')}},
        {"longer than the 140 kept",
         "N0CALL de K2INJ: " + std::string(200, 'h') + "\r\n" + spotLine,
         {"N0CALL de K2INJ: " + std::string(63, 'h'), spotShown}},
        {"with an empty text", "N0CALL de K2INJ:\r\n", {columns({{1, "N0CALL de K2INJ:"}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeRig rig;
        ASSERT_FALSE(rig.prepare());
        rig.assembler.setOperatorCall("N0CALL");
        rig.feed(c.stream);
        EXPECT_EQ(rig.shownLines(), c.shown);
        ASSERT_GE(rig.spots.spotLineCount(), 1);
        EXPECT_EQ(rig.spots.line(1)[1], rig.spots.pairAttribute(config::ColourRole::titleStatus));
        // Nothing may stay behind after the line end, or the next line would begin with leftovers.
        EXPECT_EQ(rig.assembler.lineBuffer(), "");
    }
}

// A talk line holding a marker is talk, not a record; the records around
// it are not touched.
TEST(TalkLine, ATalkLineWithAMarkerInItIsTalk) {
    // The text before a marker is tested for talk before the marker is accepted. Without that
    // order the quoted spot would complete as a record at its own ending, and the WWV line would
    // be thrown away at its marker, because that kind is switched off here.
    const TalkCase cases[] = {
        {"naming the DX de lines",
         "N0CALL de K2INJ: look at the DX de lines\r\n" + spotLine,
         {columns({{1, "N0CALL de K2INJ: look at the DX de lines"}}), spotShown}},
        {"quoting a whole spot with its ending",
         "N0CALL de K2INJ: " + spotLine,
         {("N0CALL de K2INJ: " + spotShown).substr(0, 80)}},
        {"naming a frame",
         "N0CALL de K2INJ: the PC23^ frames end in ~ you know\r\n",
         {columns({{1, "N0CALL de K2INJ: the PC23^ frames end in ~ you know"}})}},
        {"naming WWV lines with WWV off",
         "N0CALL de K2INJ: WWV de lines are off\r\n",
         {columns({{1, "N0CALL de K2INJ: WWV de lines are off"}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = testing::everythingOn();
        settings.wwvOn = false;
        DecodeRig rig(settings);
        ASSERT_FALSE(rig.prepare());
        rig.assembler.setOperatorCall("N0CALL");
        rig.feed(c.stream);
        EXPECT_EQ(rig.shownLines(), c.shown);
        EXPECT_TRUE(rig.loggedTexts(LogFile::WwvInfo).empty());
    }
    // The operator's own call may end in a marker's first letters.
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    rig.assembler.setOperatorCall("K1DX");
    // Here the marker "DX de " is complete inside the head, when the text before it is just "K1"
    // and no talk yet. The line is therefore taken for a spot at first, and the talk test at the
    // line end has to come before the record's end rule to put that right.
    rig.feed("K1DX de K2INJ: hi\r\n" + spotLine);
    EXPECT_EQ(rig.shownLines(), (Lines{columns({{1, "K1DX de K2INJ: hi"}}), spotShown}));
}

TEST(TalkLine, OtherLinesAreNoTalk) {
    // The head must start the line, after BELs at most, and run without a gap to its colon: a
    // prompt fails at ">", a sender of 13 characters passes the limit of 12, and "To ALL" does not
    // name the operator's call.
    const TalkCase cases[] = {
        {"the node's prompt", "N0CALL de GB7TST 21-Dec-2026 2323Z dxspider >\r\n", {}},
        {"a short prompt", "N0CALL de GB7TST 2323Z >\r\n", {}},
        {"talk to another station", "K3XYZ de K2INJ: hello\r\n", {}},
        {"a call that only begins with the operator's", "N0CALLX de K2INJ: hello\r\n", {}},
        {"the call later in the line", "chat: N0CALL de K2INJ: hello\r\n", {}},
        {"no colon after the sender", "N0CALL de K2INJ hello\r\n", {}},
        {"a stamp of three digits", "N0CALL de K2INJ <123Z>: hello\r\n", {}},
        {"a sender of 13 characters", "N0CALL de ABCDEFGHIJKLM: hello\r\n", {}},
        {"an announcement is a record, shown as such",
         "To ALL de K2INJ: N0CALL de K2INJ: hi\a\r\n",
         {columns({{1, "To ALL de K2INJ: N0CALL de K2INJ: hi"}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeRig rig;
        ASSERT_FALSE(rig.prepare());
        rig.assembler.setOperatorCall("N0CALL");
        rig.feed(c.stream);
        EXPECT_EQ(rig.shownLines(), c.shown);
    }
    // Without an operator's call no line is talk.
    DecodeRig rig;
    // setOperatorCall is left out on purpose: without a call there is no head to compare with.
    ASSERT_FALSE(rig.prepare());
    rig.feed("N0CALL de K2INJ: hello there\r\n");
    EXPECT_TRUE(rig.shownLines().empty());
}

// Talk is shown and drawn like a record and rings its own short tone, but
// is never logged, printed, remembered as a record or counted as one.
TEST(TalkLine, TalkIsShownWithItsToneAndGoesNowhereElse) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    rig.settings.soundOn = true;
    // Sound and printer are both on, so that the tone can ring and an empty printer output proves
    // something.
    rig.toggles.switchPrinterOn();
    rig.assembler.setOperatorCall("N0CALL");
    std::string rowAtTone;
    // Copies the window's first row at the moment of the tone, which shows that the line is drawn
    // before it sounds.
    rig.platform.setToneHook([&] { rowAtTone = rig.windowRow(1); });
    rig.feed("N0CALL de K2INJ: hello there\r\n");
    EXPECT_EQ(rowAtTone, columns({{1, "N0CALL de K2INJ: hello there"}}));
    EXPECT_EQ(rig.platform.tones(), (std::vector<platform::FakePlatform::Tone>{{1500, 100}}));
    EXPECT_TRUE(rig.platform.printerOutput().empty());
    EXPECT_TRUE(rig.records.recentRecords().slot(1).empty());
    EXPECT_EQ(rig.records.acceptedCount(), 0u);
    // The same talk again is shown again; a spot after it is no repeat of it.
    rig.feed("N0CALL de K2INJ: hello there\r\n" + spotLine);
    // Two equal talk lines both stay, and the spot comes third; the log and the printer receive
    // the spot alone.
    EXPECT_EQ(rig.shownLines(), (Lines{columns({{1, "N0CALL de K2INJ: hello there"}}),
                                       columns({{1, "N0CALL de K2INJ: hello there"}}), spotShown}));
    EXPECT_EQ(rig.loggedTexts(LogFile::DxInfo).size(), 1u);
    EXPECT_EQ(rig.platform.printerOutput(), spotShown + "\n\r");

    // In terminal mode the line is added but the window is not drawn.
    rig.terminal.enter();
    // Three lines are listed by now, so the next one belongs in row 4: the count must rise to 4
    // while that row stays as it was.
    const std::string rowBefore = rig.windowRow(4);
    rig.feed("N0CALL de K2INJ: in terminal mode\r\n");
    EXPECT_EQ(rig.spots.spotLineCount(), 4);
    EXPECT_EQ(rig.windowRow(4), rowBefore);
}

}  // namespace
}  // namespace molven::decode
