// The real program in a real terminal with the command shell and the screen
// saver: tmux runs the binary with COM1 on a pty that the test plays.
// F9 hands the terminal to a small interpreter (COMSPEC) that runs in the
// terminal's foreground, deletes the spot log and reads a line; a spot
// sent meanwhile shows once the main screen is back, and the log is made
// again. With SCRSAVER 1 the screen goes blank with a few characters on
// it, and the key that wakes it does nothing else. Skipped where tmux is
// not installed.
#include "support/data_files.h"
#include "support/temp_folder.h"
#include "support/tmux_pane.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace molven::core {
namespace {

using namespace std::chrono_literals;

using molven::testing::parseSgrScreen;
using molven::testing::shellQuoted;
using molven::testing::splitLines;

class ShellAndSaverInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!molven::testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override {
        pane_.kill();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    // `before` runs first, in the terminal's own screen.
    void startProgram(const std::string& settings, const std::string& environment = "",
                      const std::string& before = "true") {
        molven::testing::installDataFiles(folder_, "SOUND=0\r\nMOUSE=1\r\nDISK=1\r\n" + settings);
        const std::string command = before + "; cd " + shellQuoted(folder_.path()) +
                                    " && env TERM=tmux-256color LC_ALL=C.UTF-8 " + environment + " " +
                                    shellQuoted(MOLVEN_BINARY) + " --com1 " + shellQuoted(ttyname(slave_)) +
                                    "; echo status=$?; sleep 30";
        pane_.start(command);
    }
    std::string capture(const std::string& flags = "") const { return pane_.capture(flags); }
    std::string row(int r) const {
        auto rows = splitLines(capture());
        return r <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)] : std::string();
    }
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) const {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (done()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    bool waitForRow(int r, const std::string& text) const {
        return waitUntil([&] { return row(r).find(text) != std::string::npos; });
    }
    std::string display(const std::string& format) const { return pane_.display(format); }
    void sendKey(const std::string& key) const { pane_.sendKey(key); }
    void writeNode(const std::string& text) const {
        ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void drainNode() const {
        for (pollfd p{master_, POLLIN, 0}; poll(&p, 1, 200) > 0;) {
            char buffer[256];
            if (read(master_, buffer, sizeof buffer) <= 0) return;
        }
    }
    void leave() const {
        sendKey("M-x");
        ASSERT_TRUE(waitUntil([&] { return capture().find("? [Y/N]") != std::string::npos; })) << capture();
        sendKey("y");
        ASSERT_TRUE(waitUntil([&] { return capture().find("status=0") != std::string::npos; })) << capture();
    }

    molven::testing::TempFolder folder_;
    molven::testing::TmuxPane pane_{"molven-shell"};
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(ShellAndSaverInTmux, F9RunsTheInterpreterInTheForegroundAndComesBack) {
    folder_.write("shell.sh",
                  "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n"
                  "echo inside the shell\n"
                  "awk '{print $5, $8}' /proc/$$/stat > group.txt\n"
                  "rm -f DXINFO.DAT\n"
                  "read line\necho \"$line\" > typed.txt\n");
    chmod(folder_.file("shell.sh").c_str(), 0755);
    startProgram("", "COMSPEC=" + shellQuoted(folder_.file("shell.sh")), "echo the operator\\'s old text");
    ASSERT_TRUE(waitForRow(25, "DX cluster monitor")) << capture();
    drainNode();

    sendKey("F9");
    ASSERT_TRUE(waitForRow(2, "inside the shell")) << capture();
    // The note stays above the interpreter's output, on a screen cleared in
    // the shell's yellow on black; the terminal is as the interpreter
    // expects it: the normal screen, no mouse reporting.
    EXPECT_EQ(row(1), "Type exit to come back to MOLVEN.");
    EXPECT_EQ(capture().find("old text"), std::string::npos) << capture();
    const auto cells = parseSgrScreen(capture("-e"));
    ASSERT_GE(cells.size(), 2u);
    ASSERT_FALSE(cells[0].empty());
    EXPECT_EQ(cells[0][0].glyph, "T");
    EXPECT_TRUE(cells[0][0].fg == 11 || (cells[0][0].fg == 3 && cells[0][0].bold)) << cells[0][0].fg;
    EXPECT_EQ(cells[0][0].bg, 0);
    EXPECT_EQ(display("#{alternate_on} #{mouse_any_flag}"), "0 0");
    // A spot arrives while the interpreter runs.
    writeNode("DX de K2INJ:     14025.0  K1ABC        test                           2323Z\a\a\r\n");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(capture().find("K1ABC"), std::string::npos);

    pane_.sendBytes("done");
    sendKey("Enter");
    ASSERT_TRUE(waitForRow(1, "F1=Help")) << capture();
    ASSERT_TRUE(waitForRow(2, "DX de K2INJ:     14025.0  K1ABC")) << capture();
    EXPECT_NE(row(25).find("DX cluster monitor"), std::string::npos);
    EXPECT_EQ(display("#{alternate_on} #{mouse_any_flag}"), "1 1");
    // The interpreter was the terminal's foreground process group and read
    // the typed line; the deleted log was made again and holds the spot.
    std::istringstream group(folder_.read("group.txt"));
    int processGroup = 0;
    int foreground = -1;
    group >> processGroup >> foreground;
    EXPECT_EQ(processGroup, foreground);
    EXPECT_EQ(folder_.read("typed.txt"), "done\n");
    EXPECT_EQ(std::filesystem::file_size(folder_.file("DXINFO.DAT")), 80u);
    leave();
}

TEST_F(ShellAndSaverInTmux, WithSaverOneTheScreenBlanksAndTheWakingKeyDoesNothingElse) {
    startProgram("SCRSAVER=1\r\n");
    ASSERT_TRUE(waitForRow(25, "DX cluster monitor")) << capture();
    // About 1.7 s without a key: blank, then a character every 1.65 s.
    ASSERT_TRUE(waitUntil([&] { return capture().find("MOLVEN") == std::string::npos; })) << capture();
    for (int look = 0; look < 8; ++look) {
        int shown = 0;
        bool blinking = false;
        for (const auto& cells : parseSgrScreen(capture("-e"))) {
            for (const auto& cell : cells) {
                shown += cell.glyph != " ";
                blinking = blinking || cell.blink;
            }
        }
        EXPECT_LE(shown, 10);
        EXPECT_FALSE(blinking);
        std::this_thread::sleep_for(500ms);
    }
    // F1 brings the screen back and does not open the help page.
    sendKey("F1");
    ASSERT_TRUE(waitForRow(1, "F1=Help")) << capture();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(capture().find("H e l p"), std::string::npos) << capture();
    // The next F1 does.
    sendKey("F1");
    ASSERT_TRUE(waitUntil([&] { return capture().find("H e l p") != std::string::npos; })) << capture();
    sendKey("Escape");
    ASSERT_TRUE(waitUntil([&] { return capture().find("H e l p") == std::string::npos; })) << capture();
    leave();
}

}  // namespace
}  // namespace molven::core
