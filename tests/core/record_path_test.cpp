// The record path on its own: what the two filters decide, and that what
// passes them is shown, logged, remembered and printed once.
#include "core/record_path.h"

#include "support/decode_rig.h"

#include <gtest/gtest.h>

namespace molven::core {
namespace {

using base::RecordKind;
using testing::columns;
using testing::DecodeRig;

// What a frame parser leaves: the log record and the frequency field.
decode::FrameRecord frameOf(std::string_view logText, std::string_view frequency = {}) {
    decode::FrameRecord frame;
    frame.logRecord.setText(logText);
    frame.frequency.assign(frequency);
    return frame;
}

std::string spotOn(std::string_view frequency) {
    return columns({{1, "DX de K2INJ:"}, {static_cast<int>(25 - frequency.size()), frequency}, {27, "K1ABC"}}, 40);
}

TEST(RecordPath, FiltersDecideInOrderAndOnlyWhatPassesIsCounted) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    rig.settings.bandEnabled[5] = false;  // 20 m
    const decode::FrameRecord none;
    const struct {
        const char* name;
        RecordKind kind;
        std::string record;
        bool isNew;
        bool accepted;
        int shown;
    } steps[] = {
        {"a spot on 40 m", RecordKind::DxLine, spotOn("7005.0"), true, true, 1},
        {"the same again", RecordKind::DxLine, spotOn("7005.0"), false, true, 1},
        {"a spot on a rejected band", RecordKind::DxLine, spotOn("14025.0"), true, false, 1},
        {"rejected again: a band reject, not a repeat", RecordKind::DxLine, spotOn("14025.0"), true, false, 1},
        {"an announcement has no band", RecordKind::AllLine, "To ALL de K1ABC : hello", true, true, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        std::string record = step.record;
        rig.records.dispatchRecord(step.kind, record, none);
        EXPECT_EQ(record.size(), 80u);
        EXPECT_EQ(rig.records.recordIsNew(), step.isNew);
        if (step.isNew) {
            EXPECT_EQ(rig.records.bandAccepted(), step.accepted);
        }
        EXPECT_EQ(rig.spots.spotLineCount(), step.shown);
    }
    EXPECT_EQ(rig.records.acceptedCount(), 2u);
    EXPECT_EQ(rig.records.recentRecords().slot(1).substr(0, 9), "To ALL de");
    EXPECT_EQ(rig.records.recentRecords().slot(2).substr(0, 12), "DX de K2INJ:");
    EXPECT_TRUE(rig.records.recentRecords().slot(3).empty());
}

TEST(RecordPath, AFrameIsLoggedWithTheRecordItsParserMade) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    std::string display = spotOn("7005.0");
    rig.records.dispatchRecord(RecordKind::DxFrame, display,
                               frameOf("   7005.0  the frame's own log record", "7005.0"));
    std::string wwv = "WWV de VE7CC <18> :   SFI= 70";
    rig.records.dispatchRecord(RecordKind::WwvFrame, wwv, frameOf("a report"));
    EXPECT_EQ(rig.loggedTexts(logs::LogFile::DxInfo),
              std::vector<std::string>{"   7005.0  the frame's own log record"});
    EXPECT_EQ(rig.loggedTexts(logs::LogFile::WwvInfo), std::vector<std::string>{"a report"});
}

// A frame's band is read from the frequency its parser took from the
// frame: with a spotter of 10 or 11 characters the display line's ":"
// stands where the frequency field would begin.
TEST(RecordPath, AFrameFromALongSpotterKeepsItsBand) {
    const struct {
        const char* spotter;
        const char* frequency;
    } cases[] = {{"K2INJ", "7005.0"},
                 {"VE3/G4ABC", "7005.0"},
                 {"DL1ABC-123", "7005.0"},
                 {"VE3/G4ABC/P", "7005.0"},
                 {"DL1ABC-123", "14025.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spotter);
        DecodeRig rig;
        ASSERT_FALSE(rig.prepare());
        rig.feed(std::string("PC11^") + c.frequency + "^K1ABC^21-Dec-2026^2323Z^test^" + c.spotter +
                 "^GB7TST^H28^~\r\n");
        EXPECT_EQ(rig.spots.spotLineCount(), 1);
        ASSERT_EQ(rig.loggedTexts(logs::LogFile::DxInfo).size(), 1u);
        EXPECT_EQ(rig.loggedTexts(logs::LogFile::DxInfo)[0].substr(0, 11).find(c.frequency) + 1,
                  8 - std::string_view(c.frequency).find('.'));
    }
}

// Within a drain of the link nothing looks at the screen, so the window is
// drawn once after it, the same as after a drain per record. The bell and
// the printer hold the loop while the screen is shown: with either on,
// each new line is in the window before its bell rings or it is printed.
TEST(RecordPath, TheWindowIsDrawnAfterTheDrainOrBeforeTheBellAndThePrinter) {
    const auto spotFrom = [](const std::string& call) {
        return "DX de " + call + ":     14025.0  K1ABC        test                           2323Z\a\a\r\n";
    };
    const std::vector<std::string> calls = {"K2INJ", "K3INJ", "K4INJ"};
    DecodeRig onePerDrain;
    for (const auto& call : calls) onePerDrain.feed(spotFrom(call));
    const struct {
        const char* name;
        bool soundOn;
        bool printerOn;
    } cases[] = {{"neither", false, false}, {"the bell", true, false}, {"the printer", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeRig rig;
        rig.settings.soundOn = c.soundOn;
        if (c.printerOn) rig.toggles.switchPrinterOn();
        // What the newest window row holds when the bell rings or the
        // first character of a line is printed.
        std::vector<std::string> seen;
        const auto look = [&] { seen.push_back(rig.windowRow(static_cast<int>(seen.size()) + 1).substr(0, 11)); };
        rig.platform.setToneHook(look);
        rig.platform.setPrintHook([&](std::uint8_t b) {
            if (b == 'D') look();
        });
        std::string drain;
        for (const auto& call : calls) drain += spotFrom(call);
        rig.feed(drain);
        if (c.soundOn || c.printerOn) {
            EXPECT_EQ(seen, (std::vector<std::string>{"DX de K2INJ", "DX de K3INJ", "DX de K4INJ"}));
        }
        for (int row = 1; row <= 23; ++row) EXPECT_EQ(rig.windowRow(row), onePerDrain.windowRow(row)) << row;
        EXPECT_EQ(rig.screen.cursorRow(), onePerDrain.screen.cursorRow());
    }
}

TEST(RecordPath, PrintingFollowsThePrinterSwitch) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    const decode::FrameRecord none;
    std::string first = "To ALL de K1ABC : one";
    rig.records.dispatchRecord(RecordKind::AllLine, first, none);
    EXPECT_TRUE(rig.platform.printerOutput().empty());
    rig.toggles.switchPrinterOn();
    std::string second = "To ALL de K1ABC : two";
    rig.records.dispatchRecord(RecordKind::AllLine, second, none);
    EXPECT_EQ(rig.platform.printerOutput(), second + "\n\r");
}

TEST(RecordPath, EachPrintedRecordRedrawsTheStatusLineOnceBeforeItIsPrinted) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    std::vector<std::string> printedBeforeRedraw;
    rig.toggles.onStatusChange([&] { printedBeforeRedraw.push_back(rig.platform.printerOutput()); });
    rig.toggles.switchPrinterOn();
    printedBeforeRedraw.clear();
    const decode::FrameRecord none;
    std::string first = "To ALL de K1ABC : one";
    std::string second = "To ALL de K1ABC : two";
    rig.records.dispatchRecord(RecordKind::AllLine, first, none);
    rig.records.dispatchRecord(RecordKind::AllLine, second, none);
    EXPECT_EQ(printedBeforeRedraw, (std::vector<std::string>{"", first + "\n\r"}));
    EXPECT_EQ(rig.platform.printerOutput(), first + "\n\r" + second + "\n\r");
}

TEST(RecordPath, APrinterThatFailsInARecordStopsItAndTheRecordsAfterIt) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    rig.messages.entries[78] = "The printer is not ready.";
    rig.toggles.switchPrinterOn();
    rig.platform.setPrintHook([&](std::uint8_t) {
        if (rig.platform.printerOutput().size() == 20) rig.platform.setPrinterStatus(platform::printerIoError);
    });
    const decode::FrameRecord none;
    std::string spot = spotOn("7005.0");
    rig.records.dispatchRecord(RecordKind::DxLine, spot, none);
    EXPECT_EQ(rig.platform.printerOutput(), spot.substr(0, 20));
    EXPECT_FALSE(rig.toggles.printerOn());
    EXPECT_EQ(rig.toggles.printerGlyph(), 23);
    EXPECT_EQ(rig.platform.tones(), (std::vector<platform::FakePlatform::Tone>{{1000, 700}, {800, 700}}));
    // The record itself went every other step of its way.
    EXPECT_EQ(rig.spots.spotLineCount(), 1);
    EXPECT_EQ(rig.loggedTexts(logs::LogFile::DxInfo).size(), 1u);
    EXPECT_EQ(rig.records.recentRecords().slot(1), spot);

