// The spot window's redraw and the scroll-back view over the SpotList.
#include "ui/spot_window.h"

#include "platform/fake/fake_platform.h"
#include "platform/key_codes.h"
#include "support/screen_support.h"
#include "ui/status_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace molven::ui {
namespace {

using molven::testing::attributeAt;
using molven::testing::GoldenScreen;
using molven::testing::rowText;
using molven::testing::sameScreen;
using platform::extendedKey;
using platform::KeyCode;
using platform::MouseEvent;
namespace scan = platform::scan;

constexpr KeyCode esc = platform::key::esc, home = extendedKey(scan::home), up = extendedKey(scan::up),
                  pgUp = extendedKey(scan::pageUp), end = extendedKey(scan::end), down = extendedKey(scan::down),
                  pgDn = extendedKey(scan::pageDown);
// The scan code of the key that opened the view.
constexpr std::uint8_t openHome = scan::home, openUp = scan::up, openPgUp = scan::pageUp;

// Record n as an 80-character display line that starts "L" and its number.
std::string record(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "L%03d ", n);
    std::string line = text;
    line.resize(80, static_cast<char>('a' + n % 26));
    return line;
}

// A step of the view: a key or a mouse event.
struct Input {
    std::optional<KeyCode> key;
    std::optional<MouseEvent> click;
};
Input key(KeyCode k) { return {k, std::nullopt}; }
// Left button on row 25 at column c (from 1), pressed or held.
Input click(int column, std::uint8_t kind = MouseEvent::press, std::uint8_t buttons = 1, int row = 25) {
    return {std::nullopt,
            MouseEvent{kind, buttons, static_cast<std::uint8_t>(column - 1), static_cast<std::uint8_t>(row - 1)}};
}
Input held(int column) { return click(column, MouseEvent::autoRepeat); }

class SpotWindowTest : public ::testing::Test {
protected:
    SpotWindowTest() {
        fake.startMouse();
        screen.setMouseCursorShown(true);
        screen.allocateImages();
        spots.fillInitialLines(blank);
        // The main screen as start-up leaves it.
        screen.setWindow(1, 1, 80, 25);
        screen.selectColors(config::ColourRole::titleStatus);
        screen.clearWindow();
        screen.writeText("title");
        screen.setWindow(1, 2, 80, 24);
        screen.selectColors(config::ColourRole::spotWindow);
        screen.clearWindow();
        const std::string scroll = scrollStatusText(messages);
        for (int c = 1; c <= 80; ++c) {
            screen.scrollBackImage()[static_cast<std::size_t>(cellOffset(c, 25))] =
                static_cast<std::uint8_t>(scroll[static_cast<std::size_t>(c - 1)]);
            screen.scrollBackImage()[static_cast<std::size_t>(cellOffset(c, 25)) + 1] = 0x70;
        }
    }

    void addLines(int count) {
        for (int n = 1; n <= count; ++n) spots.appendSpotLine(record(n), base::RecordKind::DxLine);
    }

    // The number of the line on screen row `row`, 0 for a blank row.
    int lineOnRow(int row) const {
        const std::string text = rowText(screen.screenCells(), row, 1, 4);
        return text[0] == 'L' ? std::stoi(text.substr(1)) : 0;
    }

    // The record on row 1 of the page the view shows, after checking that
    // rows 2 to 24 follow it (blank past `lastRecord`) and row 25 still
    // holds the scroll status line; -1 when they do not.
    int shownPageTop(int lastRecord) const {
        const int top = lineOnRow(1);
        bool whole = rowText(screen.screenCells(), 25, 1, 80) == scrollStatusText(messages);
        for (int row = 2; row <= 24; ++row) {
            const int want = top + row - 1 <= lastRecord ? top + row - 1 : 0;
            if (lineOnRow(row) != want) whole = false;
        }
        return whole ? top : -1;
    }

