// The whole program on the fake platform: start-up screen, the main loop's
// key and mouse tables, idle waiting, and the exit dialogue.
#include "core/molven.h"

#include "logs/log_test_files.h"
#include "platform/fake/fake_platform.h"
#include "platform/key_codes.h"
#include "support/data_files.h"
#include "support/node_drain.h"
#include "support/screen_support.h"
#include "support/temp_folder.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace molven::core {
namespace {

using molven::testing::attributeAt;
using molven::testing::GoldenScreen;
using molven::testing::rowText;
using molven::testing::sameScreen;
using molven::testing::TempFolder;
using platform::extendedKey;
using platform::MouseEvent;
using platform::key::esc;
namespace scan = platform::scan;

constexpr platform::KeyCode altG = extendedKey(scan::altG);
constexpr platform::KeyCode altX = extendedKey(scan::altX);
// The high byte is the scan code and the low byte the character: 0x15 with 0x59, 'Y', here, and
// 0x31 with 0x6E, 'n', in the next constant.
constexpr platform::KeyCode keyY = 0x1559;
constexpr platform::KeyCode keyN = 0x316E;  // lower-case n
// Year, month, day, weekday, hour, minute, second: the 0 after the day is Sunday, so the status
// line shows this time as "Sun 03.07.1994   09:05".
constexpr platform::DateTime julyMorning{1994, 7, 3, 0, 9, 5, 0, 0};

// Replaces the first occurrence of `from`. A text without it comes back unchanged and without an
// error, so a caller whose pattern has gone out of date gets the original text.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Bit 1 of `buttons` is the left button and bit 2 the right, so 3 means both. The event counts
// cells from 0: column 65, row 25 is stored as 64, 24. A column or row of 0 would wrap round to
// 255.
MouseEvent press(std::uint8_t buttons, int column, int row) {  // columns and rows from 1
    return {MouseEvent::press, buttons, static_cast<std::uint8_t>(column - 1), static_cast<std::uint8_t>(row - 1)};
}

class ProgramTest : public ::testing::Test {
protected:
    // The shipped files, with the exit question given and the sound off.
    void writeFiles(std::string_view question = "Do you want to quit MOLVEN") {
        // With the default question the replacement puts the same words back, so the file keeps
        // its shipped text. The files must be in the folder before startUp() runs.
        folder.write("MESSAGES.TXT",
                     replaced(molven::testing::shippedFile("MESSAGES.TXT"), "Do you want to quit MOLVEN", question));
        folder.write("MOLVEN.CFG", molven::testing::shippedFile("MOLVEN.CFG"));
    }

    // Clock and files are set before the program is built, so the first screen is predictable. A
    // failed start is reported but does not end the test, and the reference is still returned. It
    // holds until `program` is reset or assigned again.
    Molven& start(std::string_view question = "Do you want to quit MOLVEN") {
        writeFiles(question);
        fake.setNow(julyMorning);
        // The new object is built before the assignment destroys an old one. Tests that start
        // several programs therefore reset `program` after each case, so that two of them do not
        // share the fake platform at once.
        program = std::make_unique<Molven>(fake);
        EXPECT_EQ(program->startUp(), std::nullopt);
        return *program;
    }

    // Passes of the main loop until the node's bytes are all taken and decoded.
    void drainNode() { molven::testing::drainNode(*program, node); }

    // The arguments are indexes into the configured colours, not colour values, so expectations
    // follow the settings file. It dereferences `program`, so start() must have run.
    std::uint8_t pair(int foreground, int background) const {
        const auto& colours = program->settings().colours;
        return ui::attributeOf(colours[static_cast<std::size_t>(foreground)],
                               colours[static_cast<std::size_t>(background)]);
    }

