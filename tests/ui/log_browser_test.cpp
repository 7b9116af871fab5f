// The log browser on the fake platform: its screen over logs of every size,
// the moves by key and click at the page edges, EDIT, MARK, PURGE and TRIM
// with their dialogs, and the notices of the logs being off, an empty log
// and the failures of the file side.
#include "ui/log_browser.h"

#include "logs/log_test_files.h"
#include "platform/fake/fake_platform.h"
#include "platform/key_codes.h"
#include "support/data_files.h"
#include "support/screen_support.h"
#include "support/temp_folder.h"
#include "ui/status_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace molven::ui {
namespace {

namespace fs = std::filesystem;
using molven::testing::attributeAt;
using molven::testing::GoldenScreen;
using molven::testing::recordTexts;
using molven::testing::rowText;
using molven::testing::sameScreen;
using molven::testing::TempFolder;
using molven::testing::testLog;
using molven::testing::testRecordText;
using platform::extendedKey;
using platform::FakePlatform;
using platform::KeyCode;
using platform::MouseEvent;
namespace scan = platform::scan;

constexpr KeyCode esc = platform::key::esc, enter = platform::key::enter, f2 = extendedKey(scan::f2),
                  f3 = extendedKey(scan::f3), f4 = extendedKey(scan::f4), f5 = extendedKey(scan::f5),
                  home = extendedKey(scan::home), up = extendedKey(scan::up), pgUp = extendedKey(scan::pageUp),
                  left = extendedKey(scan::left), right = extendedKey(scan::right), end = extendedKey(scan::end),
                  down = extendedKey(scan::down), pgDn = extendedKey(scan::pageDown);
constexpr KeyCode yes = 0x1559, no = 0x316E;  // Y and n as the keyboard gives them

// The main screen the browser opens over: a letter in every cell.
constexpr std::uint8_t mainCell = 'm';
constexpr std::uint8_t mainAttribute = 0x17;

// A press (or repeat) of `buttons` on screen column `column`, row `row` (from 1).
MouseEvent mouse(int column, int row, std::uint8_t kind = MouseEvent::press, std::uint8_t buttons = 1) {
    return {kind, buttons, static_cast<std::uint8_t>(column - 1), static_cast<std::uint8_t>(row - 1)};
}

std::vector<KeyCode> withHome(std::vector<KeyCode> keys) {
    keys.insert(keys.begin(), home);
    return keys;
}

class LogBrowserTest : public ::testing::Test {
protected:
    LogBrowserTest() {
        EXPECT_EQ(config::loadMessageTable(MOLVEN_DATA_DIR, messages), std::nullopt);
        settings.diskOn = true;
        fake.startMouse();
        screen.setMouseCursorShown(true);
        screen.allocateImages();
        statusLine.readLogFolder();
        screen.setWindow(1, 1, screenColumns, screenRows);
        screen.setForeground(mainAttribute & 0x0F);
        screen.setBackground(mainAttribute >> 4);
        auto cells = screen.screenCells();
        for (std::size_t at = 0; at < cells.size(); at += 2) {
            cells[at] = mainCell;
            cells[at + 1] = mainAttribute;
        }
        screen.selectSpotWindow();
        screen.moveCursor(5, 7);
        mainScreen = GoldenScreen(screen.screenCells());
    }

    void writeLog(std::int32_t count, const testing::MarkRule& marked = {}) {
        log = testLog(count, marked);
        folder.write("DXINFO.DAT", log);
    }
    std::string dat() const { return folder.read("DXINFO.DAT"); }
    std::string bak() const { return folder.read("DXINFO.BAK"); }
    bool exists(const char* name) const { return fs::exists(folder.file(name)); }

    // At the browser's next wait for input: `action`, usually a look at the
    // screen and the next input.
    void then(std::function<void()> action) { fake.atIdle(std::move(action)); }
    void press(std::vector<KeyCode> keys) {
        then([this, keys] {
            for (KeyCode key : keys) fake.pushKey(key);
        });
    }
    void click(MouseEvent event) {
        then([this, event] { fake.pushMouse(event); });
    }
    // Runs the browser over its script; every step must have been used and
    // the screen it opened over must be back.
    void browse(std::string_view name = "DXINFO") {
        browser.run(name);
        EXPECT_TRUE(fake.scriptDone());
        EXPECT_EQ(browser.view(), nullptr);
        EXPECT_TRUE(sameScreen(screen.screenCells(), mainScreen.cells));
        EXPECT_TRUE(screen.cursorVisible());
        EXPECT_EQ(screen.video().cursorColumn, 5);
        EXPECT_EQ(screen.video().cursorRow, 8);
    }

