// The real program in tmux (80 x 25, TERM=tmux-256color, a UTF-8 locale)
// against a scripted telnet cluster node on 127.0.0.1 (support/
// scripted_node.h), logged in with --call N0CALL. What the node receives
// is compared byte for byte with what was typed, and the screen is read
// back cell by cell with its colours:
// - in terminal mode a line is edited here and goes to the node whole on
//   Enter, Backspace taken out; a line not yet sent is never sent, and
//   leaving sends nothing at all; the node's text goes on above the line
//   being typed;
// - a talk line to the operator shows in the spot window in the status
//   line's colours, and a "DX de" inside it never takes the spot after it;
// - a remark in UTF-8 shows as its characters, the spot's time in its
//   columns.
// Skipped where tmux is not installed.
#include "support/data_files.h"
#include "support/scripted_node.h"
#include "support/temp_folder.h"
#include "support/tmux_pane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace molven::core {
namespace {

using namespace std::chrono_literals;

using molven::testing::hexBytes;
using molven::testing::parseSgrScreen;
using molven::testing::printableBytes;
using molven::testing::shellQuoted;
using molven::testing::splitLines;

constexpr int titleRow = 1;
constexpr int statusRow = 25;
// The terminal area in line mode: the node's text above, the typed line below.
constexpr int typedLineRow = 24;

std::string trimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

struct Colours {
    int foreground = -1;
    int background = -1;
    bool operator==(const Colours&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Colours& c) {
    return out << "fg " << c.foreground << " on bg " << c.background;
}

class NodeSessionInTmux : public ::testing::Test {
protected:
    // The program started and logged in: the node has its call and the
    // after-login command.
    void SetUp() override {
        if (!molven::testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(node_.listening());
        molven::testing::installDataFiles(folder_, "SOUND=0\r\nMOUSE=0\r\n");
        pane_.start("cd " + shellQuoted(folder_.path()) + " && env TERM=tmux-256color LC_ALL=C.UTF-8 " +
                    shellQuoted(MOLVEN_BINARY) + " --com1 " + node_.address() +
                    " --call N0CALL; echo status=$?; sleep 30");
        ASSERT_TRUE(waitFor([&] { return row(statusRow).find("DX cluster monitor") != std::string::npos; }))
            << report();
        ASSERT_TRUE(node_.waitForReceived("set/beep\r\n", 5s)) << report();
        ASSERT_EQ(node_.call(), "N0CALL");
        ASSERT_EQ(node_.logins(), 1);
        afterLogin_ = node_.received();
    }
    void TearDown() override { pane_.kill(); }

    // Polls until `done` holds; false when `limit` passed first.
    static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (done()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return done();
    }

    std::string capture(const std::string& flags = "") const { return pane_.capture(flags); }
    std::string row(int r) const {
        const auto rows = splitLines(capture());
        return r <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)] : std::string();
    }
    // The first row from `first` to `last` whose text, blanks at the end
    // left out, is `text` (or begins with it, with `prefix`); 0 for none.
    int rowShowing(const std::string& text, int first, int last, bool prefix = false) const {
        const auto rows = splitLines(capture());
        for (int r = first; r <= last && r <= static_cast<int>(rows.size()); ++r) {
            const std::string shown = trimmedRight(rows[static_cast<std::size_t>(r - 1)]);
            if (prefix ? shown.starts_with(text) : shown == text) return r;
        }
        return 0;
    }
    // The glyphs of screen row `r`, one per cell.
    std::vector<molven::testing::Cell> cells(int r) const {
        const auto rows = parseSgrScreen(capture("-e"));
        return r <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)]
                                                  : std::vector<molven::testing::Cell>{};
    }

    // What the node received after the bytes `before`.
    std::string receivedSince(const std::string& before) const {
        const std::string now = node_.received();
        EXPECT_TRUE(now.starts_with(before));
        return now.substr(before.size());
    }
    // Waits until the node has a whole line after `before`.
    bool waitForLineSince(const std::string& before, std::chrono::milliseconds limit = 2s) const {
        return node_.waitUntil(
            [&](const std::string& got) { return got.size() > before.size() && got.ends_with("\r\n"); }, limit);
    }

    // The screen and what the node received since the login, for a failure message.
    std::string report() const {
        const std::string got = node_.received();
        const std::string since = got.starts_with(afterLogin_) ? got.substr(afterLogin_.size()) : got;
        return "\n--- the screen ---\n" + capture() + "--- the node received after the login ---\n" +
               printableBytes(got) + "\n" + hexBytes(got) + "\n--- of that, after the after-login command ---\n" +
               printableBytes(since) + "\n" + hexBytes(since) + "\n--- telnet commands received ---\n" +
               hexBytes(node_.negotiation()) + "\n";
    }

    void enterTerminalMode() {
        pane_.sendKey("M-m");
        ASSERT_TRUE(waitFor([&] { return row(statusRow).find("Terminal mode") != std::string::npos; })) << report();
    }
    bool titleLineShown() const {
        return row(titleRow).find("F1=Help") != std::string::npos &&
               row(statusRow).find("DX cluster monitor") != std::string::npos;
    }

    molven::testing::ScriptedNode node_;
    molven::testing::TempFolder folder_;
    molven::testing::TmuxPane pane_{"molven-node-session"};
    // All the node received up to the after-login command.
    std::string afterLogin_;
};