    // Opens the view with `opening`, feeds `inputs` one per idle wait and
    // gives the first line shown before the first input and after each.
    std::vector<int> runView(std::uint8_t opening, const std::vector<Input>& inputs, Input leave = key(esc)) {
        std::vector<int> tops;
        auto feed = [this, &tops](const Input& input) {
            return [this, &tops, input] {
                tops.push_back(lineOnRow(1));
                if (input.key) fake.pushKey(*input.key);
                if (input.click) fake.pushMouse(*input.click);
            };
        };
        for (const Input& input : inputs) fake.atIdle(feed(input));
        fake.atIdle(feed(leave));
        window.scrollBack(opening);
        EXPECT_TRUE(fake.scriptDone());
        return tops;
    }

    platform::FakePlatform fake;
    config::Settings settings = molven::testing::testSettings();
    config::MessageTable messages = molven::testing::testMessages();
    Screen screen{fake, settings};
    SpotList spots{settings};
    ScreenSaver saver;
    TerminalMode terminal;
    SpotWindow window{fake, screen, spots, saver, terminal, messages};
    const std::uint8_t blank = 0x17;     // pair 1/2
    const std::uint8_t userLine = 0x2E;  // pair 3/4
};

TEST_F(SpotWindowTest, RedrawShowsTheNewestLinesAndParksTheCursorBelowThem) {
    struct Case {
        int lines;
        int firstShown;  // line on screen row 2
        int lastRow;     // last screen row written
        int cursorRow;   // screen row of the cursor
    };
    const Case cases[] = {
        {0, 0, 1, 2}, {5, 1, 6, 7}, {22, 1, 23, 24}, {23, 2, 23, 24}, {400, 379, 23, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        SpotList list{settings};
        list.fillInitialLines(blank);
        for (int n = 1; n <= c.lines; ++n) list.appendSpotLine(record(n), base::RecordKind::DxLine);
        SpotWindow w{fake, screen, list, saver, terminal, messages};
        screen.setWindow(1, 2, 80, 24);
        screen.selectColors(config::ColourRole::spotWindow);
        screen.clearWindow();
        GoldenScreen want(screen.screenCells());
        for (int r = 2; r <= c.lastRow; ++r) want.text(1, r, record(c.firstShown + r - 2), userLine);

        screen.moveCursor(40, 10);
        w.redrawSpotWindow();
        EXPECT_TRUE(sameScreen(screen.screenCells(), want.cells));
        EXPECT_EQ(screen.video().cursorColumn, 1);
        EXPECT_EQ(screen.video().cursorRow, c.cursorRow);
        EXPECT_TRUE(screen.mouseCursorShown());
    }
}

TEST_F(SpotWindowTest, RedrawWakesABlankedScreenAndCountsAsActivity) {
    addLines(3);
    // The saver blanks the screen, and the idle count runs on.
    screen.moveCursor(1, 3);
    saver.activate(screen);
    for (int tick = 0; tick < 500; ++tick) saver.countIdleTick();
    ASSERT_EQ(rowText(screen.screenCells(), 1, 1, 5), std::string(5, '\0'));

    window.redrawSpotWindow();
    EXPECT_FALSE(saver.saverActive());
    EXPECT_EQ(saver.idleCount(), 0);
    EXPECT_EQ(rowText(screen.screenCells(), 1, 1, 5), "title");
    EXPECT_EQ(lineOnRow(4), 3);
    EXPECT_EQ(screen.video().cursorRow, 5);
    EXPECT_TRUE(screen.mouseCursorShown());
}

TEST_F(SpotWindowTest, ScrollBackMovesByKey) {
    struct Case {
        const char* name;
        int lines;
        std::uint8_t opening;
        std::vector<Input> inputs;
        std::vector<int> tops;  // first line shown: at opening, then after each input
    };
    const Case cases[] = {
        {"Up opens on the newest 24", 30, openUp, {}, {7}},
        {"PgUp opens on the 24 before them", 100, openPgUp, {}, {54}},
        {"PgUp with fewer than 47 lines opens at line 1", 40, openPgUp, {}, {1}},
        {"Home opens at line 1", 50, openHome, {}, {1}},
        {"fewer than 24 lines: every opening at line 1", 5, openUp, {}, {1}},
        {"Down at the newest page, then Up and Home",
         30,
         openUp,
         {key(down), key(up), key(up), key(home), key(up)},
         {7, 7, 6, 5, 1, 1}},
        {"PgDn from line 1 with 30 lines goes to the newest page", 30, openHome, {key(pgDn), key(pgDn)}, {1, 7, 7}},
        {"PgUp and PgDn by pages",
         100,
         openPgUp,
         {key(pgUp), key(pgUp), key(pgUp), key(pgDn), key(pgDn), key(pgDn), key(pgDn), key(down)},
         {54, 30, 6, 1, 25, 49, 73, 77, 77}},
        {"PgDn never goes past the newest page", 60, openUp, {key(pgUp), key(down), key(pgDn)}, {37, 13, 14, 37}},
        {"other keys are dropped",
         30,
         openUp,
         {key(0x1E61), key(extendedKey(scan::f1)), key(extendedKey(scan::left))},
         {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpotList list{settings};
        list.fillInitialLines(blank);
        for (int n = 1; n <= c.lines; ++n) list.appendSpotLine(record(n), base::RecordKind::DxLine);
        SpotWindow w{fake, screen, list, saver, terminal, messages};
        std::vector<int> tops;
        auto feed = [&](const Input& input) {
            return [&, input] {
                tops.push_back(lineOnRow(1));
                if (input.key) fake.pushKey(*input.key);
            };
        };
        for (const Input& input : c.inputs) fake.atIdle(feed(input));
        fake.atIdle(feed(key(esc)));
        w.scrollBack(c.opening);
        EXPECT_TRUE(fake.scriptDone());
        EXPECT_EQ(tops, c.tops);
    }
}

// PgDn near the end of the list: a whole page forward while one more
// page fits after it, else the newest page; never a page past the end.
// Each page is read back from the screen, all 24 rows of it.
TEST_F(SpotWindowTest, PgDnNearTheEndOfTheList) {
    struct Case {
        const char* name;
        int records;  // appended; the list keeps the newest 400
        std::uint8_t opening;
        std::vector<KeyCode> keys;
        std::vector<int> tops;  // record on row 1: at opening, then after each key
    };
    const Case cases[] = {
        {"23 lines: one page, PgDn stays", 23, openUp, {pgDn}, {1, 1}},
        {"24 lines: one full page, PgDn stays", 24, openUp, {pgDn, down, pgDn}, {1, 1, 1, 1}},
        {"25 lines: PgDn moves one line", 25, openHome, {pgDn, pgDn}, {1, 2, 2}},
        {"47 lines from line 1", 47, openPgUp, {pgDn, pgDn}, {1, 24, 24}},
        {"47 lines, PgUp then PgDn", 47, openUp, {pgUp, pgDn}, {24, 1, 24}},
        {"48 lines from line 1", 48, openHome, {pgDn, pgDn}, {1, 25, 25}},
        {"48 lines from the PgUp page", 48, openPgUp, {pgDn}, {2, 25}},
        {"49 lines: a whole page, then the last line", 49, openHome, {pgDn, pgDn, pgDn}, {1, 25, 26, 26}},
        {"49 lines from the PgUp page", 49, openPgUp, {pgDn}, {3, 26}},
        {"400 lines, one page from the end", 400, openUp, {up, pgDn, pgDn}, {377, 376, 377, 377}},
        {"400 lines, two pages from the end", 400, openUp, {pgUp, pgDn, pgDn}, {377, 353, 377, 377}},
        {"400 lines, just over two pages from the end",
         400,
         openPgUp,
         {up, up, pgDn, pgDn, pgDn},
         {354, 353, 352, 376, 377, 377}},
        {"400 lines, three pages from the end", 400, openPgUp, {pgUp, pgDn, pgDn, pgDn}, {354, 330, 354, 377, 377}},
        {"a full list that slid", 450, openPgUp, {up, up, pgDn, pgDn}, {404, 403, 402, 426, 427}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpotList list{settings};
        list.fillInitialLines(blank);
        for (int n = 1; n <= c.records; ++n) list.appendSpotLine(record(n), base::RecordKind::DxLine);
        SpotWindow w{fake, screen, list, saver, terminal, messages};
        std::vector<int> tops;
        auto feed = [&](KeyCode k) {
            return [&, k] {
                tops.push_back(shownPageTop(c.records));
                fake.pushKey(k);
            };
        };
        for (KeyCode k : c.keys) fake.atIdle(feed(k));
        fake.atIdle(feed(esc));
        w.scrollBack(c.opening);
        EXPECT_TRUE(fake.scriptDone());
        EXPECT_EQ(tops, c.tops);
    }
}

TEST_F(SpotWindowTest, APageShowsTwentyFourLinesOverTheTitleAndTheScrollStatusRow) {
    addLines(5);
    fake.atIdle([&] {
        GoldenScreen want;
        for (int r = 1; r <= 24; ++r) want.text(1, r, std::string(80, ' '), blank);
        for (int n = 1; n <= 5; ++n) want.text(1, n, record(n), userLine);
        want.text(1, 25, scrollStatusText(messages), 0x70);
        EXPECT_TRUE(sameScreen(screen.screenCells(), want.cells));
        EXPECT_FALSE(screen.cursorVisible());
        EXPECT_TRUE(screen.mouseCursorShown());
        fake.pushKey(end);
    });
    window.scrollBack(openUp);
    EXPECT_TRUE(fake.scriptDone());
}

TEST_F(SpotWindowTest, ScrollBackMovesByClickOnRowTwentyFive) {
    addLines(60);
    struct Case {
        const char* name;
        std::vector<Input> inputs;
        std::vector<int> tops;
    };
    // The leave word is "Exit": the leave range is 72 to 79.
    const Case cases[] = {
        {"up arrow from two columns before it", {click(32), click(34), click(31), click(35)}, {37, 36, 35, 35, 35}},
        {"holding the left button on the up arrow repeats", {held(34), held(34), held(33)}, {37, 36, 35, 34}},
        {"down arrow", {click(36), click(38), click(35)}, {37, 37, 37, 37}},
        {"PgUp, PgDn and Home",
         {click(40), click(45), click(47), click(52), click(54), click(59), click(60)},
         {37, 13, 1, 25, 37, 1, 1, 1}},
        {"both buttons, or the right one held, do nothing",
         {click(34, MouseEvent::press, 3), click(34, MouseEvent::autoRepeat, 2)},
         {37, 37, 37}},
        {"a click outside row 25 does nothing", {click(34, MouseEvent::press, 1, 24)}, {37, 37}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runView(openUp, c.inputs), c.tops);
    }
}

TEST_F(SpotWindowTest, LeavingPutsThePreviousScreenAndCursorBack) {
    addLines(30);
    window.redrawSpotWindow();
    screen.moveCursor(9, 4);
    GoldenScreen before(screen.screenCells());
    struct Case {
        const char* name;
        Input leave;
    };
    const Case cases[] = {
        {"Esc", key(esc)},
        {"End", key(end)},
        {"right click anywhere", click(10, MouseEvent::press, 2, 10)},
        {"click on End", click(61)},
        {"click after End", click(65)},
        {"click on the leave word", click(72)},
        {"click on :Esc", click(79)},
        // The pass that leaves by key still takes its mouse event, so the
        // main screen never sees a click meant for the view ("End" lies
        // under the sound glyph there).
        {"Esc and a click in the same pass", {esc, click(65).click}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runView(openUp, {key(up)}, c.leave), (std::vector<int>{7, 6}));
        EXPECT_TRUE(sameScreen(screen.screenCells(), before.cells));
        EXPECT_EQ(screen.cursorColumn(), 9);
        EXPECT_EQ(screen.cursorRow(), 4);
        EXPECT_TRUE(screen.cursorVisible());
        EXPECT_TRUE(screen.mouseCursorShown());
    }
}

}  // namespace
}  // namespace molven::ui