    // The order of the members matters: the rig is built from the folder's path, the two
    // references point into the rig, and `program` comes last so that it is destroyed before the
    // platform it uses.
    TempFolder folder;
    // COM1 (the shipped PORT = 1) is a UART on a scripted link.
    molven::testing::UartRig rig{{1}, folder.path()};
    platform::FakePlatform& fake = rig.platform;
    molven::testing::LinkState& node = *rig.links[1];
    std::unique_ptr<Molven> program;
};

TEST_F(ProgramTest, StartUpDrawsTheMainScreen) {
    Molven& molven = start();
    ui::Screen& screen = molven.screen();
    EXPECT_TRUE(fake.screenStarted());
    // Compares addresses: the platform must show the screen's own video state, not a copy of it.
    EXPECT_EQ(fake.video(), &screen.video());

    // The expected screen is built from the loaded messages and colours, so the test checks the
    // layout and not one wording. The two status texts must come from the same clock time, which
    // the fake holds at 09:05.
    GoldenScreen want;
    want.text(1, 1, molven.messages().titleText + "  ", pair(7, 8));
    for (int r = 2; r <= 24; ++r) want.text(1, r, std::string(80, ' '), pair(1, 2));
    want.text(1, 25, molven.statusLine().statusText(ui::StatusMode::normal) + " ", pair(7, 8));
    EXPECT_TRUE(sameScreen(screen.screenCells(), want.cells));
    EXPECT_EQ(rowText(screen.screenCells(), 25, 34, 55), "Sun 03.07.1994   09:05");

    // The spot window is the output window, cursor at its top left.
    EXPECT_EQ(screen.video().cursorColumn, 1);
    EXPECT_EQ(screen.video().cursorRow, 2);
    EXPECT_EQ(screen.currentAttribute(), pair(1, 2));
    EXPECT_TRUE(screen.cursorVisible());
    // The first pass of the loop redraws the status line.
    EXPECT_EQ(molven.statusLine().lastShownMinute(), 61);
    // MOUSE = 1: reporting on, the pointer in the middle of the screen.
    EXPECT_TRUE(fake.mouseStarted());
    EXPECT_TRUE(screen.mouseCursorShown());
    // Mouse positions count 8 units to a cell: 80 columns make 640 and 25 rows make 200, and the
    // middle is half of each.
    EXPECT_EQ(fake.mouseX(), 320);
    EXPECT_EQ(fake.mouseY(), 100);
    // DISK = 1: the log folder is the folder the program started in.
    EXPECT_EQ(molven.statusLine().logFolder(), folder.path());
    // Ctrl-Break has a handler of its own.
    EXPECT_TRUE(static_cast<bool>(fake.interruptVector(0x1B)));

    // Row 25 of the scroll-back image, in pair 7/8.
    GoldenScreen image(screen.scrollBackImage());
    const std::string scrollText = ui::scrollStatusText(molven.messages());
    EXPECT_EQ(rowText(image.cells, 25), scrollText);
    // rowText() gives characters without colours, so the attributes of the row need this loop of
    // their own.
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(attributeAt(image.cells, c, 25), pair(7, 8)) << "column " << c;
}

TEST_F(ProgramTest, KeysOfTheMainScreen) {
    struct Case {
        const char* name;
        platform::KeyCode key;
        bool terminalMode;
        bool togglesSound;
    };
    const Case cases[] = {
        {"Alt-G toggles the sound", altG, false, true},
        {"Alt-G toggles the sound in terminal mode too", altG, true, true},
        {"a letter is dropped", 0x1E61, false, false},
        {"Ctrl-C is dropped", platform::key::ctrlC, false, false},
        {"Ctrl-backslash is dropped", 0x2B1C, false, false},
        {"Enter is dropped", platform::key::enter, false, false},
        {"F8 is dropped", extendedKey(scan::f8), false, false},
        {"Alt-X in terminal mode does nothing", altX, true, false},
        {"Up in terminal mode does nothing", platform::key::up, true, false},
    };
    // A fresh program for each case keeps a toggled sound setting or terminal mode from reaching
    // the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Molven& molven = start();
        // This has to come before the snapshot below; otherwise the first drawing of the status
        // line would look like an effect of the key.
        molven.runPass();  // the first pass draws the status line
        // The mode is set in both directions, so a case does not depend on the mode the program
        // starts in.
        if (c.terminalMode) molven.terminal().enter();
        else molven.terminal().leave();
        const bool soundBefore = molven.settings().soundOn;
        GoldenScreen before(molven.screen().screenCells());
        fake.pushKey(c.key);
        // A dropped key also counts as handled, so the outcome cannot tell it from a working one;
        // the sound setting and the screen have to.
        EXPECT_EQ(molven.runPass(), Outcome::handled);
        EXPECT_TRUE(fake.scriptDone());
        // The inequality of two flags is an exclusive or: sound on with a toggling key expects
        // off, and with any other key it expects on.
        EXPECT_EQ(molven.settings().soundOn, soundBefore != c.togglesSound);
        if (c.togglesSound) {
            // The glyph in column 65 must follow the setting: character 14 for on, the letter O
            // for off. The mode label in columns 15 to 32 is checked too, since redrawing the line
            // must not change the mode shown.
            EXPECT_EQ(molven.screen().screenCells()[ui::cellOffset(65, 25)], molven.settings().soundOn ? 14 : 'O');
            EXPECT_EQ(rowText(molven.screen().screenCells(), 25, 15, 32),
                      c.terminalMode ? molven.messages().terminalModeLabel : molven.messages().normalModeLabel);
        } else {
            EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
        }
        program.reset();
    }
}