    // The index of the test record shown on page row `row`, -1 for a blank
    // row (after checking that the row is blank to column 80).
    int recordOnRow(int row) const {
        const std::string text = rowText(screen.screenCells(), row + 1);
        if (text.rfind("record ", 0) != 0) return text == std::string(80, ' ') ? -1 : -2;
        return std::stoi(text.substr(7));
    }
    // The page row in the highlight colours, 0 when none is.
    int highlightedRow() const {
        int found = 0;
        for (int row = 1; row <= 23; ++row) {
            if (attributeAt(screen.screenCells(), 1, row + 1) == highlight) found = found ? -1 : row;
        }
        return found;
    }
    std::string positionShown() const { return rowText(screen.screenCells(), statusRow, 8, 20); }
    std::string statusShown() const { return rowText(screen.screenCells(), statusRow, 1, 79); }
    std::string screenRow(int row) const { return rowText(screen.screenCells(), row); }
    // Whether `text` stands anywhere on the screen.
    bool onScreen(std::string_view text) const {
        for (int row = 1; row <= screenRows; ++row) {
            if (screenRow(row).find(text) != std::string::npos) return true;
        }
        return false;
    }

    struct Page {
        int top;  // the record on page row 1
        int row;  // the highlighted page row
        bool operator==(const Page&) const = default;
    };
    Page page() const { return {recordOnRow(1), highlightedRow()}; }
    // Records the page at the next wait, then `keys`.
    void notePage(std::vector<Page>& pages, std::vector<KeyCode> keys = {}) {
        then([this, &pages, keys] {
            pages.push_back(page());
            for (KeyCode key : keys) fake.pushKey(key);
        });
    }

    TempFolder folder;
    FakePlatform fake{folder.path()};
    config::Settings settings = molven::testing::testSettings();
    config::MessageTable messages;
    Screen screen{fake, settings};
    TerminalMode terminal;
    Toggles toggles{fake, settings, screen, messages, terminal};
    StatusLine statusLine{fake, screen, messages, settings, terminal, toggles};
    LogBrowser browser{fake, screen, statusLine, settings, messages};
    GoldenScreen mainScreen;
    std::string log;

