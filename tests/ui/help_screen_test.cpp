// The help page with the shipped MESSAGES.TXT: its frame, caption and
// columns cell by cell, the caption for help words of every length, and
// what closes it.
#include "ui/help_screen.h"

#include "platform/fake/fake_platform.h"
#include "platform/key_codes.h"
#include "support/data_files.h"
#include "support/screen_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace molven::ui {
namespace {

using molven::testing::GoldenScreen;
using molven::testing::rowText;
using molven::testing::sameScreen;
using platform::extendedKey;
using platform::MouseEvent;
using platform::key::esc;
namespace scan = platform::scan;

// The shipped MESSAGES.TXT with the help word given.
config::MessageTable shippedMessages(const std::string& helpWord = "Help") {
    return molven::testing::shippedMessageTable("Help", helpWord);
}

class HelpScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.startMouse();
        screen.setMouseCursorShown(true);
        screen.allocateImages();
        screen.setWindow(1, 1, screenColumns, screenRows);
        screen.selectColors(config::ColourRole::titleStatus);
        screen.clearWindow();
        screen.writeText("the main screen");
        screen.selectSpotWindow();
        screen.selectColors(config::ColourRole::spotWindow);
        screen.moveCursor(4, 6);
    }
    // Shows the page; `whileShown` runs at the first idle wait, then Esc closes it.
    void showWith(const std::function<void()>& whileShown) {
        fake.atIdle([&] {
            whileShown();
            fake.pushKey(esc);
        });
        showHelp(screen, fake, messages);
    }

    platform::FakePlatform fake;
    config::Settings settings = molven::testing::testSettings();
    config::MessageTable messages = shippedMessages();
    Screen screen{fake, settings};
};

TEST_F(HelpScreenTest, ThePageCellByCell) {
    GoldenScreen before(screen.screenCells());
    // The box: spot-window rows 2 to 22 (screen 3 to 23), columns 7 to 73,
    // cleared one column wider on each side, black on light grey, shadowed.
    const std::uint8_t page = attributeOf(0, 7);
    GoldenScreen want = before;
    for (int c = 8; c <= 76; ++c) want.attribute(c, 24, shadowAttribute);
    for (int r = 4; r <= 23; ++r) want.attribute(75, r, shadowAttribute).attribute(76, r, shadowAttribute);
    for (int r = 3; r <= 23; ++r) want.text(6, r, std::string(69, ' '), page);
    want.text(7, 3, "\xC9" + std::string(65, '\xCD') + "\xBB", page);
    want.text(7, 23, "\xC8" + std::string(65, '\xCD') + "\xBC", page);
    for (int r = 4; r <= 22; ++r) want.text(7, r, "\xBA", page).text(73, r, "\xBA", page);
    want.text(36, 3, " H e l p ", page);
    want.text(23, 4, "MOLVEN  V 5.0   (12/1993)", page);
    want.text(7, 5, "\xC7" + std::string(65, '\xC4') + "\xB6", page);
    const char* rows[] = {
        "Alt-G   : Sound on / off   [ \x0E / O ]",
        "Alt-M   : Terminal mode (talk to the node)",
        "          TCP: edited, Enter sends; TNC: each key; PgUp back",
        "Alt-P   : Printer on / off [ P / \x17 ]",
        "Alt-X   : Do you want to quit MOLVEN",
        "Up (\x18)  : Scroll-back (one line back)",
        "PgUp(\x18\x18): Scroll-back (one page back)",
        "Home    : Scroll-back (oldest spots)",
        "F2      : SHOW/DX (browse the spot log)",
        "F3      : SHOW/WWV            F8      : SHOW/DX watch list",
        "F4      : SHOW/DX by DX call sign; *DL finds DL inside a call",
        "F5      : SHOW/DX by band (frequency in MHz)",
        "F6      : SHOW/DX by a word of the remark",
        "F7      : SHOW/DX by spotter",
        "F9      : command shell",
        "F10     : SH/COUNTRY: country, zones, time, distance, course",
    };
    for (int k = 0; k < 16; ++k) want.text(11, 6 + k, rows[k], page);
    // The closing line ends in column 70.
    const std::string closing = "Esc: back to the monitor";
    want.text(71 - static_cast<int>(closing.size()), 22, closing, page);

    showWith([&] {
        EXPECT_TRUE(sameScreen(screen.screenCells(), want.cells));
        EXPECT_TRUE(screen.mouseCursorShown());
        EXPECT_FALSE(screen.cursorVisible());
    });
    // Every key name is 10 characters: the explanations start in column 21
    // (the line under Alt-M goes on with its explanation).
    for (const HelpLine& line : helpLines(messages)) {
        if (line.row != 7) {
            EXPECT_EQ(line.text[8], ':') << line.text;
        }
    }

    // Closed: the main screen, the cursor and the spot window's colours back.
    EXPECT_TRUE(sameScreen(screen.screenCells(), before.cells));
    EXPECT_EQ(screen.cursorColumn(), 4);
    EXPECT_EQ(screen.cursorRow(), 6);
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.currentAttribute(), screen.attributeFor(config::ColourRole::spotWindow));
}

