/*
 * Checks how text becomes rows of the spot list, where a row is 80 cells of a character byte
 * followed by an attribute byte and rows count from 1. One helper builds 80-column sample records
 * and the other reads the characters of a row back, so text is compared whole and colours are
 * checked on the raw bytes. Link events first pass through the message table to become a line of
 * at most 80 columns, which is then appended like a record. The closing tests cover the list's
 * size, from 24 blank rows up to the limit of 400.
 */
#include "support/decode_rig.h"
#include "ui/spot_window.h"

#include <gtest/gtest.h>

namespace molven::ui {
namespace {

using decode::RecordKind;

std::string lineText(const SpotList& list, int i) {
    std::string text;
    // The step of 2 skips the attribute bytes; trailing blanks stay, so the result has the full
    // width of the row.
    const auto& cells = list.line(i);
    for (std::size_t k = 0; k < cells.size(); k += 2) text.push_back(static_cast<char>(cells[k]));
    return text;
}

std::string record(int n) {
    std::string r = "record " + std::to_string(n);
    // Padding to the full row width lets a record be compared directly with what lineText returns.
    r.resize(80, ' ');
    return r;
}

TEST(SpotList, ColoursEachLineByTheKindOfItsRecord) {
    const auto settings = testing::everythingOn();  // colour n is n - 1
    const struct {
        // An attribute holds the foreground in its low digit and the background in its high one:
        // 0x32 is colour 3 on colour 4, stored as 2 and 3.
        RecordKind kind;
        std::uint8_t attribute;
    } cases[] = {
        {RecordKind::DxLine, 0x32},    {RecordKind::DxFrame, 0x54}, {RecordKind::WwvBellLine, 0x32},
        {RecordKind::WwvFrame, 0x54},  {RecordKind::AllLine, 0x32}, {RecordKind::AnnFrame, 0x54},
        {RecordKind::LocalLine, 0x32}, {RecordKind::WwvLine, 0x32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        SpotList list(settings);
        list.appendSpotLine(record(1), c.kind);
        // Fatal on failure, because the loop below reads row 1.
        ASSERT_EQ(list.spotLineCount(), 1);
        const auto& cells = list.line(1);
        for (std::size_t k = 0; k < 80; ++k) {
            // The cast matters for bytes above 0x7F where char is signed; cell k has its character
            // at 2k and its attribute at 2k + 1.
            ASSERT_EQ(cells[2 * k], static_cast<std::uint8_t>(record(1)[k]));
            ASSERT_EQ(cells[2 * k + 1], c.attribute);
        }
    }
}

// The line of each state of a link, with the node's reason when it gave one;
// never longer than the window.
TEST(SpotList, LinkStateLines) {
    using State = platform::LinkEvent::State;
    // The number after the state is the seconds to the next try, and 0 leaves that part out. In
    // the first cut case 35 columns precede the reason and 19 follow it, so 80 - 54 = 26
    // characters of it remain. The "System Op" reason is cut at the same 26, but the last of them
    // is a blank and is dropped, giving a line of 79.
    const struct {
        platform::LinkEvent event;
        std::string line;
    } cases[] = {
        {{1, State::lost, 32, "dxc.example.net:7300", {}}, "*** Link COM1 dxc.example.net:7300 lost, next try in 32 s"},
        {{1, State::up, 0, "dxc.example.net:7300", {}}, "*** Link COM1 dxc.example.net:7300 up"},
        {{2, State::refused, 4, "127.0.0.1:7300", {}}, "*** Link COM2 127.0.0.1:7300 refused, next try in 4 s"},
        {{3, State::notReached, 60, "[::1]:23", {}}, "*** Link COM3 [::1]:23 not reached, next try in 60 s"},
        {{4, State::nameUnknown, 1, "nosuch.invalid:23", {}},
         "*** Link COM4 nosuch.invalid:23 unknown name, next try in 1 s"},
        {{1, State::flooded, 8, "x:1", {}}, "*** Link COM1 x:1 closed: node overran the link, next try in 8 s"},
        {{1, State::lost, 0, "/dev/pts/3", {}}, "*** Link COM1 /dev/pts/3 lost"},
        {{1, State::up, 0, "/dev/ttyUSB0", {}}, "*** Link COM1 /dev/ttyUSB0 up"},
        {{1, State::lost, 1, "127.0.0.1:7300", "Reconnected as N0CALL"},
         "*** Link COM1 127.0.0.1:7300 lost (Reconnected as N0CALL), next try in 1 s"},
        {{2, State::lost, 0, "/dev/pts/3", "Bye"}, "*** Link COM2 /dev/pts/3 lost (Bye)"},
        // Cut to the window's 80 columns: the reason gives way, the next try stays.
        {{1, State::lost, 60, "127.0.0.1:7300", std::string(100, 'r')},
         "*** Link COM1 127.0.0.1:7300 lost (" + std::string(26, 'r') + "), next try in 60 s"},
        {{1, State::lost, 60, "127.0.0.1:7300", "Disconnected by System Op because of the storm over GB7TST"},
         "*** Link COM1 127.0.0.1:7300 lost (Disconnected by System Op), next try in 60 s"},
        // A name too long for the line gives way too, after the reason.
        {{1, State::lost, 4, std::string(100, 'h'), "Bye"},
         "*** Link COM1 " + std::string(44, 'h') + " lost, next try in 4 s"},
        {{1, State::up, 0, std::string(100, 'h'), {}}, "*** Link COM1 " + std::string(63, 'h') + " up"},
    };
    auto settings = testing::everythingOn();  // colour n is n - 1
    config::MessageTable messages;
    // An empty optional means the table loaded; without its words no line below could match.
    ASSERT_EQ(config::loadMessageTable(MOLVEN_DATA_DIR, messages), std::nullopt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(linkStateLine(messages, c.event), c.line);
        EXPECT_LE(c.line.size(), 80u);
        SpotList list(settings);
        list.appendSpotLine(linkStateLine(messages, c.event), config::ColourRole::titleStatus);
        // The list fills the rest of the row with blanks, so the expected text needs the same
        // padding.
        std::string padded = c.line;
        padded.resize(80, ' ');
        EXPECT_EQ(lineText(list, 1), padded);
        EXPECT_EQ(list.line(1)[1], list.pairAttribute(config::ColourRole::titleStatus));
    }
}

// Every word of the line is an entry of MESSAGES.TXT; the room for the
// name and the reason is what the translated words leave.
TEST(SpotList, LinkStateLinesInAnotherLanguage) {
    using State = platform::LinkEvent::State;
    using config::Message;
    config::MessageTable messages;
    ASSERT_EQ(config::loadMessageTable(MOLVEN_DATA_DIR, messages), std::nullopt);
    // Entries are indexed by the numeric value of the message. The replacements must be in place
    // before linkStateLine reads the table; the other entries keep their loaded text.
    auto set = [&messages](Message m, std::string text) { messages.entries[static_cast<std::size_t>(m)] = text; };
    set(Message::linkWord, "*** Verbindung");
    set(Message::linkLost, "verloren");
    set(Message::nextTryIn, "neuer Versuch in");
    EXPECT_EQ(linkStateLine(messages, {1, State::lost, 32, "dxc.example.net:7300", {}}),
              "*** Verbindung COM1 dxc.example.net:7300 verloren, neuer Versuch in 32 s");
    // The fixed parts take 20 + 9 + 23 = 52 columns, which leaves 28 for the name and none for the
    // reason, so "Bye" disappears with its brackets.
    const std::string cut = linkStateLine(messages, {1, State::lost, 60, std::string(100, 'h'), "Bye"});
    EXPECT_EQ(cut, "*** Verbindung COM1 " + std::string(28, 'h') + " verloren, neuer Versuch in 60 s");
    EXPECT_EQ(cut.size(), 80u);
}

// A remark in UTF-8 shows as its characters, one cell each, and the time
// after it stays in columns 71 to 75, where the node put it by bytes.
TEST(SpotList, Utf8InARecordShowsAsItsCharactersInTheNodesColumns) {
    auto settings = testing::everythingOn();
    SpotList list(settings);
    // The literals are split before "e" because it is a hex digit and would otherwise be read as
    // part of the escape. The remark starts at offset 39 and takes 13 bytes for 10 characters.
    std::string spot =
        "DX de K2INJ:     14025.0  SV9ABC       Gr\xC3\xBC\xC3\x9F"
        "e caf\xC3\xA9                  1022Z";
    spot.resize(80, ' ');
    list.appendSpotLine(spot, base::RecordKind::DxLine);
    const std::string shown = lineText(list, 1);
    // The three accented letters come out as single bytes of the DOS character set.
    EXPECT_EQ(shown.substr(39, 10),
              "Gr\x81\xE1"
              "e caf\x82");
    // The remark shrinks by three cells, so without three blanks to make up for them the time
    // would start at offset 67 instead of 70.
    EXPECT_EQ(shown.substr(70, 5), "1022Z");
    EXPECT_EQ(shown.size(), 80u);
}

TEST(SpotList, StartsWith24BlankLinesAndGrowsOnDemand) {
    const auto settings = testing::everythingOn();
    SpotList list(settings);
    list.fillInitialLines(0x10);
    EXPECT_EQ(list.allocatedLines(), 24);
    EXPECT_EQ(list.line(24)[0], ' ');
    EXPECT_EQ(list.line(24)[1], 0x10);
    // These records take over the 24 blank rows, so nothing is allocated until record 25.
    for (int n = 1; n <= 24; ++n) list.appendSpotLine(record(n), RecordKind::DxLine);
    EXPECT_EQ(list.allocatedLines(), 24);
    list.appendSpotLine(record(25), RecordKind::DxLine);
    EXPECT_EQ(list.allocatedLines(), 25);
    EXPECT_EQ(lineText(list, 25), record(25));
}

TEST(SpotList, SlidesAtFourHundredLines) {
    const auto settings = testing::everythingOn();
    SpotList list(settings);
    for (int n = 1; n <= 400; ++n) list.appendSpotLine(record(n), RecordKind::DxLine);
    EXPECT_EQ(list.spotLineCount(), 400);
    // Record 1 drops out and the others move down one row number, so record n is now on row n - 1.
    // The different kind marks the new row by its colour.
    list.appendSpotLine(record(401), RecordKind::DxFrame);
    EXPECT_EQ(list.spotLineCount(), 400);
    EXPECT_EQ(list.allocatedLines(), 400);
    EXPECT_EQ(lineText(list, 1), record(2));
    EXPECT_EQ(lineText(list, 399), record(400));
    EXPECT_EQ(lineText(list, 400), record(401));
    EXPECT_EQ(list.line(400)[1], 0x54);
    // The row before the newest must keep the line colour, which shows that the frame colour went
    // to row 400 alone.
    EXPECT_EQ(list.line(399)[1], 0x32);
}

}  // namespace
}  // namespace molven::ui
