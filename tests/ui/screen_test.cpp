/*
 * Drives a Screen over the fake platform and checks the cells, attributes, cursor and mouse
 * pointer that result. Text goes in through a window and its current colours, and is read back
 * from the cells of the whole screen. Cursor positions from the screen object count from 1 within
 * the window, while those from `video()` and the rows given to `rowText` count from 1 on the
 * screen, so many expected values differ by the window's corner. In the tests of late painting the
 * order of checks matters, because reading the cells is itself a use that paints what is still
 * owed.
 */
#include "ui/screen.h"

#include "platform/fake/fake_platform.h"
#include "support/screen_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace molven::ui {
namespace {

using molven::testing::attributeAt;
using molven::testing::rowText;

class ScreenTest : public ::testing::Test {
protected:
    // The pointer starts out shown, so a test can tell a hide from no change, and the cells start
    // blank, which the row comparisons count on.
    ScreenTest() {
        fake.startMouse();
        screen.setMouseCursorShown(true);
        screen.clearWindow();
    }

    // Members are constructed in this order and destroyed in reverse, so `fake` and `settings`
    // must stay above `screen`, which is built from them.
    platform::FakePlatform fake;
    config::Settings settings = molven::testing::testSettings();
    Screen screen{fake, settings};
};

// --- writeText: wrap, scroll and the three control bytes ---

TEST_F(ScreenTest, WriteTextWrapsAndScrollsInsideTheWindow) {
    struct Case {
        const char* name;
        std::string text;
        std::array<std::string, 3> rows;  // rows 2..4, columns 3..6
        int column, row;                  // window-relative cursor after
    };
    // The window is 4 cells wide and 3 high, so 12 characters fill it. The twelfth scrolls at
    // once: "abcd" is lost and the cursor waits at column 1 of row 3. LF keeps the column: after
    // "ab", CR and X the cursor is in column 2, so Y lands there one row down. BS only moves, so
    // the b stays until something is written over it.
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
        // The whole screen is blanked in 7 on 0 before the small window is set, so no text of the
        // case before can pass for a result of this one.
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
        // The offsets are the window's left column and top row less one: after "ab" the window
        // cursor (3, 1) is screen cell (5, 2).
        EXPECT_EQ(screen.video().cursorRow, 1 + c.row);
    }
}

TEST_F(ScreenTest, ScrolledInRowsTakeTheCurrentColours) {
    screen.setWindow(1, 2, 80, 3);
    screen.setForeground(14);
    screen.setBackground(1);
    screen.clearWindow();
    // Leaves the cursor on row 3, the bottom of this two-row window, so the next LF has to scroll.
    screen.writeText("a\n");
    screen.setBackground(4);
    screen.writeText("\n");
    EXPECT_EQ(rowText(screen.screenCells(), 2, 1, 1), " ");
    // The blank row that moved up keeps the colours it was cleared in, 14 on 1 (1 * 16 + 14 =
    // 0x1E); only the row that came in at the bottom has the new background, 0x4E.
    EXPECT_EQ(attributeAt(screen.screenCells(), 1, 2), 0x1E);
    EXPECT_EQ(attributeAt(screen.screenCells(), 5, 3), 0x4E);
}

TEST_F(ScreenTest, TheBottomRightCellOfAOneRowWindowBlanksTheRow) {
    screen.setWindow(1, 25, 80, 25);
    screen.writeText(std::string(79, 'x'));
    EXPECT_EQ(rowText(screen.screenCells(), 25), std::string(79, 'x') + " ");
    EXPECT_EQ(screen.cursorColumn(), 80);
    // The 80th character fills the last cell, which scrolls the window at once. With a single row
    // the scroll discards all of it, the y included. The cursor row is then 1 in the window, which
    // is row 25 of the screen.
    screen.writeText("y");
    EXPECT_EQ(rowText(screen.screenCells(), 25), std::string(80, ' '));
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.cursorRow(), 1);
}

