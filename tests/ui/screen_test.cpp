#include "ui/screen.h"

#include "platform/fake/fake_platform.h"
#include "support/screen_support.h"

#include <gtest/gtest.h>

namespace molven::ui {
namespace {

using molven::testing::attributeAt;
using molven::testing::GoldenScreen;
using molven::testing::rowText;
using molven::testing::sameScreen;
using platform::MouseEvent;

class ScreenTest : public ::testing::Test {
protected:
    ScreenTest() {
        fake.startMouse();
        screen.setMouseCursorShown(true);
        screen.clearWindow();
    }

    platform::FakePlatform fake;
    config::Settings settings = molven::testing::testSettings();
    config::MessageTable messages = molven::testing::testMessages();
    Screen screen{fake, settings, messages};
};

// --- writeText: wrap, scroll and the three control bytes ---

TEST_F(ScreenTest, WriteTextWrapsAndScrollsInsideTheWindow) {
    struct Case {
        const char* name;
        std::string text;
        std::array<std::string, 3> rows;  // rows 2..4, columns 3..6
        int column, row;                  // window-relative cursor after
    };
    const Case cases[] = {
        {"fits", "ab", {"ab  ", "    ", "    "}, 3, 1},
        {"wraps at the right edge", "abcdef", {"abcd", "ef  ", "    "}, 3, 2},
        {"exactly one row", "abcd", {"abcd", "    ", "    "}, 1, 2},
        {"last cell scrolls at once", "abcdefghijkl", {"efgh", "ijkl", "    "}, 1, 3},
        {"scrolls twice", "abcdefghijklmnop", {"ijkl", "mnop", "    "}, 1, 3},
        {"CR returns, LF goes down", "ab\rX\nY", {"Xb  ", " Y  ", "    "}, 3, 2},
        {"LF on the bottom row scrolls", "a\n\n\nb", {"    ", "    ", " b  "}, 3, 3},
        {"BS moves left but not past column 1", "\bab\b\bX", {"Xb  ", "    ", "    "}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen.setWindow(1, 1, 80, 25);
        screen.setForeground(7);
        screen.setBackground(0);
        screen.clearWindow();
        screen.setWindow(3, 2, 6, 4);
        screen.setForeground(14);
        screen.setBackground(1);
        screen.writeText(c.text);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(rowText(screen.screenCells(), r + 2, 3, 6), c.rows[static_cast<std::size_t>(r)])
                << "row " << r + 2;
        // Nothing outside the window is touched.
        EXPECT_EQ(rowText(screen.screenCells(), 2, 1, 2), "  ");
        EXPECT_EQ(rowText(screen.screenCells(), 5, 3, 6), "    ");
        EXPECT_EQ(screen.cursorColumn(), c.column);
        EXPECT_EQ(screen.cursorRow(), c.row);
        // The hardware cursor is the window cursor on the screen.
        EXPECT_EQ(screen.video().cursorColumn, 2 + c.column);
        EXPECT_EQ(screen.video().cursorRow, 1 + c.row);
    }
}

TEST_F(ScreenTest, ScrolledInRowsTakeTheCurrentColours) {
    screen.setWindow(1, 2, 80, 3);
    screen.setForeground(14);
    screen.setBackground(1);
    screen.clearWindow();
    screen.writeText("a\n");
    screen.setBackground(4);
    screen.writeText("\n");
    EXPECT_EQ(rowText(screen.screenCells(), 2, 1, 1), " ");
    EXPECT_EQ(attributeAt(screen.screenCells(), 1, 2), 0x1E);
    EXPECT_EQ(attributeAt(screen.screenCells(), 5, 3), 0x4E);
}

TEST_F(ScreenTest, TheBottomRightCellOfAOneRowWindowBlanksTheRow) {
    screen.setWindow(1, 25, 80, 25);
    screen.writeText(std::string(79, 'x'));
    EXPECT_EQ(rowText(screen.screenCells(), 25), std::string(79, 'x') + " ");
    EXPECT_EQ(screen.cursorColumn(), 80);
    screen.writeText("y");
    EXPECT_EQ(rowText(screen.screenCells(), 25), std::string(80, ' '));
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.cursorRow(), 1);
}

TEST_F(ScreenTest, ClearWindowFillsOnlyTheWindowAndHomesTheCursor) {
    screen.setWindow(1, 1, 80, 25);
    screen.writeText(std::string(2000 - 1, '#'));
    screen.setWindow(10, 5, 12, 6);
    screen.setForeground(15);
    screen.setBackground(4);
    screen.moveCursor(2, 2);
    screen.clearWindow();
    EXPECT_EQ(rowText(screen.screenCells(), 5, 9, 13), "#   #");
    EXPECT_EQ(rowText(screen.screenCells(), 6, 9, 13), "#   #");
    EXPECT_EQ(rowText(screen.screenCells(), 7, 9, 13), "#####");
    EXPECT_EQ(attributeAt(screen.screenCells(), 11, 6), 0x4F);
    EXPECT_EQ(screen.video().cursorColumn, 10);
    EXPECT_EQ(screen.video().cursorRow, 5);
}

TEST_F(ScreenTest, MoveCursorOutsideTheWindowIsIgnored) {
    screen.setWindow(1, 2, 80, 24);
    screen.moveCursor(5, 23);
    screen.moveCursor(81, 1);
    screen.moveCursor(1, 24);
    screen.moveCursor(0, 3);
    EXPECT_EQ(screen.cursorColumn(), 5);
    EXPECT_EQ(screen.cursorRow(), 23);
    EXPECT_EQ(screen.video().cursorRow, 24);
}

TEST_F(ScreenTest, SelectColorsTakesTheTwoTableEntries) {
    screen.selectColors(config::ColourRole::userLine);
    EXPECT_EQ(screen.currentAttribute(), 0x2E);
    screen.selectColors(config::ColourRole::terminal);
    EXPECT_EQ(screen.currentAttribute(), 0x0A);
}

// --- cursor and mouse pointer ---

TEST_F(ScreenTest, TwoHidesAndOneShowGiveBackTheFirstShape) {
    EXPECT_TRUE(screen.cursorVisible());
    const std::uint8_t start = screen.video().cursorStart;
    const std::uint8_t end = screen.video().cursorEnd;
    screen.hideCursor();
    EXPECT_EQ(screen.video().cursorStart, 32);
    EXPECT_EQ(screen.video().cursorEnd, 0);
    EXPECT_FALSE(screen.cursorVisible());
    screen.hideCursor();
    screen.showCursor();
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.video().cursorStart, start);
    EXPECT_EQ(screen.video().cursorEnd, end);
}

TEST_F(ScreenTest, MouseRequestsGoToTheDriverOnlyWhenTheFlagChanges) {
    screen.hideMouse();
    EXPECT_FALSE(screen.mouseCursorShown());
    EXPECT_FALSE(fake.mousePointerShown());
    // The driver's pointer shown behind the program's back: a second hide
    // is not passed on, as the flag already says hidden.
    fake.showMousePointer();
    screen.hideMouse();
    EXPECT_TRUE(fake.mousePointerShown());
    screen.showMouse();
    EXPECT_TRUE(screen.mouseCursorShown());
    fake.hideMousePointer();
    screen.showMouse();
    EXPECT_FALSE(fake.mousePointerShown());
}

TEST_F(ScreenTest, SetMousePositionPassesDriverCoordinatesUnchanged) {
    screen.setMousePosition(320, 100);
    EXPECT_EQ(fake.mouseX(), 320);
    EXPECT_EQ(fake.mouseY(), 100);
}

// --- images ---

TEST_F(ScreenTest, RestoreOfEitherSlotPutsTheCursorWhereSaveOfSlotOneFoundIt) {
    screen.allocateImages();
    screen.setWindow(1, 2, 80, 24);
    screen.writeText("first");
    screen.moveCursor(7, 3);
    screen.saveScreen(1);
    screen.moveCursor(2, 9);
    screen.writeText("second");
    screen.saveScreen(2);  // slot 2 does not remember the cursor
    screen.setWindow(1, 1, 80, 25);
    screen.clearWindow();

    screen.setWindow(1, 2, 80, 24);
    screen.restoreScreen(2);
    EXPECT_EQ(rowText(screen.screenCells(), 10, 2, 7), "second");
    EXPECT_EQ(screen.cursorColumn(), 7);
    EXPECT_EQ(screen.cursorRow(), 3);

    screen.restoreScreen(1);
    EXPECT_EQ(rowText(screen.screenCells(), 2, 1, 5), "first");
    EXPECT_EQ(rowText(screen.screenCells(), 10, 2, 7), "      ");
}

TEST_F(ScreenTest, SaveAndRestoreLeaveThePointerShown) {
    screen.allocateImages();
    for (int slot : {1, 2}) {
        SCOPED_TRACE(slot);
        screen.hideMouse();
        screen.saveScreen(slot);
        EXPECT_TRUE(screen.mouseCursorShown());
        EXPECT_TRUE(fake.mousePointerShown());
        screen.hideMouse();
        screen.restoreScreen(slot);
        EXPECT_TRUE(screen.mouseCursorShown());
        EXPECT_TRUE(fake.mousePointerShown());
    }
}

// --- boxes ---

// The screen before a box: a full-screen pattern so that the shadow's kept
// characters show.
void fillPattern(Screen& screen) {
    screen.setWindow(1, 1, 80, 25);
    screen.setForeground(7);
    screen.setBackground(1);
    for (int i = 0; i < 1999; ++i) screen.writeChar(static_cast<std::uint8_t>('a' + i % 26));
}

TEST_F(ScreenTest, DrawBoxGolden) {
    struct Case {
        const char* name;
        std::uint16_t equipmentWord;
        bool shadow;
        bool shaded;
    };
    const Case cases[] = {
        {"colour display with shadow", 0x0020, true, true},
        {"monochrome display has no shadow", 0x0030, true, false},
        {"colour display without shadow", 0x0020, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillPattern(screen);
        screen.setVideoSegment(videoSegmentFor(c.equipmentWord));
        GoldenScreen want(screen.screenCells());
        // Box over spot-window rows 3..6 (screen rows 4..7), columns 10..20.
        const std::uint8_t box = attributeOf(14, 4);
        if (c.shaded) {
            for (int col = 11; col <= 23; ++col) want.attribute(col, 8, shadowAttribute);
            for (int r = 5; r <= 7; ++r) want.attribute(22, r, shadowAttribute).attribute(23, r, shadowAttribute);
        }
        for (int r = 4; r <= 7; ++r) want.text(9, r, std::string(13, ' '), box);
        want.text(10, 4, "\xC9" + std::string(9, '\xCD') + "\xBB", box);
        for (int r = 5; r <= 6; ++r) want.text(10, r, "\xBA", box).text(20, r, "\xBA", box);
        want.text(10, 7, "\xC8" + std::string(9, '\xCD') + "\xBC", box);

        screen.showCursor();
        screen.showMouse();
        screen.drawBox(10, 3, 20, 6, FrameStyle::double_, c.shadow, 14, 4);
        EXPECT_TRUE(sameScreen(screen.screenCells(), want.cells));
        EXPECT_FALSE(screen.cursorVisible());
        EXPECT_FALSE(screen.mouseCursorShown());
        EXPECT_EQ(screen.currentAttribute(), box);
        // Left with the spot window as the output window.
        screen.moveCursor(1, 23);
        EXPECT_EQ(screen.video().cursorRow, 24);
    }
}

TEST_F(ScreenTest, SingleFrameNoticeIsCentredOnItsText) {
    fillPattern(screen);
    screen.drawNotice("Printer not ready", 15, 4);  // 17 characters: left 30, right 50
    const std::uint8_t box = attributeOf(15, 4);
    EXPECT_EQ(rowText(screen.screenCells(), 12), rowText(screen.screenCells(), 12, 1, 28) + " \xDA" +
                                                     std::string(19, '\xC4') + "\xBF " +
                                                     rowText(screen.screenCells(), 12, 52, 80));
    EXPECT_EQ(rowText(screen.screenCells(), 13, 29, 51), " \xB3 Printer not ready \xB3 ");
    EXPECT_EQ(rowText(screen.screenCells(), 14, 29, 51), " \xC0" + std::string(19, '\xC4') + "\xD9 ");
    EXPECT_EQ(attributeAt(screen.screenCells(), 32, 13), box);
    EXPECT_EQ(attributeAt(screen.screenCells(), 52, 15), shadowAttribute);
}

// --- the two waits ---

MouseEvent press(std::uint8_t buttons, std::uint8_t column, std::uint8_t row) {
    return {MouseEvent::press, buttons, column, row};
}

TEST_F(ScreenTest, WaitYesNoAnswers) {
    constexpr std::uint8_t yesColumn = 49, noColumn = 51, row = 14;
    struct Case {
        const char* name;
        std::vector<platform::KeyCode> keys;
        std::vector<MouseEvent> clicks;
        bool answer;
    };
    const Case cases[] = {
        {"Y", {0x1559}, {}, true},
        {"y", {0x1579}, {}, true},
        {"N", {0x314E}, {}, false},
        {"n", {0x316E}, {}, false},
        {"Esc", {0x011B}, {}, false},
        {"an extended key and other letters are ignored", {0x3B00, 0x1E61, 0x1579}, {}, true},
        {"right click anywhere", {}, {press(2, 3, 3)}, false},
        {"left click on the yes letter", {}, {press(1, yesColumn, row)}, true},
        {"left click on the no letter", {}, {press(1, noColumn, row)}, false},
        {"left click elsewhere does nothing", {0x1559}, {press(1, yesColumn, row + 1)}, true},
        {"both buttons on the yes letter", {}, {press(3, yesColumn, row)}, true},
        {"auto-repeat is not a press", {0x314E}, {{MouseEvent::autoRepeat, 1, yesColumn, row}}, false},
        {"the click of the same pass wins over the key", {0x1559}, {press(2, 0, 0)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakePlatform pc;
        pc.startMouse();
        Screen s(pc, settings, messages);
        for (auto k : c.keys) pc.pushKey(k);
        for (auto e : c.clicks) pc.pushMouse(e);
        EXPECT_EQ(s.waitYesNo(yesColumn, noColumn, row), c.answer);
        EXPECT_EQ(s.answerYes(), c.answer);
        EXPECT_TRUE(pc.scriptDone());
    }
}

TEST_F(ScreenTest, WaitYesNoSleepsInThePlatformUntilAnAnswerArrives) {
    fake.atIdle([] {});
    fake.atIdle([&] { fake.pushKey(0x1579); });
    EXPECT_TRUE(screen.waitYesNo(49, 51, 14));
    EXPECT_TRUE(fake.scriptDone());
    // Nothing scripted: the wait gives up through the fake rather than spinning.
    fake.setIdleLimit(3);
    EXPECT_THROW(screen.waitYesNo(49, 51, 14), platform::FakePlatform::ScriptExhausted);
}

TEST_F(ScreenTest, WaitAnyInputEndsOnAnyKeyOrAnyButtonPress) {
    struct Case {
        const char* name;
        std::vector<platform::KeyCode> keys;
        std::vector<MouseEvent> clicks;
    };
    const Case cases[] = {
        {"a letter", {0x1E61}, {}},
        {"F1", {0x3B00}, {}},
        {"a left click", {}, {press(1, 0, 0)}},
        {"a right click", {}, {press(2, 79, 24)}},
        {"auto-repeat does not end it, the key after it does", {0x011B}, {{MouseEvent::autoRepeat, 1, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakePlatform pc;
        pc.startMouse();
        Screen s(pc, settings, messages);
        for (auto e : c.clicks) pc.pushMouse(e);
        if (!c.clicks.empty() && c.clicks[0].kind != MouseEvent::press) {
            pc.atIdle([&pc, &c] { pc.pushKey(c.keys[0]); });
        } else {
            for (auto k : c.keys) pc.pushKey(k);
        }
        s.waitAnyInput();
        EXPECT_TRUE(pc.scriptDone());
    }
}

TEST_F(ScreenTest, ToneSoundsThroughThePlatform) {
    screen.tone(1000, 700);
    ASSERT_EQ(fake.tones().size(), 1u);
    EXPECT_EQ(fake.tones()[0], (platform::FakePlatform::Tone{1000, 700}));
}

}  // namespace
}  // namespace molven::ui
