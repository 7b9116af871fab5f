// F4 to F7, F10 and their marks in the title line start SHOW/DX in its
// four modes and SH/COUNTRY on the whole program; each comes back to the
// main screen as it was. DXINFO.DAT and COUNTRY.DAT are real files in the
// program's folder.
#include "core/molven.h"

#include "logs/log_test_files.h"
#include "platform/fake/fake_platform.h"
#include "platform/key_codes.h"
#include "support/data_files.h"
#include "support/screen_support.h"
#include "support/temp_folder.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace molven::core {
namespace {

using molven::testing::GoldenScreen;
using molven::testing::rowText;
using molven::testing::sameScreen;
using platform::extendedKey;
using platform::MouseEvent;
using platform::key::enter;
using platform::key::esc;
namespace scan = platform::scan;

// Runs a whole Molven on the fake platform and judges it by the cells of its screen. A test calls
// start(), which lays out the files and draws the first screen, takes a snapshot, queues keys or
// presses and lets runPass() play them. A search keeps control inside that one call, so what it
// shows can be read only in the atIdle callback, which has to be set before runPass() and has to
// queue the input that leaves the search. Afterwards the screen is compared with the snapshot, and
// scriptDone() tells whether the queued input was used up.
MouseEvent press(int column, int row) {  // the left button; columns and rows from 1
    // The event counts cells from 0, so press(20, 1) becomes column 19, row 0. A column or row of
    // 0 would wrap to 255 in the cast.
    return {MouseEvent::press, 1, static_cast<std::uint8_t>(column - 1), static_cast<std::uint8_t>(row - 1)};
}

// A spot record of the log as the program writes it.

// 79 characters, "<K2INJ>" ending in column 79.
const std::string dxSpot = "  14025.0  3Y0J        21-Dec-26 2323Z up 5" + std::string(29, ' ') + "<K2INJ>";

class SearchCommandsTest : public ::testing::Test {
protected:
    // The shipped files with DISK on, a spot log of one record, and COUNTRY.DAT.
    Molven& start(const std::string& log = molven::testing::storedBytes(dxSpot)) {
        // The files go in before the program is built, because startUp() reads its settings from
        // this folder.
        molven::testing::installDataFiles(folder, "DISK = 1\r\nMOUSE = 1\r\n");
        folder.write("COUNTRY.DAT", molven::testing::shippedFile("COUNTRY.DAT"));
        folder.write("DXINFO.DAT", log);
        program = std::make_unique<Molven>(fake);
        EXPECT_EQ(program->startUp(), std::nullopt);
        program->runPass();  // the first pass draws the status line
        return *program;
    }
    std::string row(int r) const { return rowText(program->screen().screenCells(), r); }