TEST_F(ScreenTest, ClearWindowFillsOnlyTheWindowAndHomesTheCursor) {
    screen.setWindow(1, 1, 80, 25);
    // One character short of the 80 x 25 = 2000 cells, as filling the last one would scroll the
    // screen and leave a blank row.
    screen.writeText(std::string(2000 - 1, '#'));
    screen.setWindow(10, 5, 12, 6);
    screen.setForeground(15);
    screen.setBackground(4);
    // Away from the corner, so that the cursor at (10, 5) afterwards can only come from the
    // clearing.
    screen.moveCursor(2, 2);
    screen.clearWindow();
    // Columns 9 and 13 lie just outside the window's 10 to 12, so the # at each end shows that the
    // fill stopped at the edges.
    EXPECT_EQ(rowText(screen.screenCells(), 5, 9, 13), "#   #");
    EXPECT_EQ(rowText(screen.screenCells(), 6, 9, 13), "#   #");
    EXPECT_EQ(rowText(screen.screenCells(), 7, 9, 13), "#####");
    EXPECT_EQ(attributeAt(screen.screenCells(), 11, 6), 0x4F);
    EXPECT_EQ(screen.video().cursorColumn, 10);
    EXPECT_EQ(screen.video().cursorRow, 5);
}

TEST_F(ScreenTest, MoveCursorOutsideTheWindowIsIgnored) {
    screen.setWindow(1, 2, 80, 24);
    // The last row of this 23-row window, and valid. The next three calls each break one limit:
    // column 81, row 24 (on the screen, but below the window) and column 0.
    screen.moveCursor(5, 23);
    screen.moveCursor(81, 1);
    screen.moveCursor(1, 24);
    screen.moveCursor(0, 3);
    EXPECT_EQ(screen.cursorColumn(), 5);
    EXPECT_EQ(screen.cursorRow(), 23);
    EXPECT_EQ(screen.video().cursorRow, 24);
}

// An attribute is background * 16 + foreground: 0x2E is 14 on 2, 0x0A is 10 on 0.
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
    // If this second hide recorded the current shape, it would record the hidden one (32, 0), and
    // the show below would bring back an invisible cursor.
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
    // The same check the other way round: the flag says shown while the driver's pointer is
    // hidden, so the show that follows must leave it hidden.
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
    // Row 9 of a window that begins on screen row 2 is screen row 10, where "second" is looked for
    // below.
    screen.moveCursor(2, 9);
    screen.writeText("second");
    screen.saveScreen(2);  // slot 2 does not remember the cursor
    screen.setWindow(1, 1, 80, 25);
    screen.clearWindow();

    // The window of the saves again, so that cursor (7, 3) means the same cell as it did then.
    screen.setWindow(1, 2, 80, 24);
    screen.restoreScreen(2);
    EXPECT_EQ(rowText(screen.screenCells(), 10, 2, 7), "second");
    // At the save of slot 2 the cursor stood at (8, 9), after "second"; getting (7, 3) shows that
    // the position comes from the save of slot 1.
    EXPECT_EQ(screen.cursorColumn(), 7);
    EXPECT_EQ(screen.cursorRow(), 3);

    screen.restoreScreen(1);
    EXPECT_EQ(rowText(screen.screenCells(), 2, 1, 5), "first");
    // Slot 1 was saved before "second" was written, so blanks here show that the later save of
    // slot 2 left it alone.
    EXPECT_EQ(rowText(screen.screenCells(), 10, 2, 7), "      ");
}

