/*
 * Checks the bottom status line, the title line and the scroll-back line on a fake platform whose
 * clock starts at a fixed moment and is moved by delays. The fixture's objects share one screen,
 * settings, messages and terminal state, so a mode switched by a test shows in the next draw.
 * Status rows are laid out column by column and compared twice, as the returned string and as the
 * cells of row 25. Tests that compare a date call refreshClock first, because it takes the time
 * that the row shows.
 */
#include "ui/status_line.h"

#include "platform/fake/fake_platform.h"
#include "support/screen_support.h"

#include <gtest/gtest.h>

namespace molven::ui {
namespace {

using molven::testing::attributeAt;
using molven::testing::rowText;

// Sunday, 3 July 1994, 9:05.
constexpr platform::DateTime julyMorning{1994, 7, 3, 0, 9, 5, 0, 0};

// A row of `width` '#' with texts put at their columns (from 1).
struct Row {
    std::string text;
    explicit Row(std::size_t width = 79) : text(width, '#') {}
    // Overwrites in place and returns the row, so calls chain. 18 characters put at column 15
    // cover 15 to 32; a piece that ran past the width would lengthen the row instead of being cut.
    Row& at(int column, std::string_view s) {
        text.replace(static_cast<std::size_t>(column - 1), s.size(), s);
        return *this;
    }
};

class StatusLineTest : public ::testing::Test {
protected:
    // The default word has four characters, and the expected rows count on it: it ends in column
    // 75 before ":Esc" and in column 79 after "Alt-X=".
    explicit StatusLineTest(std::string leave = "Exit") : messages(molven::testing::testMessages(std::move(leave))) {
        fake.setNow(julyMorning);
        screen.setWindow(1, 1, 80, 25);
        screen.clearWindow();
    }