    // The order of these members matters: the rig needs the folder's path, `fake` refers into the
    // rig, and `program` comes last so that it is destroyed first, while its platform still
    // exists.
    molven::testing::TempFolder folder;
    molven::testing::UartRig rig{{1}, folder.path()};
    platform::FakePlatform& fake = rig.platform;
    std::unique_ptr<Molven> program;
};

// Each key and mark opens its prompt box; Esc leaves it.
TEST_F(SearchCommandsTest, KeysAndTitleMarksOpenTheirPrompts) {
    // Each case sets either `key` or `click` and leaves the other empty. The marks are tried at
    // their edge columns, so a mark that is one column too narrow fails here.
    const struct {
        const char* name;
        std::optional<platform::KeyCode> key;
        std::optional<MouseEvent> click;
        config::Message prompt;
        int promptRow;  // screen row
    } cases[] = {
        {"F4", extendedKey(scan::f4), {}, config::Message::searchCallPrompt, 12},
        {"F5", extendedKey(scan::f5), {}, config::Message::searchBandPrompt, 13},
        {"F6", extendedKey(scan::f6), {}, config::Message::searchRemarkPrompt, 12},
        {"F7", extendedKey(scan::f7), {}, config::Message::searchSpotterPrompt, 12},
        {"F10", extendedKey(scan::f10), {}, config::Message::prefixPrompt, 13},
        {"F4=cs, its first column", {}, press(20, 1), config::Message::searchCallPrompt, 12},
        {"F4=cs, its last column", {}, press(24, 1), config::Message::searchCallPrompt, 12},
        {"F5=QRG", {}, press(31, 1), config::Message::searchBandPrompt, 13},
        {"F6=rem", {}, press(33, 1), config::Message::searchRemarkPrompt, 12},
        {"F7=fm", {}, press(44, 1), config::Message::searchSpotterPrompt, 12},
        {"F10=SH/COUNTRY, its first column", {}, press(65, 1), config::Message::prefixPrompt, 13},
        {"F10=SH/COUNTRY, its last column", {}, press(78, 1), config::Message::prefixPrompt, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Molven& molven = start();
        const GoldenScreen before(molven.screen().screenCells());
        if (c.key) fake.pushKey(*c.key);
        if (c.click) fake.pushMouse(*c.click);
        bool prompted = false;
        // The box is gone once runPass() returns, so it is looked at from inside the pass. The Esc
        // queued here is what closes the prompt and lets the pass end. `prompted` starts as false,
        // so a callback that never ran fails the test too.
        fake.atIdle([&] {
            prompted = row(c.promptRow).find(molven.messages().entry(c.prompt)) != std::string::npos;
            fake.pushKey(esc);
        });
        EXPECT_EQ(molven.runPass(), Outcome::handled);
        EXPECT_TRUE(prompted);
        EXPECT_TRUE(fake.scriptDone());
        EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
        EXPECT_TRUE(molven.screen().cursorVisible());
        // Assigning a new program in start() would build it before the old one is destroyed. The
        // reset keeps two programs from sharing the one platform in the next round.
        program.reset();
    }
}

TEST_F(SearchCommandsTest, TheColumnsBetweenTheMarksAndTerminalModeOpenNothing) {
    // The clicks fall one column to the right of a mark: 25 after 24, 45 after 44 and 79 after 78.
    // No callback is set and no Esc is queued, because no prompt should be there to close.
    const struct {
        const char* name;
        std::optional<platform::KeyCode> key;
        std::optional<MouseEvent> click;
        bool terminalMode;
    } cases[] = {
        {"between F4=cs and F5=QRG", {}, press(25, 1), false},
        {"between F7=fm and F3=SH/W", {}, press(45, 1), false},
        {"after F10=SH/COUNTRY", {}, press(79, 1), false},
        {"F4 in terminal mode", extendedKey(scan::f4), {}, true},
        {"F10 in terminal mode", extendedKey(scan::f10), {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Molven& molven = start();
        // Terminal mode is entered before the snapshot, so the comparison is with the screen as
        // that mode shows it.
        if (c.terminalMode) molven.terminal().enter();
        const GoldenScreen before(molven.screen().screenCells());
        if (c.key) fake.pushKey(*c.key);
        if (c.click) fake.pushMouse(*c.click);
        EXPECT_EQ(molven.runPass(), Outcome::handled);
        EXPECT_TRUE(fake.scriptDone());
        EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
        program.reset();
    }
}

TEST_F(SearchCommandsTest, F4FindsASpotOfTheLogAndF10ACountryOfTheShippedFile) {
    Molven& molven = start();
    const GoldenScreen before(molven.screen().screenCells());
    fake.pushKey(extendedKey(scan::f4));
    fake.pushText("3y0j");
    fake.pushKey(enter);
    std::string title, listed, status;
    // The three rows are saved while the list is up and compared after the pass, when the main
    // screen has already replaced them.
    fake.atIdle([&] {
        title = row(1);
        listed = row(2);
        status = row(25);
        fake.pushKey(esc);
    });
    molven.runPass();
    // A screen row has 80 cells and these lines have 79 characters, hence the added blank.
    // Comparing the whole row also catches leftovers of the main screen in the last column.
    EXPECT_EQ(title, molven.messages().dxLogHeader + " ");
    EXPECT_EQ(listed, dxSpot + " ");
    EXPECT_EQ(status.substr(0, 79), molven.statusLine().statusText(ui::StatusMode::search));
    EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));

    // The second search runs in the same program without a new start, so it also shows that F4
    // left nothing behind that disturbs F10.
    fake.pushKey(extendedKey(scan::f10));
    fake.pushText("dl");
    fake.pushKey(enter);
    std::string country;
    fake.atIdle([&] {
        country = row(9);
        // Button 2 is written out here because press() gives only button 1. The country display
        // has to close on a mouse press as well as on a key.
        fake.pushMouse({MouseEvent::press, 2, 0, 0});
    });
    molven.runPass();
    EXPECT_NE(country.find("DL = Fed._Rep._of_Germany"), std::string::npos) << country;
    EXPECT_TRUE(fake.scriptDone());
    EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
    EXPECT_TRUE(molven.screen().cursorVisible());
}

// F10 takes a whole call and finds its country by the shipped file's
// rules; a prefix the file lists is found as it always was.
TEST_F(SearchCommandsTest, F10FindsTheCountryOfAWholeCall) {
    Molven& molven = start();
    const GoldenScreen before(molven.screen().screenCells());
    // The pairs mark the rules: "is" is a listed prefix and gives Sardinia, while the whole call
    // "is1abc" gives Italy. In "dl/g4abc" the part before the stroke decides, in "g4abc/p" the
    // ending changes nothing, and "g4abc/mm" has no country.
    const struct {
        const char* typed;
        const char* title;  // "" for the not-found notice
    } cases[] = {
        {"dl1abc", "DL1ABC = Fed._Rep._of_Germany"},
        {"dl/g4abc", "DL/G4ABC = Fed._Rep._of_Germany"},
        {"g4abc/p", "G4ABC/P = England"},
        {"vk2", "VK2 = Australia"},
        {"w1aw", "W1AW = United_States_of_America"},
        {"is", "IS = Sardinia"},
        {"is1abc", "IS1ABC = Italy"},
        {"g4abc/mm", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        fake.pushKey(extendedKey(scan::f10));
        fake.pushText(c.typed);
        fake.pushKey(enter);
        std::string title, notice;
        // A country and the notice stand on different rows, 9 and 13. Both are saved, and the case
        // decides below which one counts.
        fake.atIdle([&] {
            title = row(9);
            notice = row(13);
            fake.pushKey(esc);
        });
        molven.runPass();
        if (*c.title) {
            // The blanks on both sides make the match exact: neither a longer call before the sign
            // nor a longer country name after it would pass.
            EXPECT_NE(title.find(std::string(" ") + c.title + " "), std::string::npos) << title;
        } else {
            EXPECT_NE(notice.find(molven.messages().entry(config::Message::prefixNotFound)), std::string::npos)
                << notice;
        }
        EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
    }
    EXPECT_TRUE(fake.scriptDone());
}

// A spotter of ten characters begins left of the columns where shorter
// ones stand; F7 finds it by any part of it.
TEST_F(SearchCommandsTest, F7FindsASpotterOfTenCharacters) {
    // 67 characters and the 12 of "<VE3ABCDEFG>" make 79 again, so the bracket opens in column 68
    // instead of 73. Only blanks of dxSpot are cut off.
    const std::string longSpotter = dxSpot.substr(0, 67) + "<VE3ABCDEFG>";
    // This one shares "VE3ABCD" with the call searched for and differs after it, so a search that
    // compares too few characters would list it as well.
    const std::string otherSpotter = dxSpot.substr(0, 67) + "<VE3ABCDXYZ>";
    Molven& molven = start(molven::testing::storedBytes(longSpotter) + molven::testing::storedBytes(otherSpotter) +
                           molven::testing::storedBytes(dxSpot));
    fake.pushKey(extendedKey(scan::f7));
    fake.pushText("ve3abcdef");
    fake.pushKey(enter);
    std::string first, second;
    fake.atIdle([&] {
        first = row(2);
        second = row(3);
        fake.pushKey(esc);
    });
    molven.runPass();
    EXPECT_EQ(first, longSpotter + " ");
    // A blank second row proves that neither of the other two records was listed.
    EXPECT_EQ(second, std::string(80, ' '));
    EXPECT_TRUE(fake.scriptDone());
}

}  // namespace
}  // namespace molven::core