    // The printer is back, but printing stays off until Alt-P.
    rig.platform.setPrinterStatus(platform::printerReady);
    std::string next = "To ALL de K1ABC : after";
    rig.records.dispatchRecord(RecordKind::AllLine, next, none);
    EXPECT_EQ(rig.platform.printerOutput(), spot.substr(0, 20));
    EXPECT_EQ(rig.platform.tones().size(), 2u);
    EXPECT_EQ(rig.spots.spotLineCount(), 2);
}

// WCY reports are filtered against their own last 20, never against the
// records' history, which they leave as it was; they reach no log.
TEST(RecordPath, WcyReportsKeepAHistoryOfTheirOwnAndReachNoLog) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    const decode::FrameRecord none;
    std::string spot = spotOn("7005.0");
    rig.records.dispatchRecord(RecordKind::DxLine, spot, none);
    // A WCY report whose text equals a remembered spot's is no repeat of it.
    std::string sameText = spotOn("7005.0");
    rig.records.dispatchRecord(RecordKind::WcyLine, sameText, none);
    EXPECT_TRUE(rig.records.recordIsNew());
    std::string report = "WCY de DK0WCY-1 <08> : K=2 expK=3 A=10";
    rig.records.dispatchRecord(RecordKind::WcyLine, report, none);
    std::string again = "WCY de DK0WCY-1 <08> : K=2 expK=3 A=10";
    rig.records.dispatchRecord(RecordKind::WcyLine, again, none);
    EXPECT_FALSE(rig.records.recordIsNew());
    EXPECT_EQ(rig.spots.spotLineCount(), 3);
    EXPECT_EQ(rig.records.acceptedCount(), 3u);
    EXPECT_EQ(rig.records.recentRecords().slot(1), spot);
    EXPECT_TRUE(rig.records.recentRecords().slot(2).empty());
    EXPECT_EQ(rig.records.recentWcyReports().slot(1), report);
    // The spot went to DXINFO.DAT; the reports nowhere, even when handed to
    // the logs directly.
    rig.logging.logAcceptedRecord(RecordKind::WcyLine, report, none.logRecord);
    EXPECT_EQ(rig.loggedTexts(logs::LogFile::DxInfo).size(), 1u);
    EXPECT_TRUE(rig.loggedTexts(logs::LogFile::WwvInfo).empty());
    rig.records.clearHistory();
    EXPECT_TRUE(rig.records.recentWcyReports().slot(1).empty());
}