// With a rig the box reaches one row further down, the rig's keys above
// the closing line; the rows above are as without.
TEST_F(HelpScreenTest, WithARigItsKeysTakeOneRowMore) {
    GoldenScreen without(screen.screenCells());
    showWith([&] { without = GoldenScreen(screen.screenCells()); });
    const std::uint8_t page = attributeOf(0, 7);
    GoldenScreen want = without;
    want.text(7, 23, "\xBA" + std::string(65, ' ') + "\xBA", page);
    want.text(8, 22, std::string(65, ' '), page);
    want.text(11, 22, "Alt-T/S : rig to spot (newest; a click; F2) / send a spot", page);
    const std::string closing = "Esc: back to the monitor";
    want.text(71 - static_cast<int>(closing.size()), 23, closing, page);
    want.text(7, 24, "\xC8" + std::string(65, '\xCD') + "\xBC", page);
    want.text(6, 24, " ", page).text(74, 24, " ", page);
    want.attribute(75, 24, shadowAttribute).attribute(76, 24, shadowAttribute);
    for (int c = 8; c <= 76; ++c) want.attribute(c, 25, shadowAttribute);
    fake.atIdle([&] {
        EXPECT_TRUE(sameScreen(screen.screenCells(), want.cells));
        fake.pushKey(esc);
    });
    showHelp(screen, fake, messages, true);
    const HelpLine rigLine = helpLines(messages, true).back();
    EXPECT_EQ(rigLine.row, 21);
    EXPECT_LE(rigLine.text.size(), 60u);  // up to column 70, as the closing line
}

TEST_F(HelpScreenTest, TheCaptionIsTheLetterSpacedHelpWordCentredInTheTopFrame) {
    struct Case {
        std::string word;
        std::string caption;
        int column;
    };
    const Case cases[] = {
        {"Help", " H e l p ", 36}, {"H", " H ", 39}, {"Hilfe", " H i l f e", 35},  // cut at 10 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        messages = shippedMessages(c.word);
        ASSERT_EQ(messages.helpCaption, c.caption);
        showWith([&] {
            EXPECT_EQ(rowText(screen.screenCells(), 3, c.column, c.column + static_cast<int>(c.caption.size()) - 1),
                      c.caption);
            EXPECT_EQ(screen.screenCells()[static_cast<std::size_t>(cellOffset(c.column - 1, 3))], 0xCD);
        });
    }
}

TEST_F(HelpScreenTest, OnlyEscOrARightPressCloseIt) {
    struct Case {
        const char* name;
        std::vector<platform::KeyCode> keys;
        std::vector<MouseEvent> clicks;
        bool closes;
    };
    const Case cases[] = {
        {"Esc", {esc}, {}, true},
        {"right press", {}, {{MouseEvent::press, 2, 40, 10}}, true},
        {"Enter", {platform::key::enter}, {}, false},
        {"a letter", {0x1E61}, {}, false},
        {"F1 and F10", {extendedKey(scan::f1), extendedKey(scan::f10)}, {}, false},
        {"Esc as a bare character", {0x001B}, {}, false},
        {"left press", {}, {{MouseEvent::press, 1, 40, 10}}, false},
        {"both buttons", {}, {{MouseEvent::press, 3, 40, 10}}, false},
        {"right button auto-repeat", {}, {{MouseEvent::autoRepeat, 2, 40, 10}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool stillShown = false;
        fake.atIdle([&] {
            for (auto k : c.keys) fake.pushKey(k);
            for (auto e : c.clicks) fake.pushMouse(e);
        });
        // A page that stays is closed by Esc afterwards; one that does not
        // close when it should waits until the script runs out.
        if (!c.closes) {
            fake.atIdle([&] {
                stillShown = rowText(screen.screenCells(), 3, 36, 44) == " H e l p ";
                fake.pushKey(esc);
            });
        }
        EXPECT_NO_THROW(showHelp(screen, fake, messages));
        EXPECT_TRUE(fake.scriptDone());
        EXPECT_EQ(stillShown, !c.closes);
    }
}

TEST_F(HelpScreenTest, WithoutTheMouseOnlyEscClosesIt) {
    fake.stopMouse();
    screen.setMouseCursorShown(false);
    bool stillShown = false;
    fake.atIdle([&] { fake.pushMouse({MouseEvent::press, 2, 40, 10}); });
    fake.atIdle([&] {
        stillShown = rowText(screen.screenCells(), 3, 36, 44) == " H e l p ";
        fake.pushKey(esc);
    });
    showHelp(screen, fake, messages);
    EXPECT_TRUE(stillShown);
}

}  // namespace
}  // namespace molven::ui
