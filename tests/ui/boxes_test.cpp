// Framed boxes, the columns of a box centred on its text, and the one
// notice routine: its cells, its tones, its time or its wait, and the main
// screen put back after it.
#include "ui/boxes.h"

#include "platform/fake/fake_platform.h"
#include "support/screen_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace molven::ui {
namespace {

using molven::testing::attributeAt;
using molven::testing::GoldenScreen;
using molven::testing::rowText;
using molven::testing::sameScreen;
using platform::FakePlatform;

constexpr std::uint8_t whiteOnRed = 0x4F;
constexpr platform::KeyCode keyA = 0x1E61;

// The screen before a box: a full-screen pattern so that the shadow's kept
// characters show.
void fillPattern(Screen& screen) {
    screen.setWindow(1, 1, 80, 25);
    screen.setForeground(7);
    screen.setBackground(1);
    for (int i = 0; i < 1999; ++i) screen.writeChar(static_cast<std::uint8_t>('a' + i % 26));
}

// What a notice of `lines` makes of `before`, worked out on its own: the
// frame half the widest line plus two columns either side of column 40,
// screen rows 12 to 13 + lines, each line from column 40 - length div 2,
// the shadow below and right of the cleared area.
GoldenScreen noticeScreen(const GoldenScreen& before, const std::vector<std::string>& lines, std::uint8_t attribute) {
    std::size_t widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, line.size());
    const int half = static_cast<int>(widest) / 2 + 2;
    const int left = 40 - half;
    const int right = 40 + half;
    const int top = 12;
    const int bottom = top + static_cast<int>(lines.size()) + 1;
    GoldenScreen want = before;
    auto shade = [&want](int c, int r) {
        if (c <= screenColumns) want.attribute(c, r, shadowAttribute);
    };
    for (int c = left + 1; c <= right + 3; ++c) shade(c, bottom + 1);
    for (int r = top + 1; r <= bottom; ++r) {
        shade(right + 2, r);
        shade(right + 3, r);
    }
    for (int r = top; r <= bottom; ++r) want.text(left - 1, r, std::string(right - left + 3, ' '), attribute);
    const std::string rule(static_cast<std::size_t>(right - left - 1), '\xC4');
    want.text(left, top, "\xDA" + rule + "\xBF", attribute);
    for (int r = top + 1; r < bottom; ++r) want.text(left, r, "\xB3", attribute).text(right, r, "\xB3", attribute);
    want.text(left, bottom, "\xC0" + rule + "\xD9", attribute);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        want.text(40 - static_cast<int>(lines[k].size()) / 2, top + 1 + static_cast<int>(k), lines[k], attribute);
    }
    return want;
}

class BoxesTest : public ::testing::Test {
protected:
    BoxesTest() {
        fake.startMouse();
        screen.setMouseCursorShown(true);
        screen.allocateImages();
        fillPattern(screen);
    }

    FakePlatform fake;
    config::Settings settings = molven::testing::testSettings();
    Screen screen{fake, settings};
};

// --- boxes ---

TEST_F(BoxesTest, DrawBoxGolden) {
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
        drawBox(screen, 10, 3, 20, 6, FrameStyle::double_, c.shadow, {14, 4});
        EXPECT_TRUE(sameScreen(screen.screenCells(), want.cells));
        EXPECT_FALSE(screen.cursorVisible());
        EXPECT_FALSE(screen.mouseCursorShown());
        EXPECT_EQ(screen.currentAttribute(), box);
        // Left with the spot window as the output window.
        screen.moveCursor(1, 23);
        EXPECT_EQ(screen.video().cursorRow, 24);
    }
}

TEST_F(BoxesTest, SingleFrameNoticeIsCentredOnItsText) {
    drawNotice(screen, {"Printer not ready"}, {15, 4});  // 17 characters: left 30, right 50
    const std::uint8_t box = attributeOf(15, 4);
    EXPECT_EQ(rowText(screen.screenCells(), 12), rowText(screen.screenCells(), 12, 1, 28) + " \xDA" +
                                                     std::string(19, '\xC4') + "\xBF " +
                                                     rowText(screen.screenCells(), 12, 52, 80));
    EXPECT_EQ(rowText(screen.screenCells(), 13, 29, 51), " \xB3 Printer not ready \xB3 ");
    EXPECT_EQ(rowText(screen.screenCells(), 14, 29, 51), " \xC0" + std::string(19, '\xC4') + "\xD9 ");
    EXPECT_EQ(attributeAt(screen.screenCells(), 32, 13), box);
    EXPECT_EQ(attributeAt(screen.screenCells(), 52, 15), shadowAttribute);
}

// --- centred boxes ---

