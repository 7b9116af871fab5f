// Terminal mode on a link to a cluster node that edits nothing (TCP, the
// demo node), in the whole program on the fake platform: the line is
// edited on row 24 and sent whole on Enter, a line not sent is thrown away
// on leaving, the node's text goes on above the typed line, a down link
// sends nothing and says so; and, on every link, the terminal's rows can
// be paged back through.
#include "core/molven.h"

#include "platform/fake/fake_platform.h"
#include "platform/key_codes.h"
#include "support/data_files.h"
#include "support/node_drain.h"
#include "support/screen_support.h"
#include "support/temp_folder.h"
#include "support/uart_rig.h"

#include "support/hex_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace molven::core {
namespace {

using molven::testing::attributeAt;
using molven::testing::rowText;
using molven::testing::TempFolder;
using platform::extendedKey;
using platform::KeyCode;
using platform::MouseEvent;
using platform::key::backspace;
using platform::key::ctrlC;
using platform::key::ctrlU;
using platform::key::enter;
using platform::key::esc;
namespace scan = platform::scan;

constexpr KeyCode altM = extendedKey(scan::altM);
constexpr KeyCode left = extendedKey(scan::left);
constexpr KeyCode right = extendedKey(scan::right);
constexpr KeyCode home = extendedKey(scan::home);
constexpr KeyCode end = extendedKey(scan::end);
constexpr KeyCode del = extendedKey(scan::del);
constexpr KeyCode up = extendedKey(scan::up);
constexpr KeyCode down = extendedKey(scan::down);
constexpr KeyCode pageUp = extendedKey(scan::pageUp);
constexpr KeyCode pageDown = extendedKey(scan::pageDown);
constexpr KeyCode eAcute = 0x0082;  // é, as the keyboard gives it in code page 437
constexpr platform::DateTime julyMorning{1994, 7, 3, 0, 9, 5, 0, 0};

std::vector<KeyCode> typed(std::string_view text) { return {text.begin(), text.end()}; }

using molven::testing::hexBytes;

class TerminalLineModeTest : public ::testing::Test {
protected:
    // The program with COM1 on a node of `traits`, in terminal mode.
    void start(platform::LinkTraits traits = {.lineMode = true, .utf8 = true}) {
        molven::testing::installDataFiles(folder);
        fake.setNow(julyMorning);
        node.traits = traits;
        program = std::make_unique<Molven>(fake);
        ASSERT_EQ(program->startUp(), std::nullopt);
        program->runPass();
        pass(altM);
        ASSERT_TRUE(program->terminal().isOn());
        node.sent.clear();
    }
    void pass(KeyCode key) {
        fake.pushKey(key);
        program->runPass();
    }
    void type(const std::vector<KeyCode>& keys) {
        for (KeyCode key : keys) pass(key);
    }
    // Passes of the main loop until the node's bytes are all taken and decoded.
    void drainNode() { molven::testing::drainNode(*program, node); }
    std::string sent() const { return {node.sent.begin(), node.sent.end()}; }
    std::string row(int r, int first = 1, int last = 80) {
        return rowText(program->screen().screenCells(), r, first, last);
    }
    std::string trimmedRow(int r) {
        std::string text = row(r);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    std::uint8_t pair(int foreground, int background) const {
        const auto& colours = program->settings().colours;
        return ui::attributeOf(colours[static_cast<std::size_t>(foreground)],
                               colours[static_cast<std::size_t>(background)]);
    }

    TempFolder folder;
    molven::testing::UartRig rig{{1}, folder.path()};
    platform::FakePlatform& fake = rig.platform;
    molven::testing::LinkState& node = *rig.links[1];
    std::unique_ptr<Molven> program;
};

// The node runs what it receives: half a line must never reach it, nor
// the Esc or Ctrl-C a TNC would take.
TEST_F(TerminalLineModeTest, LeavingThrowsAwayTheLineNotSentAndSendsNothing) {
    const struct {
        const char* name;
        std::optional<KeyCode> key;
        std::optional<MouseEvent> click;
    } ways[] = {
        {"Esc", esc, std::nullopt},
        {"a right click", std::nullopt, MouseEvent{MouseEvent::press, 2, 40, 10}},
        {"a click on R", std::nullopt, MouseEvent{MouseEvent::press, 1, 60, 24}},
    };
    for (const auto& way : ways) {
        for (const char* line : {"dx 14070.0 SV9ABC half typed", ""}) {
            SCOPED_TRACE(std::string(way.name) + ", line \"" + line + "\"");
            start();
            type(typed(line));
            if (way.key) pass(*way.key);
            if (way.click) {
                fake.pushMouse(*way.click);
                program->runPass();
            }
            EXPECT_FALSE(program->terminal().isOn());
            EXPECT_EQ(hexBytes(sent()), "");
            EXPECT_EQ(row(1, 1, static_cast<int>(program->messages().titleText.size())), program->messages().titleText);
            // Back in, the line is gone.
            pass(altM);
            EXPECT_EQ(program->terminal().typedLine(), "");
            EXPECT_EQ(trimmedRow(24), "");
            program.reset();
        }
    }
}

TEST_F(TerminalLineModeTest, TheLineIsEditedHereAndSentWholeOnEnter) {
    const struct {
        const char* name;
        std::vector<KeyCode> keys;
        std::string sent;
        std::string shown;  // row 1 afterwards: the line as it went
    } cases[] = {
        {"Backspace takes back a character",
         {'s', 'h', '/', 'd', 'x', ' ', '2', 'x', backspace, enter},
         "sh/dx 2\r",
         "sh/dx 2"},
        {"Left, then a character goes in before the cursor",
         {'s', 'h', '/', 'x', left, 'd', enter},
         "sh/dx\r",
         "sh/dx"},
        {"Home and Del", {'x', 's', 'h', home, del, end, '/', 'd', 'x', enter}, "sh/dx\r", "sh/dx"},
        {"Right past the end stays at the end", {'a', left, right, right, 'b', enter}, "ab\r", "ab"},
        {"Ctrl-U and Ctrl-C clear the line", {'a', ctrlU, 'b', ctrlC, 's', 'h', enter}, "sh\r", "sh"},
        {"Enter on an empty line sends the line end", {enter}, "\r", ""},
        {"typed characters go as UTF-8", {'c', 'a', 'f', eAcute, enter}, "caf\xC3\xA9\r", "caf\x82"},
        {"Up brings back the line sent before",
         {'s', 'h', '/', 'w', 'w', 'v', enter, up, enter},
         "sh/wwv\rsh/wwv\r",
         "sh/wwv"},
        {"Down past the newest gives an empty line", {'a', enter, up, down, 'b', enter}, "a\rb\r", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        type(c.keys);
        EXPECT_EQ(hexBytes(sent()), hexBytes(c.sent));
        EXPECT_EQ(trimmedRow(1), c.shown);
        EXPECT_EQ(attributeAt(program->screen().screenCells(), 1, 1), pair(9, 10));
        EXPECT_EQ(trimmedRow(24), "");
        EXPECT_TRUE(program->terminal().isOn());
        program.reset();
    }
}

TEST_F(TerminalLineModeTest, TheTypedLineStaysOnTheBottomRowWhileTheNodeWritesAbove) {
    start();
    type(typed("sh/d"));
    EXPECT_EQ(trimmedRow(24), "sh/d");
    EXPECT_TRUE(sent().empty());
    node.feed("N0CALL de GB7TST 1022Z >\r\nline two\r\n");
    drainNode();
    EXPECT_EQ(trimmedRow(1), "N0CALL de GB7TST 1022Z >");
    EXPECT_EQ(trimmedRow(2), "line two");
    EXPECT_EQ(trimmedRow(24), "sh/d");
    EXPECT_EQ(program->screen().video().cursorColumn, 5);
    EXPECT_EQ(program->screen().video().cursorRow, 24);
    type({'x', enter});
    EXPECT_EQ(hexBytes(sent()), hexBytes("sh/dx\r"));
    EXPECT_EQ(trimmedRow(3), "sh/dx");
    // A line longer than the row scrolls sideways with the cursor.
    type(typed(std::string(100, 'a') + "bc"));
    EXPECT_EQ(row(24), std::string(77, 'a') + "bc ");
    EXPECT_EQ(program->screen().video().cursorColumn, 80);
}

TEST_F(TerminalLineModeTest, ALineForALinkThatIsDownIsNotSentAndSaysSo) {
    start();
    node.carrier = false;
    type(typed("sh/dx"));
    pass(enter);
    EXPECT_EQ(hexBytes(sent()), "");
    EXPECT_EQ(trimmedRow(1), "*** Not sent, the link is down: sh/dx");
    EXPECT_EQ(attributeAt(program->screen().screenCells(), 1, 1), pair(7, 8));
    EXPECT_EQ(trimmedRow(24), "");
    node.carrier = true;
    type(typed("sh/dx"));
    pass(enter);
    EXPECT_EQ(hexBytes(sent()), hexBytes("sh/dx\r"));
}

// A link that goes is told in the terminal too, in the status line's
// colours, on a row of its own; the tries that follow take that row while
// nothing else came between.
TEST_F(TerminalLineModeTest, TheLinksChangesShowInTheTerminal) {
    using State = platform::LinkEvent::State;
    start();
    node.feed("N0CALL de GB7TST 1022Z >");
    drainNode();
    const auto post = [&](State state, std::uint16_t retry, std::string reason = {}) {
        fake.machine().postLinkEvent({1, state, retry, "127.0.0.1:7300", std::move(reason)});
        program->runPass();
    };
    post(State::lost, 1, "Reconnected as N0CALL");
    post(State::refused, 2);
    post(State::refused, 4);
    post(State::refused, 8);
    EXPECT_EQ(trimmedRow(1), "N0CALL de GB7TST 1022Z >");
    EXPECT_EQ(trimmedRow(2), "*** Link COM1 127.0.0.1:7300 lost (Reconnected as N0CALL), next try in 1 s");
    EXPECT_EQ(trimmedRow(3), "*** Link COM1 127.0.0.1:7300 refused, next try in 8 s");
    EXPECT_EQ(trimmedRow(4), "");
    EXPECT_EQ(attributeAt(program->screen().screenCells(), 1, 3), pair(7, 8));
    EXPECT_EQ(attributeAt(program->screen().screenCells(), 1, 4), pair(9, 10));
    post(State::up, 0);
    node.feed("login: ");
    drainNode();
    post(State::lost, 1);
    post(State::lost, 2);
    EXPECT_EQ(trimmedRow(4), "*** Link COM1 127.0.0.1:7300 up");
    EXPECT_EQ(trimmedRow(5), "login:");
    EXPECT_EQ(trimmedRow(6), "*** Link COM1 127.0.0.1:7300 lost, next try in 2 s");
    EXPECT_EQ(trimmedRow(7), "");
}

// On a serial line the keys go as they are typed, as before, and one line
// says when they go nowhere.
TEST_F(TerminalLineModeTest, ASerialLineTakesEachKeyAndIsToldOnceWhenItIsDown) {
    start({});
    type(typed("ab"));
    EXPECT_EQ(sent(), "ab");
    EXPECT_EQ(trimmedRow(1), "ab");
    node.carrier = false;
    type(typed("cd"));
    EXPECT_EQ(sent(), "abcd");
    EXPECT_EQ(trimmedRow(2), "*** The link is down: typed keys are not sent");
    EXPECT_EQ(trimmedRow(3), "cd");
    pass(esc);
    EXPECT_EQ(hexBytes(sent()), hexBytes("abcd\x1b\x03\r"));
}

TEST_F(TerminalLineModeTest, TheNodesUtf8ShowsAsItsCharacters) {
    start();
    node.feed(
        "Gr\xC3\xBC\xC3\x9F"
        "e caf\xC3\xA9 \xD0\x96\xC3\r\n");
    drainNode();
    EXPECT_EQ(hexBytes(trimmedRow(1)), hexBytes("Gr\x81\xE1"
                                                "e caf\x82 ?\xC3"));
}

// Paging: the area shows 23 rows above the typed line (24 on a serial
// line); PgUp and the wheel go back, PgDn forward, a typed key to the
// newest rows. At least 400 rows before the area's are kept.
TEST_F(TerminalLineModeTest, PastRowsArePagedBackTo) {
    for (const bool lineMode : {true, false}) {
        SCOPED_TRACE(lineMode ? "line mode" : "character mode");
        start({.lineMode = lineMode, .utf8 = lineMode});
        const int rows = lineMode ? 23 : 24;
        std::string lines;
        char text[32];
        for (int n = 0; n < 450; ++n) {
            std::snprintf(text, sizeof text, "line %03d\r\n", n);
            lines += text;
        }
        node.feed(lines);
        drainNode();
        // The newest row is the empty one the cursor stands in.
        const auto lineOnRow = [&](int r) { return trimmedRow(r); };
        EXPECT_EQ(lineOnRow(rows - 1), "line 449");
        EXPECT_EQ(lineOnRow(rows), "");
        pass(pageUp);
        char want[32];
        std::snprintf(want, sizeof want, "line %03d", 450 - 2 * rows + 1);
        EXPECT_EQ(lineOnRow(1), want);
        // The node goes on meanwhile; the rows shown stay.
        node.feed("line 450\r\n");
        drainNode();
        EXPECT_EQ(lineOnRow(1), want);
        for (int n = 0; n < 30; ++n) pass(pageUp);
        const std::uint64_t oldest = program->terminal().text().oldestKept();
        EXPECT_EQ(program->terminal().pagedBackTo(), oldest);
        EXPECT_GE(program->terminal().text().rowsBegun() - oldest, 400u + static_cast<unsigned>(rows));
        std::snprintf(want, sizeof want, "line %03d", static_cast<int>(oldest));
        EXPECT_EQ(lineOnRow(1), want);
        pass(pageDown);
        std::snprintf(want, sizeof want, "line %03d", static_cast<int>(oldest) + rows);
        EXPECT_EQ(lineOnRow(1), want);
        fake.pushMouse({MouseEvent::wheelUp, 0, 10, 10});
        program->runPass();
        std::snprintf(want, sizeof want, "line %03d", static_cast<int>(oldest) + rows - 3);
        EXPECT_EQ(lineOnRow(1), want);
        // A typed key returns to the newest rows.
        pass('x');
        EXPECT_FALSE(program->terminal().pagedBackTo());
        EXPECT_EQ(lineOnRow(rows - 1), "line 450");
        program.reset();
    }
}

}  // namespace
}  // namespace molven::core
