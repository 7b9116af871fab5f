// The log browser of the real program in a real terminal: tmux runs the
// binary with COM1 on a quiet pty, F2 opens the spot log, the moves show
// in the position display and the highlight, MARK sets the mark on two
// records, PURGE removes them behind the backup, and the files afterwards
// hold exactly what they must. Skipped where tmux is not installed.
#include "logs/log_test_files.h"
#include "support/data_files.h"
#include "support/temp_folder.h"
#include "support/tmux_pane.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace molven::core {
namespace {

using namespace std::chrono_literals;

using molven::testing::parseSgrScreen;
using molven::testing::recordTexts;
using molven::testing::shellQuoted;
using molven::testing::splitLines;
using molven::testing::testLog;
using molven::testing::testRecordText;

class BrowserInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!molven::testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        molven::testing::installDataFiles(folder_, "SOUND=0\r\nMOUSE=1\r\nDISK=1\r\n");
        log_ = testLog(46);
        folder_.write("DXINFO.DAT", log_);
    }
    void TearDown() override {
        pane_.kill();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    void startProgram() {
        const std::string command = "cd " + shellQuoted(folder_.path()) + " && env TERM=tmux-256color LC_ALL=C.UTF-8 " +
                                    shellQuoted(MOLVEN_BINARY) + " --com1 " + shellQuoted(ttyname(slave_)) +
                                    "; echo status=$?; sleep 30";
        pane_.start(command);
    }
    std::string row(int r) const {
        auto rows = splitLines(pane_.capture());
        return r <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)] : std::string();
    }
    // Waits until screen row `r` holds `text`.
    bool waitForRow(int r, const std::string& text) const {
        for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
            if (row(r).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    bool waitForScreen(const std::string& text) const { return pane_.waitForScreen(text); }
    // The screen row (from 1) whose first cell has a light grey background:
    // the highlight of the browser's page (blue on light grey with the
    // shipped colours, the page itself white on blue).
    int highlightedScreenRow() const {
        const auto rows = parseSgrScreen(pane_.capture("-e"));
        int found = 0;
        for (std::size_t r = 1; r < 24 && r < rows.size(); ++r) {
            if (!rows[r].empty() && rows[r].front().bg == 7) found = found ? -1 : static_cast<int>(r) + 1;
        }
        return found;
    }
    bool waitForHighlight(int r) const {
        for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
            if (highlightedScreenRow() == r) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // Waits until column `column` of screen row `r` holds `c`.
    bool waitForCell(int r, std::size_t column, char c) const {
        for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
            const std::string text = row(r);
            if (text.size() >= column && text[column - 1] == c) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    void sendKey(const std::string& key) const { pane_.sendKey(key); }
    std::string screen() const { return pane_.capture(); }

    molven::testing::TempFolder folder_;
    molven::testing::TmuxPane pane_{"molven-browser"};
    std::string log_;
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(BrowserInTmux, MovesMarkAndPurge) {
    startProgram();
    ASSERT_TRUE(waitForRow(25, "DX cluster monitor")) << screen();

    // F2: the newest page of the spot log, its heading, row 13 highlighted.
    sendKey("F2");
    ASSERT_TRUE(waitForRow(25, "Log      24 -    46  F2:EDIT F3:MARK F4:PURGE F5:TRIM")) << screen();
    EXPECT_NE(row(1).find("kHz    DX call"), std::string::npos) << row(1);
    EXPECT_EQ(row(2).substr(0, 10), "record 23 ");
    EXPECT_EQ(highlightedScreenRow(), 14);
    EXPECT_EQ(pane_.display("#{cursor_flag}"), "0");

    // Up twice, then Home and Down: the first page, the highlight on row 2.
    sendKey("Up");
    sendKey("Up");
    EXPECT_TRUE(waitForHighlight(12)) << screen();
    sendKey("Home");
    ASSERT_TRUE(waitForRow(25, "    1 -    23")) << screen();
    sendKey("Down");
    EXPECT_TRUE(waitForHighlight(3)) << screen();
    EXPECT_EQ(row(2).substr(0, 9), "record 0 ");

    // MARK record 1 (page row 2) and the newest record.
    sendKey("F3");
    ASSERT_TRUE(waitForScreen("Mark this record,")) << screen();
    sendKey("y");
    EXPECT_TRUE(waitForCell(3, 69, '^')) << screen();
    EXPECT_EQ(row(3).substr(0, 9), "record 1 ");
    sendKey("End");
    ASSERT_TRUE(waitForRow(25, "   24 -    46")) << screen();
    EXPECT_TRUE(waitForHighlight(24)) << screen();
    sendKey("F3");
    ASSERT_TRUE(waitForScreen("Mark this record,")) << screen();
    sendKey("y");
    EXPECT_TRUE(waitForCell(24, 69, '^')) << screen();

    // PURGE: the question, the done notice, then the new log from its start.
    sendKey("F4");
    ASSERT_TRUE(waitForScreen("Remove all marked records from the log")) << screen();
    sendKey("y");
    ASSERT_TRUE(waitForScreen("The log has been rewritten.")) << screen();
    sendKey("Space");
    ASSERT_TRUE(waitForRow(25, "    1 -    23")) << screen();
    EXPECT_EQ(row(2).substr(0, 9), "record 0 ");
    EXPECT_EQ(row(3).substr(0, 9), "record 2 ");
    sendKey("PPage");
    sendKey("End");
    ASSERT_TRUE(waitForRow(25, "   22 -    44")) << screen();
    EXPECT_EQ(row(24).substr(0, 10), "record 44 ");

    // Esc: the main screen is back.
    sendKey("Escape");
    ASSERT_TRUE(waitForRow(25, "DX cluster monitor")) << screen();
    EXPECT_NE(row(1).find("F1=Help"), std::string::npos);
    EXPECT_EQ(pane_.display("#{cursor_flag}"), "1");

    // The backup is the log with its two marks; the new log lacks both records.
    std::vector<std::string> marked, kept;
    for (std::int32_t i = 0; i < 46; ++i) {
        const bool isMarked = i == 1 || i == 45;
        marked.push_back(testRecordText(i, isMarked));
        if (!isMarked) kept.push_back(testRecordText(i));
    }
    EXPECT_EQ(recordTexts(folder_.read("DXINFO.BAK")), marked);
    EXPECT_EQ(recordTexts(folder_.read("DXINFO.DAT")), kept);
    EXPECT_EQ(folder_.read("DXINFO.DAT").size(), 44u * 80);

    sendKey("M-x");
    ASSERT_TRUE(waitForScreen("Do you want to quit MOLVEN ? [Y/N]")) << screen();
    sendKey("y");
    ASSERT_TRUE(waitForScreen("status=0")) << screen();
}

}  // namespace
}  // namespace molven::core