TEST_F(NodeSessionInTmux, HalfTypedLineIsNeverSentAndLeavingSendsNothing) {
    enterTerminalMode();
    pane_.sendBytes("dx 14070.0 SV9ABC half typed");
    ASSERT_TRUE(waitFor([&] { return capture().find("half typed") != std::string::npos; })) << report();
    pane_.sendKey("Escape");
    ASSERT_TRUE(waitFor([&] { return titleLineShown(); })) << report();
    // Anything at all the node gets within a second counts.
    node_.waitUntil([&](const std::string& got) { return got != afterLogin_; }, 1s);
    EXPECT_EQ(receivedSince(afterLogin_), "")
        << "the node got bytes after the after-login command: none of the half-typed line, no Ctrl-C (03), "
           "no ESC (1B) may reach it"
        << report();
}

TEST_F(NodeSessionInTmux, BackspaceEditsHereAndTheNodesTextGoesOnAboveTheTypedLine) {
    enterTerminalMode();
    std::string before = node_.received();
    pane_.sendBytes("sh/dx 2x");
    pane_.sendKey("BSpace");
    pane_.sendKey("Enter");
    EXPECT_TRUE(waitForLineSince(before)) << report();
    EXPECT_EQ(hexBytes(receivedSince(before)), hexBytes("sh/dx 2\r\n"))
        << "the line as edited, with no BS (08) or DEL (7F) in it" << report();
    EXPECT_TRUE(waitFor([&] { return rowShowing("sh/dx 2", 1, typedLineRow - 1) > 0; }, 2s))
        << "the line sent shows in the terminal" << report();

    // The node answers while the next line is half typed.
    before = node_.received();
    pane_.sendBytes("sh/d");
    ASSERT_TRUE(waitFor([&] { return trimmedRight(row(typedLineRow)) == "sh/d"; }, 2s)) << report();
    const std::string first = "14025.0  SV9ABC      25-Dec-2026 1022Z  test          <K2INJ>";
    const std::string second = " 7005.0  JA1XX       25-Dec-2026 1020Z  cq            <DL9XYZ>";
    node_.send(first + "\r\n" + second + "\r\n");
    ASSERT_TRUE(waitFor([&] { return rowShowing(second, 1, 25) > 0; }, 3s)) << report();
    const int firstRow = rowShowing(first, 1, 25);
    const int secondRow = rowShowing(second, 1, 25);
    EXPECT_GT(firstRow, 0) << report();
    EXPECT_EQ(secondRow, firstRow + 1) << report();
    EXPECT_LT(secondRow, typedLineRow) << "the node's text above the typed line" << report();
    EXPECT_EQ(trimmedRight(row(typedLineRow)), "sh/d") << "the typed line stays where it is" << report();
    EXPECT_EQ(receivedSince(before), "") << "nothing sent before Enter" << report();
    pane_.sendKey("Enter");
    EXPECT_TRUE(waitForLineSince(before)) << report();
    EXPECT_EQ(hexBytes(receivedSince(before)), hexBytes("sh/d\r\n")) << report();
}