    // Members are built from top to bottom and take ones declared above them, so this order has to
    // stay.
    platform::FakePlatform fake{"/home/op/ham"};
    config::Settings settings = molven::testing::testSettings();
    config::MessageTable messages;
    Screen screen{fake, settings};
    TerminalMode terminal;
    Toggles toggles{fake, settings, screen, messages, terminal};
    StatusLine status{fake, screen, messages, settings, terminal, toggles};
};

TEST_F(StatusLineTest, DateAndTimeTextAtNineOFiveOnThirdJuly1994) {
    status.refreshClock();
    EXPECT_EQ(dateTimeText(status.clockFields(), messages), "Sun 03.07.1994   09:05");
}

TEST_F(StatusLineTest, EveryFormColumnByColumnWithAFourCharacterLeaveWord) {
    status.refreshClock();
    const std::string head = " MOLVEN 5.0   ";
    const std::string date = "Sun 03.07.1994   09:05";
    struct Case {
        const char* name;
        StatusMode mode;
        bool terminalMode;
        std::string want;
    };
    // Asking for the normal form while terminal mode is on must give the terminal row, so the
    // second and third rows are the same text cut into different pieces. The browser and search
    // rows carry no date.
    const Case cases[] = {
        {"normal", StatusMode::normal, false,
         Row()
             .at(1, head)
             .at(15, "DX cluster monitor")
             .at(33, " ")
             .at(34, date)
             .at(56, "   V M ")
             .at(63, "\x17")
             .at(64, " ")
             .at(65, "\x0E")
             .at(66, "    ")  // blank, then exitLabelFill in 67-69
             .at(70, "Alt-X=")
             .at(76, "Exit")
             .text},
        {"terminal", StatusMode::terminal, false,
         Row()
             .at(1, head)
             .at(15, "Terminal mode     ")
             .at(33, " ")
             .at(34, date)
             .at(56, "     R   ")
             .at(65, "\x0E")
             .at(66, "    ")  // blank, fill 67-69
             .at(70, "  ")    // 74-L to 75-L
             .at(72, "Exit")  // 76-L to 75
             .at(76, ":Esc")
             .text},
        {"normal while terminal mode is on", StatusMode::normal, true,
         Row()
             .at(1, head)
             .at(15, "Terminal mode     ")
             .at(33, " ")
             .at(34, date)
             .at(56, "     R   \x0E      Exit:Esc")
             .text},
        {"log browser", StatusMode::browser, false,
         Row()
             .at(1, " Log   ")
             .at(8, "    0 -     0  F2:EDIT F3:MARK F4:PURGE F5:TRIM ")
             .at(56, "\x18 \x19 \x18\x18 \x19\x19 H E")
             .at(69, "   ")
             .at(72, "Exit")
             .at(76, ":Esc")
             .text},
        {"spot search", StatusMode::search, false,
         Row()
             .at(1, head)
             .at(15, "SHOW/DX  ")
             .at(24, molven::testing::overBlanks("Search results", 31))
             .at(55, " ")
             .at(56, "\x11\xD9")
             .at(58, " = ")
             .at(61, "More       Exit")
             .at(76, ":Esc")
             .text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The objects outlive a case, so the mode is set both ways; without leave() the log
        // browser case would still run in the terminal mode of the case before it.
        if (c.terminalMode) terminal.enter();
        else terminal.leave();
        // A '#' left in the expected row would also match an undrawn cell of the row filled below,
        // and the gap would go unnoticed there. ASSERT ends the whole test, not just this case.
        ASSERT_EQ(c.want.find('#'), std::string::npos) << "the expected row leaves a column out";
        EXPECT_EQ(status.statusText(c.mode), c.want);
        // Drawn over a row that is not cleared first; column 80 is never written.
        for (int col = 1; col <= 80; ++col) screen.screenCells()[static_cast<std::size_t>(cellOffset(col, 25))] = '#';
        screen.setWindow(1, 2, 80, 24);
        status.drawStatusLine(c.mode);
        EXPECT_EQ(rowText(screen.screenCells(), 25), c.want + "#");
        EXPECT_EQ(attributeAt(screen.screenCells(), 40, 25), 0x70);
    }
}

TEST_F(StatusLineTest, DrawingLeavesTheMainScreensWindowColoursAndCursor) {
    struct Case {
        bool terminalMode;
        int top;
        std::uint8_t attribute;
    };
    for (const Case& c : {Case{false, 2, 0x17}, Case{true, 1, 0x0A}}) {
        SCOPED_TRACE(c.terminalMode);
        if (c.terminalMode) terminal.enter();
        else terminal.leave();
        screen.setWindow(1, c.top, 80, 24);
        // These are window coordinates: row 7 is screen row 8 when the window starts at row 2 and
        // screen row 7 when it starts at row 1, hence top + 6 below.
        screen.moveCursor(12, 7);
        screen.hideMouse();
        status.drawStatusLine(StatusMode::normal);
        EXPECT_EQ(screen.cursorColumn(), 12);
        EXPECT_EQ(screen.cursorRow(), 7);
        EXPECT_EQ(screen.video().cursorRow, c.top + 6);
        // No colour is selected in this loop, so the attribute must come from the draw, which
        // picks it by the terminal mode.
        EXPECT_EQ(screen.currentAttribute(), c.attribute);
        EXPECT_TRUE(screen.mouseCursorShown());
        // The window is the main screen's: its last row is 24.
        screen.moveCursor(1, 25 - c.top);
        // 25 - top is the window's last row, 23 or 24, and both land on screen row 24.
        EXPECT_EQ(screen.video().cursorRow, 24);
    }
}

TEST_F(StatusLineTest, TheClockRedrawsOncePerMinute) {
    // 61 equals no minute of a clock, so the first refresh always finds a change.
    EXPECT_EQ(status.lastShownMinute(), 61);
    // A draw writes the row's leading blank over this 'Z', so its loss shows that a draw took
    // place.
    auto mark = [&] { screen.screenCells()[static_cast<std::size_t>(cellOffset(1, 25))] = 'Z'; };
    auto drawn = [&] { return screen.screenCells()[static_cast<std::size_t>(cellOffset(1, 25))] != 'Z'; };

    mark();
    status.refreshClock();  // the first refresh always draws
    EXPECT_TRUE(drawn());
    EXPECT_EQ(status.lastShownMinute(), 5);

    mark();
    fake.delay(30000);  // 9:05:30
    status.refreshClock();
    EXPECT_FALSE(drawn());

    // The mark is still there, because the refresh at 9:05:30 drew nothing; the two delays of
    // 30000 ms make up the full minute.
    fake.delay(30000);  // 9:06:00
    status.refreshClock();
    EXPECT_TRUE(drawn());
    EXPECT_EQ(rowText(screen.screenCells(), 25, 34, 55), "Sun 03.07.1994   09:06");
    mark();
    status.refreshClock();
    EXPECT_FALSE(drawn());
}

TEST_F(StatusLineTest, AMinuteInTerminalModeKeepsTheTerminalsWindowAndCursor) {
    terminal.enter();
    screen.setWindow(1, 1, 80, 24);
    screen.selectColors(config::ColourRole::terminal);
    screen.writeText("login: ");
    status.refreshClock();
    EXPECT_EQ(rowText(screen.screenCells(), 25, 15, 32), "Terminal mode     ");
    EXPECT_EQ(screen.cursorColumn(), 8);
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.currentAttribute(), 0x0A);
    screen.writeText("x");
    EXPECT_EQ(rowText(screen.screenCells(), 1, 1, 8), "login: x");
}

TEST_F(StatusLineTest, TitleLineColumnsAndCut) {
    status.writeTitleLine(messages.titleText, true);
    EXPECT_EQ(messages.titleText.size(), 78u);
    EXPECT_EQ(rowText(screen.screenCells(), 1, 2, 10), "F1=Help  ");
    EXPECT_EQ(rowText(screen.screenCells(), 1, 11, 17), "F2=SH/D");
    EXPECT_EQ(rowText(screen.screenCells(), 1, 20, 24), "F4=cs");
    EXPECT_EQ(rowText(screen.screenCells(), 1, 48, 54), "F3=SH/W");
    EXPECT_EQ(rowText(screen.screenCells(), 1, 57, 62), "F9=sh ");
    EXPECT_EQ(rowText(screen.screenCells(), 1, 65, 80), "F10=SH/COUNTRY  ");
    EXPECT_EQ(attributeAt(screen.screenCells(), 80, 1), 0x70);

    // A longer text is cut to 79, so the one-row window never scrolls.
    status.writeTitleLine(std::string(100, 'T'), false);
    EXPECT_EQ(rowText(screen.screenCells(), 1), std::string(79, 'T') + " ");
    // Left with the spot window as output window.
    EXPECT_EQ(screen.video().cursorRow, 2);
}

TEST_F(StatusLineTest, ScrollStatusTextColumns) {
    const std::string text = scrollStatusText(messages);
    ASSERT_EQ(text.size(), 80u);
    // Unlike the status row this one fills all 80 columns, with pieces of 14, 18, 36 and 12
    // characters.
    const std::string want = Row(80)
                                 .at(1, " MOLVEN 5.0   ")
                                 .at(15, "Scroll-back       ")
                                 .at(33, " \x18 , \x19 , PgUp , PgDn , Home , End   ")
                                 .at(69, "   Exit:Esc ")
                                 .text;
    EXPECT_EQ(text, want);
}

TEST(StatusLineFolder, ReadLogFolderDropsOnlyATrailingSlash) {
    struct Case {
        std::string directory, folder;
    };
    // The slash is dropped even when it is the whole path, so "/" gives an empty folder. The last
    // path has 84 characters and must come back uncut.
    const Case cases[] = {
        {"/home/op/ham", "/home/op/ham"},
        {"/", ""},
        {"/srv/logs/", "/srv/logs"},
        {"/a/very/long/folder/name/that/goes/on/and/on/well/past/sixty/seven/characters/in/all",
         "/a/very/long/folder/name/that/goes/on/and/on/well/past/sixty/seven/characters/in/all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        // The directory is given when the platform is built, so each case builds its own set of
        // objects and the fixture is not used.
        platform::FakePlatform pc{c.directory};
        config::Settings settings;
        config::MessageTable messages = molven::testing::testMessages();
        Screen screen{pc, settings};
        TerminalMode terminal;
        Toggles toggles{pc, settings, screen, messages, terminal};
        StatusLine status{pc, screen, messages, settings, terminal, toggles};
        status.readLogFolder();
        EXPECT_EQ(status.logFolder(), c.folder);
    }
}

}  // namespace
}  // namespace molven::ui