// Each box centred on its text takes its columns from here; the widths are
// those its screens give (the exit question adds " ? [Y/N]" to its text,
// the country prompt a blank and its four-character field).
TEST(CentredBox, TheFrameAndTheTextColumnOfEachWidth) {
    struct Case {
        const char* name;
        int width;
        int left, right, textColumn;
    };
    const Case cases[] = {
        {"an empty line", 0, 38, 42, 40},
        {"one character", 1, 38, 42, 40},
        {"an even width takes the frame of the odd one after it", 16, 30, 50, 32},
        {"the printer notice, 17", 17, 30, 50, 32},
        {"the exit question of 19 characters and its letters, 27", 27, 25, 55, 27},
        {"the country prompt of 20 characters, its blank and field, 25", 25, 26, 54, 28},
        {"the country prompt one character longer, 26", 26, 25, 55, 27},
        {"the widest notice line, 72", 72, 2, 78, 4},
        {"the widest dialog line, 74: the frame on columns 1 and 79", 74, 1, 79, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(centredBox(c.width), (BoxColumns{c.left, c.right}));
        EXPECT_EQ(centredColumn(c.width), c.textColumn);
    }
}

TEST_F(BoxesTest, ANoticeBoxIsSizedByItsWidestLineCutToTheScreen) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> shown;  // the lines as they stand in the box
    };
    const Case cases[] = {
        {"two lines, the second wider",
         {"Logs off", "Set DISK = 1 to use them"},
         {"Logs off", "Set DISK = 1 to use them"}},
        {"two lines of odd lengths, the first wider", {"abcdefghijklm", "abc"}, {"abcdefghijklm", "abc"}},
        {"a line longer than 72 is cut to 72", {std::string(75, 'x')}, {std::string(72, 'x')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillPattern(screen);
        const GoldenScreen want = noticeScreen(GoldenScreen(screen.screenCells()), c.shown, whiteOnRed);
        if (c.lines.size() == 1) {
            drawNotice(screen, {c.lines[0]}, fixedPair(FixedColour::notice));
        } else {
            drawNotice(screen, {c.lines[0], c.lines[1]}, fixedPair(FixedColour::notice));
        }
        EXPECT_TRUE(sameScreen(screen.screenCells(), want.cells));
    }
}

// --- the notice routine ---

TEST(Notices, EachKindSoundsShowsAndLastsAsItsRowSays) {
    using Tone = FakePlatform::Tone;
    struct Case {
        const char* name;
        Notice notice;
        std::vector<Tone> tones;
        std::vector<std::uint16_t> delays;
        bool pointerShown;
        bool waitsForInput;
    };
    const Case cases[] = {
        {"a log view's notice: high tones, 2 s", Notice::logTimed, {{1200, 150}, {1000, 150}}, {2000}, true, false},
        {"a file failure: high tones, until a key", Notice::logFailure, {{1200, 150}, {1000, 150}}, {}, true, true},
        {"a device failure: low long tones, 2 s, the pointer hidden",
         Notice::deviceFailure,
         {{1000, 700}, {800, 700}},
         {2000},
         false,
         false},
    };
    const std::string text = "DXINFO.DAT cannot be read: Input/output error";
    // A notice that waits says so on its last line.
    config::MessageTable messages;
    const std::string prompt = "Press any key or click to go on.";
    messages.entries[static_cast<std::size_t>(config::Message::pressAnyKey)] = prompt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform pc;
        pc.startMouse();
        pc.setIdleLimit(0);  // a notice that waits where it should not ends the test
        const config::Settings settings = molven::testing::testSettings();
        Screen screen{pc, settings};
        screen.setMouseCursorShown(true);
        fillPattern(screen);
        const GoldenScreen before(screen.screenCells());
        const GoldenScreen want = c.waitsForInput ? noticeScreen(before, {text, prompt}, whiteOnRed)
                                                  : noticeScreen(before, {text}, whiteOnRed);
        // What stands while the first tone sounds.
        std::optional<GoldenScreen> atTone;
        bool pointerAtTone = false;
        pc.setToneHook([&] {
            if (atTone) return;
            atTone = GoldenScreen(screen.screenCells());
            pointerAtTone = pc.mousePointerShown();
        });
        if (c.waitsForInput) pc.pushKey(keyA);

        showNotice(screen, pc, messages, c.notice, {text});
        EXPECT_EQ(pc.tones(), c.tones);
        EXPECT_EQ(pc.delays(), c.delays);
        ASSERT_TRUE(atTone);
        EXPECT_TRUE(sameScreen(atTone->cells, want.cells));
        EXPECT_EQ(pointerAtTone, c.pointerShown);
        // The notice stays after it: the screens above decide what follows.
        EXPECT_TRUE(sameScreen(screen.screenCells(), want.cells));
        EXPECT_TRUE(pc.scriptDone());
    }
}

// The cursor of the main screen belongs to its window: in terminal mode
// the terminal's rows 1 to 24, whose last row the spot window lacks.
TEST_F(BoxesTest, ANoticeOverTheMainScreenPutsItBackInItsWindow) {
    struct Case {
        const char* name;
        bool terminalMode;
        int column, row;  // the cursor in the main window
        int screenRow;    // where the hardware cursor is on the screen
        std::uint8_t attribute;
    };
    const Case cases[] = {
        {"the spot window", false, 7, 4, 5, 0x17},
        {"terminal mode, the cursor on the last row", true, 5, 24, 24, 0x0A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillPattern(screen);
        screen.selectMainWindow(c.terminalMode);
        screen.moveCursor(c.column, c.row);
        const GoldenScreen before(screen.screenCells());
        std::optional<GoldenScreen> atTone;
        fake.setToneHook([&] {
            if (!atTone) atTone = GoldenScreen(screen.screenCells());
        });
        fake.setIdleLimit(0);

        showNoticeOverMainScreen(screen, fake, config::MessageTable{}, Notice::deviceFailure, {"Printer not ready"},
                                 c.terminalMode);
        ASSERT_TRUE(atTone);
        EXPECT_TRUE(sameScreen(atTone->cells, noticeScreen(before, {"Printer not ready"}, whiteOnRed).cells));
        EXPECT_TRUE(sameScreen(screen.screenCells(), before.cells));
        EXPECT_EQ(screen.video().cursorColumn, c.column);
        EXPECT_EQ(screen.video().cursorRow, c.screenRow);
        EXPECT_TRUE(screen.cursorVisible());
        EXPECT_EQ(screen.currentAttribute(), c.attribute);
        EXPECT_TRUE(fake.mousePointerShown());
    }
}

}  // namespace
}  // namespace molven::ui