TEST_F(ProgramTest, ClicksOfTheMainScreen) {
    // The leave word of the shipped file is "Exit" (L = 4): "Alt-X=Exit" in 70-79.
    struct Case {
        const char* name;
        MouseEvent event;
        bool terminalMode;
        bool togglesSound;
        bool opensExit;
    };
    // "Alt-X=" takes columns 70 to 75 and the four letters of "Exit" 76 to 79, so 69 and 80 are
    // the nearest misses. The auto-repeat event is written with cells from 0: 64, 24 is the sound
    // glyph at column 65, row 25.
    const Case cases[] = {
        {"sound glyph", press(1, 65, 25), false, true, false},
        {"sound glyph in terminal mode", press(1, 65, 25), true, true, false},
        {"sound glyph with both buttons", press(3, 65, 25), false, false, false},
        {"sound glyph by auto-repeat", {MouseEvent::autoRepeat, 1, 64, 24}, false, false, false},
        {"right click outside terminal mode", press(2, 65, 25), false, false, false},
        {"first column of Alt-X=", press(1, 70, 25), false, false, true},
        {"last column of the leave word", press(1, 79, 25), false, false, true},
        {"column before Alt-X=", press(1, 69, 25), false, false, false},
        {"column 80", press(1, 80, 25), false, false, false},
        {"exit range in terminal mode", press(1, 70, 25), true, false, false},
        {"spot window", press(1, 40, 10), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Molven& molven = start();
        molven.runPass();
        if (c.terminalMode) molven.terminal().enter();
        else molven.terminal().leave();
        const bool soundBefore = molven.settings().soundOn;
        GoldenScreen before(molven.screen().screenCells());
        fake.pushMouse(c.event);
        bool asked = false;
        // The idle step runs when the dialogue waits for an answer, and its Esc lets runPass()
        // return. Without the condition, a case that opens no dialogue would leave a step in the
        // script.
        if (c.opensExit) {
            fake.atIdle([&] {
                // The shipped question has 26 characters and so fills columns 23 to 48 exactly.
                asked = rowText(molven.screen().screenCells(), 15, 23, 48) == "Do you want to quit MOLVEN";
                fake.pushKey(esc);
            });
        }
        EXPECT_EQ(molven.runPass(), Outcome::handled);
        EXPECT_TRUE(fake.scriptDone());
        EXPECT_EQ(asked, c.opensExit);
        EXPECT_EQ(molven.settings().soundOn, soundBefore != c.togglesSound);
        // For the exit cases this also shows that the box was taken away again after Esc.
        if (!c.togglesSound) {
            EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
        }
        program.reset();
    }
}

// A user-format spot whose DX call carries the number n.
std::string spot(int n) {
    std::string line = "DX de K2INJ:     14025.0  K" + std::to_string(n) + "AB";
    // Padding to 70 characters puts the time at column 71 whether n has one digit or two: both
    // "K7AB" and "K12AB" give a line of the same length.
    line.resize(70, ' ');
    return line + "2323Z\a\a\r\n";
}

TEST_F(ProgramTest, ScrollBackOpensByKeyAndByTheVMark) {
    struct Case {
        const char* name;
        std::optional<platform::KeyCode> key;
        std::optional<MouseEvent> click;
        int firstLine;
    };
    const Case cases[] = {
        {"Up", platform::key::up, std::nullopt, 7},
        {"PgUp", extendedKey(scan::pageUp), std::nullopt, 1},
        {"Home", extendedKey(scan::home), std::nullopt, 1},
        {"the V mark", std::nullopt, press(1, 59, 25), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Molven& molven = start();
        for (int n = 1; n <= 30; ++n) node.feed(spot(n));
        // Feeding only queues the bytes at the link; the spots enter the list as the passes of the
        // loop decode them. The count is asserted next because the first lines expected below
        // depend on it.
        drainNode();
        ASSERT_EQ(molven.spotList().spotLineCount(), 30);
        GoldenScreen before(molven.screen().screenCells());
        if (c.key) fake.pushKey(*c.key);
        if (c.click) fake.pushMouse(*c.click);
        bool shown = false;
        fake.atIdle([&] {
            const auto& line = molven.spotList().line(c.firstLine);
            const auto cells = molven.screen().screenCells();
            // The comparison starts at the first cell of the screen: scroll-back covers the title
            // row as well, so its first line stands in row 1.
            shown = std::equal(line.begin(), line.end(), cells.begin());
            fake.pushKey(esc);
        });
        molven.runPass();
        EXPECT_TRUE(fake.scriptDone());
        EXPECT_TRUE(shown);
        // The high byte of a key code is its scan code. A click on the V mark leaves 72, the scan
        // code of Up, as if that key had been pressed.
        EXPECT_EQ(molven.lastKeyCode(), c.key ? (*c.key >> 8) : 72);
        EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
        program.reset();
    }
}

TEST_F(ProgramTest, TheLoopSleepsWhileIdleAndTheClockRuns) {
    start();
    // One second before the minute changes: the delay of 1000 ms in the first idle step takes the
    // clock from 09:05:59 to 09:06:00.
    fake.setNow({1994, 7, 3, 0, 9, 5, 59, 0});
    program->statusLine().setLastShownMinute(ui::noMinuteShown);
    fake.atIdle([&] { fake.delay(1000); });  // a second passes with nothing to do
    // The idle steps run in order, one at a time. This one opens the exit question; the next runs
    // while it waits, checks that the clock has moved on, and answers yes so that mainLoop() can
    // return.
    fake.atIdle([&] { fake.pushKey(altX); });
    fake.atIdle([&] {
        EXPECT_EQ(rowText(program->screen().screenCells(), 25, 51, 55), "09:06");
        fake.pushKey(keyY);
    });
    EXPECT_EQ(program->mainLoop(), exitNormal);
    EXPECT_TRUE(fake.scriptDone());
}

// An earlier run was killed during a PURGE of the spot log: its new log
// NAME.TMP and the backup's second name are left. The start removes them,
// the log is as before the command, and the first pass says so, once.
TEST_F(ProgramTest, APurgeCutShortByAnEarlierRunIsUndoneAndToldOnce) {
    const std::string log = molven::testing::testLog(30);
    folder.write("DXINFO.DAT", log);
    // Records are 80 bytes long, so 800 bytes are a new log that got as far as its tenth record.
    folder.write("DXINFO.TMP", log.substr(0, 800));
    // A hard link gives the same file a second name, so it needs DXINFO.DAT to exist first, and
    // removing the .BAK name leaves the log's contents untouched.
    std::filesystem::create_hard_link(folder.file("DXINFO.DAT"), folder.file("DXINFO.BAK"));
    Molven& molven = start();
    EXPECT_FALSE(std::filesystem::exists(folder.file("DXINFO.TMP")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("DXINFO.BAK")));
    EXPECT_EQ(folder.read("DXINFO.DAT"), log);

    ui::Screen& screen = molven.screen();
    std::string shown;
    // The row is read from inside the running pass, because the notice has to be caught while it
    // is up. Each call overwrites `shown`, so the last one counts.
    fake.setTimerHook([&] { shown = rowText(screen.screenCells(), 13, 1, 80); });
    molven.runPass();
    // The hook refers to local variables and must be gone before they are.
    fake.setTimerHook(nullptr);
    EXPECT_NE(shown.find("DXINFO.DAT: a PURGE or TRIM was cut short; the log is as it was."), std::string::npos)
        << shown;
    EXPECT_EQ(fake.delays(), std::vector<std::uint16_t>{2000});
    molven.runPass();
    // The list of delays still holds the single 2000 of the first pass, so the second pass showed
    // no further notice.
    EXPECT_EQ(fake.delays(), std::vector<std::uint16_t>{2000});
}

TEST_F(ProgramTest, AFailingLogAppendIsShownOnceInANotice) {
    Molven& molven = start();
    // A first spot goes into a working log without a tone, so the tones further down can come only
    // from the failure.
    molven::testing::receiveFromNode(molven, node, spot(1));
    ASSERT_EQ(molven.spotList().spotLineCount(), 1);
    ASSERT_TRUE(fake.tones().empty());
    // The log goes away under the program: a folder of that name cannot be appended to.
    std::filesystem::remove(folder.file("DXINFO.DAT"));
    std::filesystem::create_directory(folder.file("DXINFO.DAT"));
    ui::Screen& screen = molven.screen();
    GoldenScreen before(screen.screenCells());
    // moveCursor() counts inside the spot window, which starts at screen row 2: its row 2 is
    // screen row 3. The second spot is expected there, and the cursor after it in screen row 4.
    screen.moveCursor(1, 2);

    // The pass that decodes the spot shows it, then the notice.
    std::string shown;
    fake.setTimerHook([&] { shown = rowText(screen.screenCells(), 13, 5, 74); });
    molven::testing::receiveFromNode(molven, node, spot(2));
    fake.setTimerHook(nullptr);
    ASSERT_EQ(molven.spotList().spotLineCount(), 2);
    // The text in brackets is the system's own reason for the failed open of a folder; \xB3 is the
    // vertical line of the notice's frame.
    EXPECT_EQ(shown, " \xB3 DXINFO.DAT cannot be written (Is a directory): record not logged  \xB3");
    EXPECT_EQ(fake.tones(), (std::vector<platform::FakePlatform::Tone>{{1000, 700}, {800, 700}}));
    EXPECT_EQ(fake.delays(), std::vector<std::uint16_t>{2000});
    // The main screen is back as the pass drew it, the spot on the window's
    // second row, cursor and colours included.
    const auto& line = molven.spotList().line(2);
    // Just the row of the new spot is changed in the old snapshot, so anything the notice left
    // behind elsewhere would make the comparison fail.
    std::copy(line.begin(), line.end(), before.cells.begin() + ui::cellOffset(1, 3));
    EXPECT_TRUE(sameScreen(screen.screenCells(), before.cells));
    EXPECT_EQ(screen.video().cursorRow, 4);
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.currentAttribute(), pair(1, 2));

    // While the log keeps failing, no second notice.
    molven::testing::receiveFromNode(molven, node, spot(3));
    // Still the two tones of the first notice, while the third spot enters the list all the same:
    // a failing log does not stop the display.
    EXPECT_EQ(fake.tones().size(), 2u);
    EXPECT_EQ(molven.spotList().spotLineCount(), 3);
}

TEST_F(ProgramTest, ALogThatCannotBeCreatedStopsWithTheMachinePutBack) {
    writeFiles();
    std::filesystem::create_directory(folder.file("DXINFO.DAT"));
    int previousBreakCalls = 0;
    // Set before the program is built, so that it finds an earlier handler to keep. Calling the
    // vector after run() shows whether that handler was put back.
    fake.setInterruptVector(0x1B, [&] { ++previousBreakCalls; });
    // start() expects a successful start, so this test builds its own object and uses run(), which
    // also does the clearing up.
    Molven molven(fake);
    EXPECT_EQ(molven.run(), exitFatal);
    ASSERT_EQ(fake.printedLines().size(), 1u);
    EXPECT_EQ(fake.printedLines()[0], molven.messages().entry(config::Message::dxInfoNotCreated));
    EXPECT_FALSE(fake.screenStarted());
    EXPECT_FALSE(fake.mouseStarted());
    EXPECT_FALSE(molven.serialPort().portOpen());
    fake.interruptVector(0x1B)();
    EXPECT_EQ(previousBreakCalls, 1);
}

TEST_F(ProgramTest, NoUsableTerminalStopsTheStartWithThePortClosed) {
    writeFiles();
    fake.setTerminalUsable(false);
    // The value of TERM must come back in the printed line below.
    fake.setEnvironment("TERM", "dumb-thing");
    Molven molven(fake);
    EXPECT_EQ(molven.run(), exitFatal);
    ASSERT_EQ(fake.printedLines().size(), 1u);
    EXPECT_EQ(fake.printedLines()[0], "*** No usable terminal (TERM=dumb-thing)...program aborted");
    EXPECT_FALSE(molven.serialPort().portOpen());
    EXPECT_FALSE(fake.mouseStarted());
}

// --- the exit dialogue ---

TEST_F(ProgramTest, ExitDialogueBoxForATwentyCharacterQuestion) {
    Molven& molven = start("Quit the monitor now");
    molven.runPass();
    ui::Screen& screen = molven.screen();
    // A position away from the window's corner, so that a cursor merely reset to the top left
    // would not pass as restored.
    screen.moveCursor(5, 7);
    GoldenScreen before(screen.screenCells());

    // Box over spot-window rows 13..15 (screen rows 14..16), columns 24..56.
    GoldenScreen want = before;
    const std::uint8_t box = ui::attributeOf(14, 4);
    // The box fills columns 23 to 57 in rows 14 to 16. Its shadow lies two columns to the right
    // and one row down: columns 25 to 59 in row 17, and 58 and 59 in rows 15 and 16. A shadow
    // changes the attribute and keeps the character beneath.
    for (int c = 25; c <= 59; ++c) want.attribute(c, 17, ui::shadowAttribute);
    for (int r = 15; r <= 16; ++r) want.attribute(58, r, ui::shadowAttribute).attribute(59, r, ui::shadowAttribute);
    for (int r = 14; r <= 16; ++r) want.text(23, r, std::string(35, ' '), box);
    want.text(24, 14, "\xC9" + std::string(31, '\xCD') + "\xBB", box);
    want.text(24, 15, "\xBA", box).text(56, 15, "\xBA", box);
    // The 20 characters of the question and the 8 of " ? [Y/N]" fill columns 26 to 53. That puts Y
    // in column 50, the slash in 51 and N in 52, which the clicks below aim at.
    want.text(26, 15, "Quit the monitor now ? [Y/N]", box);
    want.text(24, 16, "\xC8" + std::string(31, '\xCD') + "\xBC", box);

    struct Case {
        const char* name;
        std::vector<platform::KeyCode> keys;
        std::vector<MouseEvent> clicks;
        bool yes;
    };
    // The cases share one program, so each "no" must leave it able to ask again. The "yes" has to
    // stay last, since the loop ends there.
    const Case cases[] = {
        {"Esc", {esc}, {}, false},
        {"n", {keyN}, {}, false},
        {"click on the no letter", {}, {press(1, 52, 15)}, false},
        {"click beside the letters, then N", {0x314E}, {press(1, 51, 15)}, false},
        {"click on the yes letter", {}, {press(1, 50, 15)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued before Alt-X is pushed: it runs once the dialogue waits, with the box complete,
        // and then supplies the answer.
        fake.atIdle([&] {
            EXPECT_TRUE(sameScreen(screen.screenCells(), want.cells));
            EXPECT_FALSE(screen.cursorVisible());
            EXPECT_TRUE(screen.mouseCursorShown());
            for (auto k : c.keys) fake.pushKey(k);
            for (auto e : c.clicks) fake.pushMouse(e);
        });
        fake.pushKey(altX);
        const Outcome outcome = molven.runPass();
        EXPECT_TRUE(fake.scriptDone());
        if (c.yes) {
            EXPECT_EQ(outcome, Outcome::exitProgram);
            break;
        }
        // No: the screen, the cursor and the spot window's colours are back.
        EXPECT_EQ(outcome, Outcome::handled);
        EXPECT_TRUE(sameScreen(screen.screenCells(), before.cells));
        EXPECT_EQ(screen.cursorColumn(), 5);
        EXPECT_EQ(screen.cursorRow(), 7);
        EXPECT_TRUE(screen.cursorVisible());
        EXPECT_EQ(screen.currentAttribute(), pair(1, 2));
    }
}

TEST_F(ProgramTest, YesPutsEverythingBackAndEndsWithStatusZero) {
    writeFiles();
    fake.setNow(julyMorning);
    int beforeCalls = 0;
    fake.setInterruptVector(0x1B, [&] { ++beforeCalls; });
    Molven molven(fake);
    std::size_t sentBeforeExit = 0;
    fake.atIdle([&] { fake.pushKey(altX); });
    fake.atIdle([&] {
        // The start may already have sent bytes to the node. The count taken just before the
        // answer separates those from the farewell, which must be exactly Ctrl-C and carriage
        // return.
        sentBeforeExit = node.sent.size();
        fake.pushKey(0x1579);  // lower-case y
    });
    EXPECT_EQ(molven.run(), exitNormal);
    EXPECT_TRUE(fake.scriptDone());

    // The node is told the operator has gone, and the port is put back.
    EXPECT_EQ(
        std::vector<std::uint8_t>(node.sent.begin() + static_cast<std::ptrdiff_t>(sentBeforeExit), node.sent.end()),
        (std::vector<std::uint8_t>{3, 13}));
    EXPECT_FALSE(molven.serialPort().portOpen());

    // The whole screen blank, white on black, cursor shown at the top left.
    GoldenScreen want;
    // 2000 blanks are 80 columns by 25 rows. In 0x0F the high half is the black background and the
    // low half the white foreground.
    want.text(1, 1, std::string(2000, ' '), 0x0F);
    EXPECT_TRUE(sameScreen(molven.screen().screenCells(), want.cells));
    EXPECT_EQ(molven.screen().video().cursorColumn, 1);
    EXPECT_EQ(molven.screen().video().cursorRow, 1);
    EXPECT_TRUE(molven.screen().cursorVisible());
    EXPECT_FALSE(molven.screen().imagesAllocated());
    EXPECT_EQ(molven.spotList().allocatedLines(), 0);
    // Mouse reporting stopped, the Ctrl-Break vector and the terminal given back.
    EXPECT_FALSE(fake.mouseStarted());
    EXPECT_FALSE(fake.mousePointerShown());
    EXPECT_FALSE(fake.screenStarted());
    // Calling the vector must reach the handler set before the program was built, and reach it
    // once.
    fake.interruptVector(0x1B)();
    EXPECT_EQ(beforeCalls, 1);
    EXPECT_TRUE(fake.printedLines().empty());
}

}  // namespace
}  // namespace molven::core