TEST(RecordPath, TalkIsALineOfItsOwnAndNoRecord) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    rig.toggles.switchPrinterOn();
    const decode::FrameRecord none;
    std::string spot = spotOn("7005.0");
    rig.records.dispatchRecord(RecordKind::DxLine, spot, none);
    rig.records.showTalk(spot.substr(0, 40));  // talk that reads like the spot
    rig.records.drawNewLines();
    EXPECT_EQ(rig.spots.spotLineCount(), 2);
    EXPECT_EQ(rig.spots.line(2)[1], rig.spots.pairAttribute(config::ColourRole::titleStatus));
    EXPECT_EQ(rig.windowRow(2), spot.substr(0, 40) + std::string(40, ' '));
    EXPECT_EQ(rig.records.talkCount(), 1u);
    EXPECT_EQ(rig.records.acceptedCount(), 1u);
    EXPECT_TRUE(rig.records.recentRecords().slot(2).empty());
    EXPECT_EQ(rig.platform.printerOutput(), spot + "\n\r");
    EXPECT_TRUE(rig.platform.tones().empty());  // the sound is off
    // The spot again is a repeat of the spot, not of the talk, and talk
    // after it is shown again.
    std::string again = spotOn("7005.0");
    rig.records.dispatchRecord(RecordKind::DxLine, again, none);
    EXPECT_FALSE(rig.records.recordIsNew());
    rig.records.showTalk(spot.substr(0, 40));
    EXPECT_EQ(rig.spots.spotLineCount(), 3);
    EXPECT_EQ(rig.loggedTexts(logs::LogFile::DxInfo).size(), 1u);
}

}  // namespace
}  // namespace molven::core
