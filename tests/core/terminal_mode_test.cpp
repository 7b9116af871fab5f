// Terminal mode in the whole program on the fake platform, with COM1 a
// UART on a scripted node: the ways in and out, what typed keys send and
// show, how received bytes show (every byte a cell), the decoding that goes
// on underneath, and the printer switch from the main screen.
#include "core/molven.h"

#include "platform/fake/fake_platform.h"
#include "platform/key_codes.h"
#include "support/data_files.h"
#include "support/decode_rig.h"
#include "support/screen_support.h"
#include "support/temp_folder.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace molven::core {
namespace {

using molven::testing::attributeAt;
using molven::testing::GoldenScreen;
using molven::testing::rowText;
using molven::testing::sameScreen;
using molven::testing::TempFolder;
using platform::extendedKey;
using platform::KeyCode;
using platform::MouseEvent;
using platform::key::backspace;
using platform::key::ctrlC;
using platform::key::enter;
using platform::key::esc;
namespace scan = platform::scan;

// The tests drive a whole Molven one main-loop pass at a time: a key, a click or bytes from the
// node go in, and the screen cells, the cursor and the bytes in node.sent are compared afterwards.
// start comes before everything else, since program is empty until then, and enterTerminal or a
// way in follows it. The tests that walk a table reset program at the end of each turn, while the
// fake platform, the node and the folder live on through the whole test. Screen positions count
// from 1, with the status line on row 25.
constexpr KeyCode altM = extendedKey(scan::altM);
constexpr KeyCode altP = extendedKey(scan::altP);
// The clock stands at 09:05. The minute test sets the same value with 6 in place of 5 and expects
// 09:06 in the status row.
constexpr platform::DateTime julyMorning{1994, 7, 3, 0, 9, 5, 0, 0};

// The event itself counts from 0, so press(1, 61, 25) gives column 60 and row 24. The buttons are
// bits: 1 is left, 2 is right and 3 is both at once.
MouseEvent press(std::uint8_t buttons, int column, int row) {  // columns and rows from 1
    return {MouseEvent::press, buttons, static_cast<std::uint8_t>(column - 1), static_cast<std::uint8_t>(row - 1)};
}

// For plain ASCII text: each character becomes the key code of the same value. Where char is
// signed, one above 0x7F would turn into a different code.
std::vector<KeyCode> typed(std::string_view text) { return {text.begin(), text.end()}; }

class TerminalModeTest : public ::testing::Test {
protected:
    // Returns a reference, so it cannot use the ASSERT macros, which need a void function. A
    // failed startUp is reported, but the test runs on.
    Molven& start() {
        molven::testing::installDataFiles(folder);
        fake.setNow(julyMorning);
        // make_unique builds the new program before the assignment destroys the old one. Without
        // the reset at the end of a table turn, two programs would share the fake platform for a
        // moment.
        program = std::make_unique<Molven>(fake);
        EXPECT_EQ(program->startUp(), std::nullopt);
        program->runPass();  // the first pass draws the status line
        node.sent.clear();   // the greeting of the port
        return *program;
    }
    // The key is queued first and then one pass is run, so a caller can look at the screen as soon
    // as this returns.
    void pass(KeyCode key) {
        fake.pushKey(key);
        program->runPass();
    }
    void click(MouseEvent event) {
        fake.pushMouse(event);
        program->runPass();
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void enterTerminal() {
        pass(altM);
        ASSERT_TRUE(program->terminal().isOn());
    }
    // Passes until the UART and the ring buffer hold nothing the node sent.
    void drainNode() {
        // Bytes wait in two places, at the node and in the port's buffer, and both must be empty.
        // The limit of 10000 passes ends the loop if the bytes are never taken; the caller's own
        // checks then fail instead of the test hanging.
        for (int n = 0; n < 10000 && (!node.incoming.empty() || program->serialPort().bytesAvailable() > 0); ++n) {
            program->runPass();
        }
        // Runs even when nothing was waiting, so a call to drainNode makes at least one pass.
        program->runPass();
    }
    // All that reached the node since node.sent was last cleared. Tests clear it after their
    // preparations so that only the step under test counts.
    std::string sent() const { return {node.sent.begin(), node.sent.end()}; }
    ui::Screen& screen() { return program->screen(); }
    std::string row(int r, int first = 1, int last = 80) { return rowText(screen().screenCells(), r, first, last); }
    // The arguments are places in the colour settings, not colours. These tests use 9 and 10 for
    // the terminal area, 7 and 8 for the title and status rows, and 1 and 2 for the empty spot
    // window.
    std::uint8_t pair(int foreground, int background) const {
        const auto& colours = program->settings().colours;
        return ui::attributeOf(colours[static_cast<std::size_t>(foreground)],
                               colours[static_cast<std::size_t>(background)]);
    }
    // The main screen as the program draws it with `lines` spot lines.
    void expectMainScreen(int lines) {
        // Spots fill the rows from 2 on, so with 2 lines rows 4 to 24 must be blank and the cursor
        // must stand at the start of row 4. With none, the blank part begins at row 2.
        EXPECT_FALSE(program->terminal().isOn());
        const std::string& title = program->messages().titleText;
        EXPECT_EQ(row(1, 1, static_cast<int>(title.size())), title);
        EXPECT_EQ(attributeAt(screen().screenCells(), 1, 1), pair(7, 8));
        EXPECT_EQ(row(25, 1, 79), program->statusLine().statusText(ui::StatusMode::normal));
        for (int r = 2 + lines; r <= 24; ++r) {
            EXPECT_EQ(row(r), std::string(80, ' ')) << "row " << r;
            // One cell in the middle of the row stands for the colour of the whole row.
            EXPECT_EQ(attributeAt(screen().screenCells(), 40, r), pair(1, 2)) << "row " << r;
        }
        EXPECT_EQ(screen().video().cursorColumn, 1);
        EXPECT_EQ(screen().video().cursorRow, 2 + lines);
    }

    // The order of these members matters. The rig needs the folder's path, and fake and node refer
    // into the rig. The program comes last so that it is destroyed first, while the platform it
    // uses still exists.
    TempFolder folder;
    molven::testing::UartRig rig{{1}, folder.path()};
    platform::FakePlatform& fake = rig.platform;
    molven::testing::LinkState& node = *rig.links[1];
    std::unique_ptr<Molven> program;
};

TEST_F(TerminalModeTest, AltMAndTheMMarkClearTheTerminalAreaUnderTheTerminalStatusLine) {
    // Each way sets either key or click; the one left empty is skipped in the loop.
    const struct {
        const char* name;
        std::optional<KeyCode> key;
        std::optional<MouseEvent> click;
    } ways[] = {
        {"Alt-M", altM, std::nullopt},
        {"a left click on the M mark", std::nullopt, press(1, 61, 25)},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Molven& molven = start();
        if (way.key) pass(*way.key);
        if (way.click) click(*way.click);
        ASSERT_TRUE(molven.terminal().isOn());
        GoldenScreen want;
        // Row 1 is included: the title row gives way to the terminal area as well.
        for (int r = 1; r <= 24; ++r) want.text(1, r, std::string(80, ' '), pair(9, 10));
        want.text(1, 25, molven.statusLine().statusText(ui::StatusMode::terminal) + " ", pair(7, 8));
        EXPECT_TRUE(sameScreen(screen().screenCells(), want.cells));
        EXPECT_EQ(row(25, 15, 32), molven.messages().terminalModeLabel);
        // The R stands in the column where the M mark was clicked, so the same spot on the status
        // row leads in and out.
        EXPECT_EQ(row(25, 61, 61), "R");
        EXPECT_EQ(screen().video().cursorColumn, 1);
        EXPECT_EQ(screen().video().cursorRow, 1);
        // Checked apart from the cells, which cannot show the colour that later writes will take.
        EXPECT_EQ(screen().currentAttribute(), pair(9, 10));
        // Going in is silent, while leaving sends at least Ctrl-C and CR.
        EXPECT_TRUE(sent().empty());
        program.reset();
    }
}

TEST_F(TerminalModeTest, TypedKeysGoToTheNodeAndAreEchoed) {
    // The spaces that end row1 and row2 are part of the check: they show that nothing was written
    // after the text. In the BS case "abc" leaves the cursor in column 4, BS blanks column 3 and
    // stays there, and the node gets the \b as a byte of its own. The BEL key is 0x2207, of which
    // only the low byte 07 is sent.
    const struct {
        const char* name;
        std::vector<KeyCode> keys;
        std::string sent;
        std::string row1, row2;  // the first columns of rows 1 and 2
        int column, row;         // the cursor afterwards
    } cases[] = {
        {"a command", typed("sh/dx 5"), "sh/dx 5", "sh/dx 5 ", "  ", 8, 1},
        {"CR is sent alone and echoed as CR LF", {'a', 'b', enter, 'c'}, "ab\rc", "ab ", "c ", 2, 2},
        {"BS erases the character before it", {'a', 'b', 'c', backspace}, "abc\b", "ab  ", "  ", 3, 1},
        {"BS in column 1 blanks that column", {backspace, 'x'}, "\bx", "x ", "  ", 2, 1},
        {"Ctrl-C reaches the node and shows its glyph", {ctrlC}, "\x03", "\x03 ", "  ", 2, 1},
        {"a typed BEL shows its glyph", {0x2207}, "\a", "\a ", "  ", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        enterTerminal();
        for (KeyCode key : c.keys) pass(key);
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(row(1, 1, static_cast<int>(c.row1.size())), c.row1);
        EXPECT_EQ(row(2, 1, static_cast<int>(c.row2.size())), c.row2);
        EXPECT_EQ(attributeAt(screen().screenCells(), 1, 1), pair(9, 10));
        EXPECT_EQ(screen().video().cursorColumn, c.column);
        EXPECT_EQ(screen().video().cursorRow, c.row);
        EXPECT_TRUE(program->terminal().isOn());
        program.reset();
    }
}

TEST_F(TerminalModeTest, EveryReceivedByteIsACellNoneAControlSequence) {
    // Unlike a typed BS, a received one only moves: after "ab\b" the c overwrites the b. A lone LF
    // keeps the column, so "cd" lands in columns 3 and 4 and the cursor in 5. The escape case has
    // 13 bytes, each one cell, which puts the cursor in column 14. The control bytes start with a
    // NUL, so their strings are given a length.
    const struct {
        const char* name;
        std::string bytes;
        std::string row1, row2;
        int column, row;
    } cases[] = {
        {"CR LF moves to the start of the next row once", "ab\r\ncd", "ab ", "cd ", 3, 2},
        {"a lone LF moves down in the same column", "ab\ncd", "ab   ", "  cd ", 5, 2},
        {"a lone CR returns to column 1", "abc\rX", "Xbc ", "  ", 2, 1},
        {"BS moves one cell left", "ab\bc", "ac ", "  ", 3, 1},
        {"BEL shows as the glyph 14", "K1ABC\a\a", "K1ABC\x0E\x0E ", "  ", 8, 1},
        {"escape sequences show as their bytes", "\x1b[2J\x1b[H\x1b]0;x\a", "\x1b[2J\x1b[H\x1b]0;x\x0E ", "  ", 14, 1},
        {"other control bytes show as their glyphs", std::string("\x00\x01\x09\x0C\x7F", 5),
         std::string("\x00\x01\x09\x0C\x7F ", 6), "  ", 6, 1},
        {"writing past column 80 wraps", std::string(81, 'x'), std::string(80, 'x'), "x ", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        enterTerminal();
        // Taken once the terminal is shown, so that the comparison below catches node bytes that
        // spill into the status row.
        const std::string statusRow = row(25);
        node.feed(c.bytes);
        drainNode();
        EXPECT_EQ(row(1, 1, static_cast<int>(c.row1.size())), c.row1);
        EXPECT_EQ(row(2, 1, static_cast<int>(c.row2.size())), c.row2);
        EXPECT_EQ(attributeAt(screen().screenCells(), 1, 1), pair(9, 10));
        EXPECT_EQ(screen().video().cursorColumn, c.column);
        EXPECT_EQ(screen().video().cursorRow, c.row);
        EXPECT_EQ(row(25), statusRow);
        EXPECT_TRUE(fake.tones().empty());  // the node's bells do not sound
        // Received bytes are not echoed back to the node.
        EXPECT_TRUE(sent().empty());
        program.reset();
    }
}

TEST_F(TerminalModeTest, TheTerminalAreaScrollsAboveTheStatusLine) {
    start();
    enterTerminal();
    const std::string statusRow = row(25);
    // 30 lines and the cursor's empty row make 31 rows for 24 places, so 7 scroll off the top.
    for (int n = 1; n <= 30; ++n) node.feed("line " + std::to_string(n) + "\r\n");
    drainNode();
    // 30 lines and the empty row of the cursor: lines 8 to 30 in rows 1 to 23.
    EXPECT_EQ(row(1, 1, 8), "line 8  ");
    EXPECT_EQ(row(23, 1, 8), "line 30 ");
    EXPECT_EQ(row(24), std::string(80, ' '));
    // The row that scrolls in must take the terminal's colours out to its last column.
    EXPECT_EQ(attributeAt(screen().screenCells(), 80, 24), pair(9, 10));
    EXPECT_EQ(row(25), statusRow);
    EXPECT_EQ(screen().video().cursorRow, 24);
}

TEST_F(TerminalModeTest, EachWayOutTellsTheNodeAndRebuildsTheMainScreen) {
    // The shipped leave word is "Exit" (L = 4): "Exit:Esc" in columns 72 to 79.
    const struct {
        // Esc is passed on like any typed key before the mode ends, which puts \x1b ahead of the
        // \x03\r that every way out sends. Column 71 lies just left of the leave word and tests
        // its edge. Both buttons together count as neither a left nor a right click.
        const char* name;
        std::optional<KeyCode> key;
        std::optional<MouseEvent> click;
        bool leaves;
        std::string sent;
    } ways[] = {
        {"Esc reaches the node before the mode ends", esc, std::nullopt, true, "\x1b\x03\r"},
        {"a click on R", std::nullopt, press(1, 61, 25), true, "\x03\r"},
        {"a click on the leave word", std::nullopt, press(1, 72, 25), true, "\x03\r"},
        {"a click on :Esc", std::nullopt, press(1, 79, 25), true, "\x03\r"},
        {"a right click anywhere", std::nullopt, press(2, 30, 12), true, "\x03\r"},
        {"a left click before the leave word", std::nullopt, press(1, 71, 25), false, ""},
        {"a left click on the title row", std::nullopt, press(1, 12, 1), false, ""},
        {"a click with both buttons", std::nullopt, press(3, 61, 25), false, ""},
        {"Alt-X", extendedKey(scan::altX), std::nullopt, false, ""},
        {"F2", extendedKey(scan::f2), std::nullopt, false, ""},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        start();
        enterTerminal();
        // Leaves a mark in the terminal area: it must be gone after leaving and still there when
        // the mode goes on. What it sent is then cleared, so that only the way out is compared.
        pass('x');
        node.sent.clear();
        const GoldenScreen before(screen().screenCells());
        if (way.key) pass(*way.key);
        if (way.click) click(*way.click);
        // The event was taken from the queue, so a key without effect was really ignored and is
        // not still waiting.
        EXPECT_TRUE(fake.scriptDone());
        EXPECT_EQ(sent(), way.sent);
        if (way.leaves) {
            expectMainScreen(0);
        } else {
            EXPECT_TRUE(program->terminal().isOn());
            EXPECT_TRUE(sameScreen(screen().screenCells(), before.cells));
        }
        program.reset();
    }
}

// The text before the call is 26 characters long, so the call starts in column 27. Padding to 70
// puts the time in columns 71 to 75 and the two bells in 76 and 77, whatever the length of the
// call.
std::string spot(std::string_view call) {
    std::string line = "DX de K2INJ:     14025.0  " + std::string(call);
    line.resize(70, ' ');
    return line + "2323Z\a\a\r\n";
}

TEST_F(TerminalModeTest, ARecordReceivedWhileTheTerminalIsShownAppearsAfterLeaving) {
    Molven& molven = start();
    node.feed(spot("K1ABC"));
    drainNode();
    ASSERT_EQ(molven.spotList().spotLineCount(), 1);
    enterTerminal();

    // An ordinary line between the two spots: it shows in the terminal but adds no spot line, so
    // the count below goes from 1 to 2.
    node.feed("de GB7TST >\r\n");
    node.feed(spot("JA1XX"));
    drainNode();
    // Shown as the node sent it, bells as glyphs; decoded underneath.
    EXPECT_EQ(row(1, 1, 12), "de GB7TST > ");
    EXPECT_EQ(row(2, 1, 32), "DX de K2INJ:     14025.0  JA1XX ");
    EXPECT_EQ(row(2, 71, 78), "2323Z\x0E\x0E ");
    EXPECT_EQ(screen().video().cursorRow, 3);
    EXPECT_EQ(molven.spotList().spotLineCount(), 2);
    const auto logged = molven::testing::storedRecords(folder.file("DXINFO.DAT"));
    // An ASSERT, since logged[1] is read next and must exist.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[1].find("JA1XX"), std::string::npos);

    pass(esc);
    expectMainScreen(2);
    for (int line = 1; line <= 2; ++line) {
        const auto& cells = molven.spotList().line(line);
        EXPECT_TRUE(
            std::equal(cells.begin(), cells.end(), screen().screenCells().begin() + ui::cellOffset(1, line + 1)))
            << "spot window row " << line;
    }
    EXPECT_EQ(row(3, 27, 31), "JA1XX");
}

TEST_F(TerminalModeTest, AMinuteChangeRedrawsOnlyTheStatusRowAndKeepsTheTerminalCursor) {
    start();
    enterTerminal();
    for (KeyCode key : typed("abc")) pass(key);
    const GoldenScreen before(screen().screenCells());
    fake.setNow({1994, 7, 3, 0, 9, 6, 0, 0});
    program->runPass();
    EXPECT_EQ(row(25, 51, 55), "09:06");
    EXPECT_EQ(row(25, 15, 32), program->messages().terminalModeLabel);
    // The expected screen is the earlier one with only row 25 taken from the present screen. Any
    // change in rows 1 to 24 therefore fails.
    GoldenScreen want = before;
    for (int c = 1; c <= 80; ++c) {
        const auto at = static_cast<std::size_t>(ui::cellOffset(c, 25));
        want.cells[at] = screen().screenCells()[at];
    }
    EXPECT_TRUE(sameScreen(screen().screenCells(), want.cells));
    EXPECT_EQ(screen().video().cursorColumn, 4);
    EXPECT_EQ(screen().video().cursorRow, 1);
    EXPECT_EQ(screen().currentAttribute(), pair(9, 10));
    // The next character must follow "abc" in column 4, which shows that redrawing the status row
    // did not move the place where the terminal writes.
    pass('d');
    EXPECT_EQ(row(1, 1, 5), "abcd ");
}

TEST_F(TerminalModeTest, AltGTogglesTheSoundInTheTerminalFormAndSendsNothing) {
    Molven& molven = start();
    enterTerminal();
    for (KeyCode key : typed("ab")) pass(key);
    // The two letters went to the node; cleared so that the check below sees only what Alt-G
    // sends.
    node.sent.clear();
    const bool soundBefore = molven.settings().soundOn;
    pass(extendedKey(scan::altG));
    EXPECT_NE(molven.settings().soundOn, soundBefore);
    // Column 65 holds the note glyph when the sound is on and the letter O when it is off.
    EXPECT_EQ(row(25, 65, 65), molven.settings().soundOn ? "\x0E" : "O");
    EXPECT_EQ(row(25, 15, 32), molven.messages().terminalModeLabel);
    EXPECT_EQ(row(1, 1, 3), "ab ");
    EXPECT_EQ(screen().video().cursorColumn, 3);
    EXPECT_EQ(screen().video().cursorRow, 1);
    EXPECT_TRUE(sent().empty());
    // The sound glyph of the terminal form is a mark to click too.
    click(press(1, 65, 25));
    // The click is the second toggle, so the setting is back at its first value. Unlike a click on
    // R, it does not end the mode.
    EXPECT_EQ(molven.settings().soundOn, soundBefore);
    EXPECT_TRUE(molven.terminal().isOn());
}

TEST_F(TerminalModeTest, AltPPrintsFromTheMainScreenOnlyAndEachRecordIsPrinted) {
    Molven& molven = start();
    pass(altP);
    EXPECT_EQ(row(25, 63, 63), "P");
    EXPECT_EQ(fake.printJobsBegun(), 1);
    node.feed(spot("K1ABC"));
    drainNode();
    // The printer gets the record as it is kept in the newest slot, followed by LF and then CR, in
    // that order.
    const std::string printed = std::string(molven.recordPath().recentRecords().slot(1)) + "\n\r";
    EXPECT_EQ(fake.printerOutput(), printed);

    enterTerminal();
    pass(altP);  // not in terminal mode
    // Alt-P was ignored: no second job was begun and the first was not ended.
    EXPECT_EQ(fake.printJobsBegun(), 1);
    EXPECT_EQ(fake.printJobsEnded(), 0);
    // Records are printed while the terminal is shown.
    node.feed(spot("JA1XX"));
    drainNode();
    // Both calls have five letters and spot pads the rest, so the second record prints at the same
    // length as the first.
    EXPECT_EQ(fake.printerOutput().size(), 2 * printed.size());
    pass(esc);
    pass(altP);
    // Back on the main screen Alt-P works again: it ends the job, and column 63 shows the glyph
    // for off.
    EXPECT_EQ(row(25, 63, 63), "\x17");
    EXPECT_EQ(fake.printJobsEnded(), 1);
    // A click on the glyph is Alt-P.
    click(press(1, 63, 25));
    EXPECT_EQ(row(25, 63, 63), "P");
    EXPECT_EQ(fake.printJobsBegun(), 2);
}

}  // namespace
}  // namespace molven::core