    // Pair 11/12 of the test colours is 15 on 4; its reverse 4 on 7 (a
    // background keeps three bits). Pair 13/14 is 15 on 1; 7/8 is 0 on 7.
    const std::uint8_t pageColours = 0x4F;
    const std::uint8_t highlight = 0x74;
    const std::uint8_t dialogColours = 0x1F;
    const std::uint8_t statusColours = 0x70;
};

// --- the screen ---

// However many records the log holds, the position stays in its columns
// and every label and click column of the status row keeps its place.
TEST_F(LogBrowserTest, ThePositionOfABigLogKeepsTheLabelsInTheirColumns) {
    struct Case {
        std::int32_t count;
        const char* position;
    };
    const Case cases[] = {{99999, "99977 - 99999"}, {100000, "    99978 +22"}, {1000000, "   999978 +22"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        folder.write("DXINFO.DAT", "");
        fs::resize_file(folder.file("DXINFO.DAT"), static_cast<std::uintmax_t>(c.count) * 80);
        then([&] {
            EXPECT_EQ(positionShown(), c.position);
            EXPECT_EQ(rowText(screen.screenCells(), statusRow, 21, 54), "  F2:EDIT F3:MARK F4:PURGE F5:TRIM");
            fake.pushMouse(mouse(23, statusRow));  // F2:EDIT still opens EDIT
        });
        then([&] {
            EXPECT_TRUE(onScreen(messages.entry(config::Message::editFirst)));
            fake.pushKey(esc);
        });
        press({esc});
        browse();
    }
}

TEST_F(LogBrowserTest, OpensAtTheNewestPageOfLogsOfEverySize) {
    struct Case {
        std::int32_t count;
        int top;  // record on page row 1
        int row;  // highlighted row
        const char* position;
    };
    const Case cases[] = {
        {5, 0, 5, "    1 -     5"},    {23, 0, 13, "    1 -    23"},     {24, 1, 13, "    2 -    24"},
        {46, 23, 13, "   24 -    46"}, {1000, 977, 13, "  978 -  1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        writeLog(c.count);
        then([&] {
            EXPECT_EQ(page(), (Page{c.top, c.row}));
            for (int row = 1; row <= 23; ++row) {
                const int want = c.top + row - 1 < c.count ? c.top + row - 1 : -1;
                EXPECT_EQ(recordOnRow(row), want) << "row " << row;
            }
            EXPECT_EQ(positionShown(), c.position);
            EXPECT_EQ(screenRow(1).substr(0, 79), (messages.dxLogHeader + std::string(79, ' ')).substr(0, 79));
            fake.pushKey(esc);
        });
        browse();
    }
}

// The whole screen of a short log, cell by cell: the heading in the title
// colours, the records padded to column 79, the highlight across them, and
// the browser form of the status line with the position over it.
TEST_F(LogBrowserTest, AShortLogOnScreenCellByCell) {
    writeLog(5);
    then([&] {
        GoldenScreen want;
        want.text(1, 1, std::string(80, ' '), statusColours).text(1, 1, messages.dxLogHeader, statusColours);
        for (int row = 1; row <= 23; ++row) {
            const std::string text = row <= 5 ? testRecordText(row - 1) : std::string(79, ' ');
            want.text(1, row + 1, text, row == 5 ? highlight : pageColours).text(80, row + 1, " ", pageColours);
        }
        std::string status = statusLine.statusText(StatusMode::browser);
        status.replace(7, 13, "    1 -     5");
        want.text(1, 25, status, statusColours).text(80, 25, "m", mainAttribute);
        EXPECT_TRUE(sameScreen(screen.screenCells(), want.cells));
        EXPECT_FALSE(screen.cursorVisible());
        EXPECT_TRUE(fake.mousePointerShown());
        fake.pushKey(esc);
    });
    browse();
}

// CR, LF, BS and the other control bytes of a damaged record are glyphs on
// its row; they move nothing.
TEST_F(LogBrowserTest, ADamagedRecordStaysOnItsRow) {
    writeLog(3);
    std::string damaged = testing::storedBytes("\r\n\bline\x1b[2J\t\a end");
    damaged[0] = static_cast<char>(200);  // a length past 79 reads as 79
    folder.write("DXINFO.DAT", log.substr(0, 80) + damaged + log.substr(160));
    then([&] {
        EXPECT_EQ(screenRow(3).substr(0, 15), "\r\n\bline\x1b[2J\t\a e");
        EXPECT_EQ(recordOnRow(1), 0);
        EXPECT_EQ(recordOnRow(3), 2);
        EXPECT_EQ(recordOnRow(4), -1);
        fake.pushKey(esc);
    });
    browse();
}

// The position of a big log in its narrower form leaves nothing behind
// when the classic form follows.
TEST_F(LogBrowserTest, TheStatusFormComesBackAroundAShorterPosition) {
    writeLog(0);
    fs::resize_file(folder.file("DXINFO.DAT"), 80ull * 1000000);  // records with empty texts
    then([&] {
        EXPECT_EQ(rowText(screen.screenCells(), statusRow, 8, 29), "   999978 +22  F2:EDIT");
        fake.pushKey(home);
    });
    then([&] {
        std::string want = statusLine.statusText(StatusMode::browser);
        want.replace(7, 13, "    1 -    23");
        EXPECT_EQ(statusShown(), want);
        fake.pushKey(esc);
    });
    browse();
}

TEST_F(LogBrowserTest, TheHeadingNamesTheWwvLog) {
    folder.write("WWVINFO.DAT", testLog(2));
    then([&] {
        EXPECT_EQ(screenRow(1).substr(0, messages.wwvLogHeader.size()), messages.wwvLogHeader);
        fake.pushKey(esc);
    });
    browse("WWVINFO");
}

// --- moves ---

TEST_F(LogBrowserTest, KeysMoveThePageAndTheHighlightAtThePageEdges) {
    struct Case {
        const char* name;
        std::int32_t count;
        std::vector<KeyCode> before;  // keys before the one looked at
        KeyCode key;
        Page page;  // after it
    };
    const Case cases[] = {
        {"Up on row 2 of a later page scrolls", 46, {up, up, up, up, up, up, up, up, up, up, up}, up, {22, 2}},
        {"Up on row 2 of the first page reaches row 1", 23, std::vector<KeyCode>(11, up), up, {0, 1}},
        {"Down from row 22 of the last page reaches row 23", 23, std::vector<KeyCode>(9, down), down, {0, 23}},
        {"Down on row 22 of an earlier page scrolls", 1000, withHome(std::vector<KeyCode>(21, down)), down, {1, 22}},
        {"PgUp from a top between 1 and 23 goes to the first page", 24, {}, pgUp, {0, 13}},
        {"a second PgUp moves the highlight to row 1", 24, {pgUp}, pgUp, {0, 1}},
        {"PgUp from row 23 keeps off row 23", 46, {end}, pgUp, {0, 22}},
        {"PgDn onto the last page highlights the newest record", 46, {home}, pgDn, {23, 23}},
        {"PgDn before the last page keeps off row 1", 1000, {home}, pgDn, {23, 2}},
        {"PgDn on a short log highlights its last record", 5, {home}, pgDn, {0, 5}},
        {"Home", 1000, {}, home, {0, 1}},
        {"End", 1000, {home}, end, {977, 23}},
        {"PgUp twice from the end of a long log leaves the cache", 1000, {pgUp, pgUp, pgUp}, pgUp, {885, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLog(c.count);
        std::vector<Page> pages;
        press(c.before);
        notePage(pages, {c.key});
        notePage(pages, {esc});
        browse();
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[1], c.page);
    }
}

TEST_F(LogBrowserTest, ClicksMoveAsTheKeysDo) {
    struct Case {
        const char* name;
        MouseEvent event;
        Page page;  // after it, from the newest page of 46 records (top 23, row 13)
    };
    const Case cases[] = {
        {"a page row is highlighted", mouse(10, 6), {23, 5}},
        {"page row 1 scrolls one record back", mouse(10, 2), {22, 2}},
        {"page row 23 of the last page", mouse(10, 24), {23, 23}},
        {"up arrow", mouse(56, 25), {23, 12}},
        {"down arrow", mouse(58, 25), {23, 14}},
        {"double up arrow, first column", mouse(60, 25), {0, 13}},
        {"double up arrow, second column", mouse(61, 25), {0, 13}},
        {"double down arrow", mouse(63, 25), {23, 23}},
        {"double down arrow, second column", mouse(64, 25), {23, 23}},
        {"H", mouse(66, 25), {0, 1}},
        {"E", mouse(68, 25), {23, 23}},
        {"a repeat while the left button is held", mouse(56, 25, MouseEvent::autoRepeat), {23, 12}},
        {"column 80", mouse(80, 25), {23, 13}},
        {"between the marks", mouse(57, 25), {23, 13}},
        {"the title row", mouse(10, 1), {23, 13}},
        {"both buttons", mouse(56, 25, MouseEvent::press, 3), {23, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLog(46);
        std::vector<Page> pages;
        click(c.event);
        notePage(pages, {esc});
        browse();
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0], c.page);
    }
}

// The first page of a 46-record log, page row 23 clicked and then held:
// every repeat scrolls one more record, until the last page.
TEST_F(LogBrowserTest, HoldingTheButtonOnTheLastRowScrollsOn) {
    writeLog(46);
    std::vector<Page> pages;
    press({home});
    click(mouse(10, 24));
    notePage(pages);
    for (int k = 0; k < 25; ++k) click(mouse(10, 24, MouseEvent::autoRepeat));
    notePage(pages, {esc});
    browse();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], (Page{1, 22}));
    EXPECT_EQ(pages[1], (Page{23, 23}));
}

TEST_F(LogBrowserTest, TheWaysOut) {
    const int leaveWord = static_cast<int>(messages.entry(config::Message::leaveWord).size());
    struct Case {
        const char* name;
        std::optional<KeyCode> key;
        std::optional<MouseEvent> event;
    };
    const Case cases[] = {
        {"Esc", esc, std::nullopt},
        {"the first column of the leave word", std::nullopt, mouse(76 - leaveWord, 25)},
        {"column 79", std::nullopt, mouse(79, 25)},
        {"the right button anywhere", std::nullopt, mouse(30, 10, MouseEvent::press, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLog(30);
        then([&] {
            if (c.key) fake.pushKey(*c.key);
            if (c.event) fake.pushMouse(*c.event);
        });
        browse();
    }
}

// --- notices ---

TEST_F(LogBrowserTest, LogsOffNoticeTouchesNoFile) {
    settings.diskOn = false;
    browse();
    EXPECT_EQ(fake.tones(), (std::vector<FakePlatform::Tone>{{1200, 150}, {1000, 150}}));
    EXPECT_EQ(fake.delays(), (std::vector<std::uint16_t>{2000}));
    EXPECT_FALSE(exists("DXINFO.DAT"));
}

TEST_F(LogBrowserTest, TheNoticesOverTheMainScreen) {
    struct Case {
        const char* name;
        bool diskOn;
        bool writeEmptyLog;
        std::string line;  // a line of the notice
    };
    const Case cases[] = {
        {"DISK off", false, false, messages.entry(config::Message::logsHowToUse)},
        {"an empty log", true, true, messages.entry(config::Message::dxLogEmpty)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.diskOn = c.diskOn;
        if (c.writeEmptyLog) writeLog(0);
        bool shown = false;
        // The notice is on the screen while the program waits its two seconds.
        fake.setTimerHook([&] { shown = shown || onScreen(c.line); });
        browse();
        fake.setTimerHook({});
        EXPECT_TRUE(shown);
    }
}

// A missing log, and a name that stands for a device, do not open; the
// notice names the file and the reason, and says that it waits for the
// operator (a key typed to go on is not taken for a command).
TEST_F(LogBrowserTest, ALogThatCannotBeOpenedIsNotShown) {
    fs::create_symlink("/dev/full", folder.file("WWVINFO.DAT"));
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"DXINFO", "DXINFO.DAT cannot be opened: No such file or directory"},
        {"WWVINFO", "WWVINFO.DAT cannot be opened: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        then([&] {
            EXPECT_TRUE(onScreen(c.text));
            EXPECT_TRUE(onScreen(messages.entry(config::Message::pressAnyKey)));
            fake.pushKey(' ');
        });
        browse(c.name);
    }
}

// The words of a failure are entries of MESSAGES.TXT, by the step that
// failed; a translated table changes them, the system's reason stays.
TEST(FailureText, NamesTheFileTheStepAndTheReason) {
    using logs::LogStep;
    config::MessageTable messages = molven::testing::shippedMessageTable();
    const platform::FileError noSpace{28};
    struct Case {
        LogStep step;
        const char* path;
        const char* text;
    };
    const Case cases[] = {
        {LogStep::open, "/x/DXINFO.DAT", "DXINFO.DAT cannot be opened: No space left on device"},
        {LogStep::write, "/x/DXINFO.DAT", "DXINFO.DAT cannot be written: No space left on device"},
        {LogStep::backup, "/x/DXINFO.BAK", "DXINFO.BAK cannot be made: No space left on device"},
        {LogStep::sync, "/x/DXINFO.DAT", "DXINFO.DAT cannot be flushed to the disk: No space left on device"},
        {LogStep::replace, "/x/DXINFO.TMP", "DXINFO.TMP cannot take the log's name: No space left on device"},
        {LogStep::restore, "/x/DXINFO.BAK", "DXINFO.BAK cannot be renamed back: No space left on device"},
        {LogStep::restore, "/x/DXINFO.DAT", "DXINFO.DAT cannot be removed: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failureText(messages, {c.step, c.path, noSpace}), c.text);
    }
    messages.entries[static_cast<std::size_t>(config::Message::cannotBeWritten)] = "kann nicht geschrieben werden";
    EXPECT_EQ(failureText(messages, {LogStep::write, "/x/DXINFO.DAT", noSpace}),
              "DXINFO.DAT kann nicht geschrieben werden: No space left on device");
}

// --- EDIT ---

class EditTest : public LogBrowserTest {
protected:
    // EDIT on the record highlighted after `moves`, the keys typed, Enter
    // and the answer (none: the typing ends the editing itself).
    void edit(std::vector<KeyCode> moves, std::vector<KeyCode> typing, KeyCode answer = yes) {
        press(moves);
        press({f2});
        if (answer != 0) typing.push_back(enter);
        press(typing);
        if (answer != 0) {
            then([this, answer] {
                EXPECT_TRUE(onScreen(messages.entry(config::Message::editQuestion) + " [Y / N]"));
                fake.pushKey(answer);
            });
        }
        then([this] {
            shownAfter = screenRow(selectedRow + 1).substr(0, 79);
            fake.pushKey(esc);
        });
        browse();
    }
    std::string textOf(std::int32_t index) const { return recordTexts(dat())[static_cast<std::size_t>(index)]; }

    int selectedRow = 13;
    std::string shownAfter;
};

TEST_F(EditTest, OvertypingFromColumnOne) {
    writeLog(46);
    edit({}, {'A', 'B', 'C'});
    std::string want = testRecordText(35);
    want.replace(0, 3, "ABC");
    EXPECT_EQ(textOf(35), want);
    EXPECT_EQ(shownAfter, want);
    EXPECT_EQ(dat().size(), log.size());
    EXPECT_EQ(dat().substr(0, 35 * 80), log.substr(0, 35 * 80));
    EXPECT_EQ(dat().substr(36 * 80), log.substr(36 * 80));
    // The chime with SOUND on.
    EXPECT_EQ(fake.tones(), (std::vector<FakePlatform::Tone>{{1000, 60}, {1100, 60}, {1200, 60}}));
    EXPECT_EQ(fake.delays(), (std::vector<std::uint16_t>{25, 25}));
}

TEST_F(EditTest, ColumnSeventyNineTakesEveryCharacterTypedThere) {
    writeLog(46);
    edit({}, {end, 'Q', 'R'});
    std::string want = testRecordText(35);
    want[78] = 'R';
    EXPECT_EQ(textOf(35), want);
    EXPECT_EQ(shownAfter, want);
}

// The cursor on the screen follows the editor; arrows go no further than
// columns 1 and 79, and the typed characters show in the highlight colours.
TEST_F(EditTest, TheCursorOnTheSelectedRow) {
    writeLog(46);
    std::vector<int> columns;
    auto note = [&](std::vector<KeyCode> keys) {
        then([this, &columns, keys] {
            EXPECT_TRUE(screen.cursorVisible());
            EXPECT_EQ(screen.video().cursorRow, 14);
            columns.push_back(screen.video().cursorColumn);
            for (KeyCode key : keys) fake.pushKey(key);
        });
    };
    press({f2});
    note({left});
    note({'x', 'y'});
    note({right, right});
    note({end, right});
    note({home});
    then([&] {
        EXPECT_EQ(screenRow(14).substr(0, 4), "xy" + testRecordText(35).substr(2, 2));
        EXPECT_EQ(attributeAt(screen.screenCells(), 1, 14), highlight);
        fake.pushKey(esc);
    });
    then([&] {
        EXPECT_FALSE(screen.cursorVisible());
        EXPECT_EQ(screenRow(14).substr(0, 79), testRecordText(35));
        fake.pushKey(esc);
    });
    browse();
    EXPECT_EQ(columns, (std::vector<int>{1, 1, 3, 5, 79}));
    EXPECT_EQ(dat(), log);
}

// Beyond the text's length the typed byte goes into the record but is not
// part of its text: nothing shown changes.
TEST_F(EditTest, TypingBeyondTheTextChangesNothingShown) {
    std::string text = testRecordText(0).substr(0, 77);
    folder.write("DXINFO.DAT", testing::storedBytes(text));
    log = dat();
    selectedRow = 1;
    edit({}, {end, 'Z'});
    EXPECT_EQ(textOf(0), text);
    EXPECT_EQ(shownAfter, text + "  ");
    EXPECT_EQ(dat()[79], 'Z');
}

TEST_F(EditTest, EscOrNoLeavesTheRecord) {
    writeLog(46);
    edit({}, {'A', 'B', 'C', esc}, 0);
    EXPECT_EQ(dat(), log);
    EXPECT_EQ(shownAfter, testRecordText(35));
}

TEST_F(EditTest, AnsweringNoLeavesTheRecord) {
    writeLog(46);
    edit({}, {'A', 'B', 'C'}, no);
    EXPECT_EQ(dat(), log);
    EXPECT_EQ(shownAfter, testRecordText(35));
    EXPECT_TRUE(fake.tones().empty());
}

// --- MARK ---

TEST_F(LogBrowserTest, MarkThenUnmark) {
    writeLog(46);
    std::vector<std::string> questions;
    auto answerYes = [&] {
        then([&] {
            questions.push_back(screenRow(7) + screenRow(8));
            fake.pushKey(yes);
        });
    };
    press({f3});
    answerYes();
    then([&] {
        EXPECT_EQ(screenRow(14)[68], '^');
        fake.pushKey(f3);
    });
    answerYes();
    press({esc});
    browse();
    EXPECT_EQ(recordTexts(dat())[35], testRecordText(35).replace(68, 1, " "));
    EXPECT_EQ(dat().substr(0, 35 * 80), log.substr(0, 35 * 80));
    ASSERT_EQ(questions.size(), 2u);
    // The first asks to mark, the second to unmark, on the dialog's lines 6 and 7.
    EXPECT_NE(questions[0].find(messages.entry(config::Message::markFirst)), std::string::npos);
    EXPECT_NE(questions[1].find(messages.entry(config::Message::unmarkQuestion)), std::string::npos);
}

// The dialog never covers the highlighted record: below it up to row 11,
// above it from row 12.
TEST_F(LogBrowserTest, TheDialogStandsAwayFromTheHighlight) {
    struct Case {
        int row;
        int frameTop;  // page rows
        int frameBottom;
    };
    const Case cases[] = {{11, 14, 19}, {12, 5, 10}, {1, 14, 19}, {23, 5, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        writeLog(46);
        // Row 1 is reached by Home; a click on it would scroll.
        if (c.row == 1) {
            press({home});
        } else {
            click(mouse(10, c.row + 1));
        }
        press({f3});
        then([&] {
            const config::MessageTable& m = messages;
            const int width = static_cast<int>(
                std::max({m.entry(config::Message::markFirst).size(), m.entry(config::Message::markSecond).size(),
                          m.entry(config::Message::unmarkQuestion).size()}));
            const auto cells = screen.screenCells();
            EXPECT_EQ(cells[static_cast<std::size_t>(cellOffset(38 - width / 2, c.frameTop + 1))], 0xDA);
            EXPECT_EQ(cells[static_cast<std::size_t>(cellOffset(42 + width / 2, c.frameBottom + 1))], 0xD9);
            EXPECT_EQ(attributeAt(cells, 40, c.frameTop + 2), dialogColours);
            EXPECT_EQ(screenRow(c.frameTop + 5).substr(35, 9), "[ Y / N ]");
            EXPECT_EQ(highlightedRow(), c.row);
            fake.pushKey(no);
        });
        press({esc});
        browse();
        EXPECT_EQ(dat(), log);
    }
}

// Clicks on the letters answer the question; a right click says no.
TEST_F(LogBrowserTest, TheQuestionByMouse) {
    writeLog(46);
    click(mouse(31, 25));  // "F3:MARK"
    click(mouse(42, 10));  // the no letter of the upper box's question line
    click(mouse(34, 25));
    click(mouse(10, 10, MouseEvent::press, 2));
    click(mouse(37, 25));
    click(mouse(38, 10));  // yes
    press({esc});
    browse();
    EXPECT_EQ(recordTexts(dat())[35], testRecordText(35, true));
}

// --- PURGE and TRIM ---

TEST_F(LogBrowserTest, PurgeRemovesTheMarkedRecords) {
    struct Case {
        const char* name;
        testing::MarkRule marked;
        std::int32_t kept;
    };
    const Case cases[] = {
        {"none marked", [](std::int32_t) { return false; }, 46},
        {"some marked", [](std::int32_t i) { return i % 3 == 0; }, 30},
        {"all marked", [](std::int32_t) { return true; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder.file("DXINFO.BAK"));
        writeLog(46, c.marked);
        std::vector<std::string> notices;
        press({f4});
        then([&] {
            EXPECT_TRUE(onScreen(messages.entry(config::Message::purgeSecond)));
            fake.pushKey(yes);
        });
        then([&] {
            notices.push_back(screenRow(7) + screenRow(8));
            fake.pushKey(' ');
        });
        then([&] {
            if (c.kept > 0) {
                EXPECT_EQ(positionShown(), "    1 -    23");
                EXPECT_EQ(recordOnRow(1), c.kept == 30 ? 1 : 0);
            } else {
                // The empty-log notice over the blank page; the commands do
                // nothing, Esc still leaves.
                EXPECT_TRUE(onScreen(messages.entry(config::Message::dxLogEmpty)));
                EXPECT_EQ(positionShown(), "    0 -     0");
                EXPECT_EQ(recordOnRow(1), -1);
                EXPECT_EQ(highlightedRow(), 0);
                for (KeyCode key : {f2, f3, f4, f5}) fake.pushKey(key);
            }
            fake.pushKey(esc);
        });
        browse();
        EXPECT_EQ(bak(), log);
        std::vector<std::string> want;
        for (std::int32_t i = 0; i < 46; ++i) {
            if (!c.marked(i)) want.push_back(testRecordText(i));
        }
        EXPECT_EQ(recordTexts(dat()), want);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(messages.entry(config::Message::rewrittenFirst)), std::string::npos);
    }
}

// The copy of PURGE and TRIM waits for nothing, so the working notice is
// put on the display before it starts, over the question; a key typed
// during the copy is dropped, and the done notice waits for a fresh one.
TEST_F(LogBrowserTest, TheWorkingNoticeShowsBeforeTheCopyAndKeysTypedDuringItAreDropped) {
    struct Case {
        const char* name;
        std::vector<KeyCode> answers;
    };
    const Case cases[] = {{"PURGE", {f4, yes}}, {"TRIM", {f5, yes, yes}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder.file("DXINFO.BAK"));
        writeLog(46, [](std::int32_t i) { return i % 2 == 0; });
        int presented = 0;
        fake.setPresentHook([&] {
            ++presented;
            EXPECT_TRUE(onScreen(messages.entry(config::Message::copyingFirst)));
            EXPECT_TRUE(onScreen(messages.entry(config::Message::copyingThird)));
            EXPECT_FALSE(onScreen("[ Y / N ]"));
            fake.pushKey(yes);  // typed while the copy runs
            fake.pushMouse(mouse(40, 13));
        });
        for (KeyCode key : c.answers) press({key});
        then([&] {
            EXPECT_TRUE(onScreen(messages.entry(config::Message::rewrittenFirst)));
            EXPECT_TRUE(onScreen(messages.entry(config::Message::pressAnyKey)));
            fake.pushKey(' ');
        });
        press({esc});
        browse();
        fake.setPresentHook({});
        EXPECT_EQ(presented, 1);
        EXPECT_TRUE(fake.scriptDone());
    }
}

TEST_F(LogBrowserTest, TrimKeepsTheNewerRecords) {
    struct Case {
        const char* name;
        std::vector<KeyCode> moves;
        std::int32_t first;  // the oldest record kept
    };
    const Case cases[] = {
        {"the oldest record", {home}, 1},
        {"the newest record", {end}, 46},
        {"the highlighted one of the page", {}, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder.file("DXINFO.BAK"));
        writeLog(46);
        press(c.moves);
        press({f5});
        press({yes});
        then([&] {
            EXPECT_TRUE(onScreen(messages.entry(config::Message::trimSure)));
            fake.pushKey(yes);
        });
        press({' '});
        then([&] {
            if (c.first < 46) {
                EXPECT_EQ(recordOnRow(1), c.first);
            }
            fake.pushKey(esc);
        });
        browse();
        EXPECT_EQ(bak(), log);
        EXPECT_EQ(dat(), log.substr(static_cast<std::size_t>(c.first) * 80));
    }
}

TEST_F(LogBrowserTest, NoToEitherTrimQuestionLeavesEverything) {
    for (KeyCode first : {no, yes}) {
        writeLog(46);
        press({f5});
        press({first});
        if (first == yes) press({no});
        press({esc});
        browse();
        EXPECT_EQ(dat(), log);
        EXPECT_FALSE(exists("DXINFO.BAK"));
    }
}

// A second PURGE while NAME.BAK is there: the notice, nothing changed, and
// the browser goes on with the log.
TEST_F(LogBrowserTest, ASecondPurgeWhileTheBackupExists) {
    writeLog(46);
    folder.write("DXINFO.BAK", "an earlier backup");
    press({f4});
    press({yes});
    then([&] {
        EXPECT_TRUE(onScreen("DXINFO.BAK " + messages.entry(config::Message::backupFailed)));
        EXPECT_TRUE(onScreen(messages.entry(config::Message::logUnchanged)));
        EXPECT_TRUE(onScreen("DXINFO.BAK: File exists"));
        fake.pushKey(' ');
    });
    then([&] {
        EXPECT_EQ(page(), (Page{23, 13}));
        EXPECT_FALSE(onScreen(messages.entry(config::Message::logUnchanged)));
        fake.pushKey(up);
        fake.pushKey(f3);
        fake.pushKey(yes);
        fake.pushKey(esc);
    });
    browse();
    EXPECT_EQ(bak(), "an earlier backup");
    EXPECT_EQ(recordTexts(dat())[34], testRecordText(34, true));
}

// --- failures ---

// The log removed under the browser: MARK cannot write the record, which
// stays as it was on the page; the browser goes on.
TEST_F(LogBrowserTest, AMarkThatCannotBeWrittenChangesNothing) {
    writeLog(46);
    press({f3});
    then([&] {
        fs::rename(folder.file("DXINFO.DAT"), folder.file("MOVED.DAT"));
        fake.pushKey(yes);
    });
    then([&] {
        EXPECT_TRUE(onScreen("DXINFO.DAT cannot be opened: No such file or directory"));
        EXPECT_TRUE(onScreen("The record was not changed."));
        fake.pushKey(' ');
    });
    then([&] {
        EXPECT_EQ(screenRow(14).substr(0, 79), testRecordText(35));
        EXPECT_EQ(page(), (Page{23, 13}));
        fake.pushKey(esc);
    });
    browse();
    EXPECT_EQ(folder.read("MOVED.DAT"), log);
}

// The disk full in the middle of a PURGE: the new log DXINFO.TMP goes, the
// old one never left its name, the notice says why, and the browser goes
// on with it unchanged.
TEST_F(LogBrowserTest, APurgeThatFailsLeavesTheOldLogAsItWas) {
    writeLog(10000, [](std::int32_t i) { return i % 2 == 0; });
    std::optional<testing::FileSizeLimit> limit;
    press({f4});
    then([&] {
        limit.emplace(80u * 3000 + 40);
        fake.pushKey(yes);
    });
    then([&] {
        limit.reset();
        EXPECT_TRUE(onScreen("DXINFO.TMP cannot be written: File too large"));
        EXPECT_TRUE(onScreen(messages.entry(config::Message::logUnchanged)));
        fake.pushKey(' ');
    });
    then([&] {
        EXPECT_EQ(page(), (Page{9977, 13}));
        EXPECT_EQ(positionShown(), " 9978 - 10000");
        fake.pushKey(esc);
    });
    browse();
    EXPECT_EQ(dat(), log);
    EXPECT_FALSE(exists("DXINFO.BAK"));
    EXPECT_FALSE(exists("DXINFO.TMP"));
}

}  // namespace
}  // namespace molven::ui