TEST_F(ScreenTest, SaveAndRestoreLeaveThePointerShown) {
    screen.allocateImages();
    for (int slot : {1, 2}) {
        SCOPED_TRACE(slot);
        // Hidden before the save and again before the restore, so that each has to show the
        // pointer itself.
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

// --- late painting ---

// The late part ("LATE" at the start of row 5) is painted once, before the
// first use of the cells after paintLate, whatever that use is; what the
// use itself does comes after it, as if the part had been painted at once.
TEST_F(ScreenTest, TheLatePartIsPaintedOnceBeforeTheNextUseOfTheCells) {
    struct Case {
        const char* use;
        std::function<void(Screen&)> act;
        const char* row5;
    };
    // `row5` tells painting first from painting last: a write before the part would leave "LATE"
    // instead of "xATE". The scroll carries the painted part up to row 4, and the restore of slot
    // 1 covers it with the image taken before it.
    const Case cases[] = {
        {"a read", [](Screen& s) { (void)std::as_const(s).screenCells(); }, "LATE"},
        {"a write over it",
         [](Screen& s) {
             s.moveCursor(1, 5);
             s.writeText("x");
         },
         "xATE"},
        {"a scroll of the window",
         [](Screen& s) {
             s.moveCursor(1, 25);
             s.writeText("\n");
         },
         "    "},
        {"a save, then a clear and the restore",
         [](Screen& s) {
             s.saveScreen(2);
             s.clearWindow();
             s.restoreScreen(2);
         },
         "LATE"},
        {"a restore of an image saved before", [](Screen& s) { s.restoreScreen(1); }, "    "},
        {"the platform about to show it", [](Screen& s) { s.video().finishDrawing(); }, "LATE"},
    };
    screen.allocateImages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        screen.clearWindow();
        screen.saveScreen(1);
        int paints = 0;
        bool pointerHidden = false;
        const Screen::LatePainter painter = [&](Screen::Cells cells) {
            ++paints;
            pointerHidden = !fake.mousePointerShown();
            for (int i = 0; i < 4; ++i) cells[static_cast<std::size_t>(cellOffset(1 + i, 5))] = "LATE"[i];
        };
        screen.paintLate(&c, painter);
        // Asking again for the same owner while its part is still owed must not make it two
        // paintings.
        screen.paintLate(&c, painter);
        screen.moveCursor(3, 3);  // the cursor is no use of the cells
        EXPECT_EQ(paints, 0);
        c.act(screen);
        EXPECT_EQ(paints, 1);
        EXPECT_TRUE(pointerHidden);
        EXPECT_TRUE(fake.mousePointerShown());
        EXPECT_EQ(rowText(screen.screenCells(), 5, 1, 4), c.row5);
        EXPECT_EQ(paints, 1);
        // The painter refers to `paints` and `pointerHidden`, which end with this pass of the
        // loop, so the screen has to let go of it here.
        screen.releaseLatePainter(&c);
    }
}

// Two owners of late parts, as two spot windows over one screen: what the
// first left owed is painted before the second's part, and before the
// owner lets go; an owner that has no painter any more lets go of nothing.
TEST_F(ScreenTest, ALatePartOwedIsPaintedBeforeAnotherOwnersAndBeforeItsOwnerLetsGo) {
    std::string painted;
    const auto painterOf = [&](char mark) {
        // `mark` is captured by value, as the parameter is gone once `painterOf` returns;
        // `painted` is shared by both painters and records their order.
        return [&painted, mark](Screen::Cells cells) {
            painted += mark;
            cells[static_cast<std::size_t>(cellOffset(1, 5))] = static_cast<std::uint8_t>(mark);
        };
    };
    const Screen::LatePainter first = painterOf('1');
    const Screen::LatePainter second = painterOf('2');
    // Only the addresses matter, as the identities of two owners.
    const int owners[2] = {};
    screen.paintLate(&owners[0], first);
    screen.paintLate(&owners[1], second);
    EXPECT_EQ(painted, "1");
    // The first owner's part was painted when the second asked, so nothing is owed to it, and the
    // second's part must stay unpainted.
    screen.releaseLatePainter(&owners[0]);
    EXPECT_EQ(painted, "1");
    screen.releaseLatePainter(&owners[1]);
    EXPECT_EQ(painted, "12");
    // Both painters write the same cell, so the mark left there is that of the last one to paint.
    EXPECT_EQ(rowText(screen.screenCells(), 5, 1, 1), "2");
    screen.paintLate(&owners[0], first);
    screen.releaseLatePainter(&owners[0]);
    EXPECT_EQ(painted, "121");
    // A use of the cells after the release: the string stays as it was, so the released painter is
    // not called again.
    screen.writeText("x");
    EXPECT_EQ(painted, "121");
}

}  // namespace
}  // namespace molven::ui