TEST_F(NodeSessionInTmux, TalkLineNeverEatsTheSpotAfterIt) {
    const std::string talk = "N0CALL de K2INJ: look at the DX de lines";
    const std::string spot = "DX de K2INJ:     14025.0  SV9ABC       test                           1022Z";
    node_.send(talk + "\a\a\r\n" + spot + "\a\a\r\n");
    waitFor([&] { return rowShowing(spot, 2, 24) > 0 && rowShowing(talk, 2, 24) > 0; }, 3s);
    const int spotRow = rowShowing(spot, 2, 24);
    const int talkRow = rowShowing(talk, 2, 24);
    EXPECT_GT(spotRow, 0) << "the spot after the talk line shows in the spot window" << report();
    EXPECT_GT(talkRow, 0) << "the talk line to N0CALL shows in the spot window" << report();
    if (spotRow > 0 && talkRow > 0) {
        EXPECT_LT(talkRow, spotRow) << "in the order received" << report();
    }
}

TEST_F(NodeSessionInTmux, TalkToTheOperatorShowsInTheSpotWindowInTheStatusLinesColours) {
    const std::string spot = "DX de K2INJ:     14025.0  JA1XX        cq                             1022Z";
    node_.send(spot + "\a\a\r\n");
    ASSERT_TRUE(waitFor([&] { return rowShowing(spot, 2, 24) > 0; }, 3s)) << report();
    const std::string talk = "N0CALL de K2INJ: hello there";
    node_.send(talk + "\a\a\r\n");
    const bool shown = waitFor([&] { return rowShowing(talk, 2, 24) > 0; }, 3s);
    ASSERT_TRUE(shown) << "the talk line shows on a row of its own in the spot window" << report();

    const auto screen = parseSgrScreen(capture("-e"));
    auto coloursAt = [&](int r, std::size_t column) {
        const auto& cellsOfRow = screen[static_cast<std::size_t>(r - 1)];
        if (column >= cellsOfRow.size()) return Colours{};
        return Colours{cellsOfRow[column].fg, cellsOfRow[column].bg};
    };
    const Colours status = coloursAt(statusRow, 0);
    const Colours spots = coloursAt(rowShowing(spot, 2, 24), 0);
    ASSERT_NE(status, spots) << "the shipped colours tell the two apart" << report();
    const int talkRow = rowShowing(talk, 2, 24);
    for (std::size_t column = 0; column < talk.size(); ++column) {
        SCOPED_TRACE("column " + std::to_string(column + 1));
        EXPECT_EQ(coloursAt(talkRow, column), status) << capture("-e");
    }
}

TEST_F(NodeSessionInTmux, Utf8RemarkShowsAsItsCharactersWithTheTimeInItsColumns) {
    // The node pads the remark to its 31 columns counting bytes.
    node_.send(
        "DX de K2INJ:     14025.0  SV9ABC       Gr\xC3\xBC\xC3\x9F"
        "e caf\xC3\xA9                  1022Z\a\a\r\n");
    ASSERT_TRUE(waitFor([&] { return rowShowing("DX de K2INJ:     14025.0  SV9ABC", 2, 24, true) > 0; }, 3s))
        << report();
    const auto shown = cells(rowShowing("DX de K2INJ:     14025.0  SV9ABC", 2, 24, true));
    auto glyphs = [&](std::size_t from, std::size_t count) {  // columns from 1
        std::string text;
        for (std::size_t c = from - 1; c < from - 1 + count && c < shown.size(); ++c) text += shown[c].glyph;
        return text;
    };
    EXPECT_EQ(glyphs(40, 10),
              "Gr\xC3\xBC\xC3\x9F"
              "e caf\xC3\xA9")
        << "one cell per character from column 40" << report();
    EXPECT_EQ(glyphs(71, 5), "1022Z") << "the time in columns 71 to 75" << report();
}

}  // namespace
}  // namespace molven::core
