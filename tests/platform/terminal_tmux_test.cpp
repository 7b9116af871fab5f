// The terminal platform on a real terminal: tmux runs the terminal probe
// (terminal_probe_main.cpp), send-keys types, capture-pane reads the screen
// back with its colours. Skipped where tmux is not installed.
#include "base/cp437.h"
#include "support/tmux_pane.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace molven::platform {
using base::cp437Glyphs;
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using molven::testing::Cell;
using molven::testing::parseSgrScreen;
using molven::testing::run;
using molven::testing::shellQuoted;
using molven::testing::splitLines;
using molven::testing::utf8;

constexpr std::array<int, 8> pcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

class TerminalInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!molven::testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        folder_ = fs::temp_directory_path() / pane_.socket();
        fs::create_directories(folder_);
        log_ = folder_ / "probe.log";
    }
    void TearDown() override {
        pane_.kill();
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    std::string tmux() const { return pane_.tmux(); }

    // Starts the probe in a pane of the given size; the pane stays open a
    // while after the probe ends so that its state can be read.
    void startProbe(const std::string& term, int width = 80, int height = 25, bool mouse = false,
                    const std::string& environment = "") {
        std::string probe =
            std::string(MOLVEN_TERMINAL_PROBE) + " " + shellQuoted(log_.string()) + (mouse ? " --mouse" : "");
        std::string command = "ulimit -c 0; env -u LANG -u LC_CTYPE TERM=" + term + " LC_ALL= " + environment + " " +
                              probe + "; echo status=$?; sleep 30";
        pane_.start(command, width, height);
        ASSERT_TRUE(waitForLog("ready")) << log();
    }

    std::string log() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> logLines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : splitLines(log()))
            if (line.starts_with(prefix)) out.push_back(line);
        return out;
    }
    bool waitForLog(const std::string& text, std::chrono::milliseconds limit = 5s) const {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    bool waitForScreen(const std::string& text, const std::string& flags = "") const {
        return pane_.waitForScreen(text, flags);
    }
    std::string capture(const std::string& flags = "") const { return pane_.capture(flags); }
    std::string display(const std::string& format) const { return pane_.display(format); }
    void sendKey(const std::string& key) const { pane_.sendKey(key); }
    void sendBytes(const std::string& bytes) const { pane_.sendBytes(bytes); }
    int probePid() const {
        auto lines = logLines("ready ");
        return lines.empty() ? -1 : std::stoi(lines.front().substr(6));
    }

    molven::testing::TmuxPane pane_{"molven-terminal"};
    fs::path folder_;
    fs::path log_;
};

TEST_F(TerminalInTmux, ScreenShowsTheGlyphsColoursAndCursor) {
    // Larger than 80 x 25, and started with no locale at all.
    startProbe("tmux-256color", 100, 30);
    ASSERT_TRUE(waitForScreen("XXXXXXXXXXXXXXXX"));
    auto rows = splitLines(capture());
    ASSERT_GE(rows.size(), 14u);
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE("glyph row " + std::to_string(r));
        std::string expected;
        for (int c = 0; c < 64; ++c) expected += utf8(cp437Glyphs[static_cast<std::size_t>(r * 64 + c)]);
        EXPECT_EQ(rows[static_cast<std::size_t>(1 + r)], expected);
    }

    auto coloured = parseSgrScreen(capture("-e"));
    ASSERT_GE(coloured.size(), 25u);
    for (int bg = 0; bg < 8; ++bg) {
        const auto& cells = coloured[static_cast<std::size_t>(5 + bg)];
        ASSERT_GE(cells.size(), 16u);
        for (int fg = 0; fg < 16; ++fg) {
            SCOPED_TRACE("fg " + std::to_string(fg) + " bg " + std::to_string(bg));
            const Cell& cell = cells[static_cast<std::size_t>(fg)];
            EXPECT_EQ(cell.glyph, "X");
            EXPECT_EQ(cell.fg, pcToAnsi[static_cast<std::size_t>(fg & 7)] + (fg & 8));
            EXPECT_EQ(cell.bg, pcToAnsi[static_cast<std::size_t>(bg)]);
            EXPECT_FALSE(cell.blink);
        }
    }
    const auto& blinking = coloured[13];
    ASSERT_FALSE(blinking.empty());
    EXPECT_EQ(blinking[0].glyph, "B");
    EXPECT_TRUE(blinking[0].blink);
    EXPECT_EQ(blinking[0].bg, 1);  // red
    EXPECT_EQ(blinking[0].fg, 7);

    // The bottom right cell of the program's screen, and nothing beyond it.
    const auto& bottom = coloured[24];
    ASSERT_GE(bottom.size(), 80u);
    EXPECT_EQ(bottom[79].glyph, "#");
    EXPECT_EQ(bottom[79].fg, 15);
    EXPECT_EQ(bottom[79].bg, 4);  // blue
    EXPECT_EQ(rows.size() > 25 ? rows[25] : "", "");

    EXPECT_EQ(display("#{cursor_x} #{cursor_y} #{cursor_flag} #{alternate_on}"), "9 19 1 1");
    // A key changes four cells of row 25 and hides the cursor.
    sendKey("h");
    ASSERT_TRUE(waitForLog("key 2368"));
    ASSERT_TRUE(waitForScreen("2368"));
    EXPECT_EQ(display("#{cursor_flag}"), "0");
    EXPECT_EQ(logLines("equipment"), std::vector<std::string>{"equipment 0020"});
}

TEST_F(TerminalInTmux, EightColourTerminalShowsBrightForegroundsAsBold) {
    startProbe("screen");
    ASSERT_TRUE(waitForScreen("XXXXXXXXXXXXXXXX"));
    auto coloured = parseSgrScreen(capture("-e"));
    ASSERT_GE(coloured.size(), 13u);
    for (int bg = 0; bg < 8; ++bg) {
        const auto& cells = coloured[static_cast<std::size_t>(5 + bg)];
        ASSERT_GE(cells.size(), 16u);
        for (int fg = 0; fg < 16; ++fg) {
            SCOPED_TRACE("fg " + std::to_string(fg) + " bg " + std::to_string(bg));
            const Cell& cell = cells[static_cast<std::size_t>(fg)];
            EXPECT_EQ(cell.fg, pcToAnsi[static_cast<std::size_t>(fg & 7)]);
            EXPECT_EQ(cell.bg, pcToAnsi[static_cast<std::size_t>(bg)]);
            EXPECT_EQ(cell.bold, (fg & 8) != 0);
        }
    }
}

TEST_F(TerminalInTmux, MonochromeTerminalShowsLightBackgroundsReversed) {
    startProbe("vt100");
    EXPECT_EQ(logLines("equipment"), std::vector<std::string>{"equipment 0030"});
    ASSERT_TRUE(waitForScreen("XXXXXXXXXXXXXXXX"));
    auto screen = parseSgrScreen(capture("-e"));
    ASSERT_GE(screen.size(), 13u);
    ASSERT_GE(screen[5].size(), 16u);
    ASSERT_GE(screen[12].size(), 16u);
    EXPECT_FALSE(screen[5][7].reverse);  // light grey on black
    EXPECT_FALSE(screen[5][7].bold);
    EXPECT_TRUE(screen[5][15].bold);     // white on black
    EXPECT_TRUE(screen[12][0].reverse);  // black on light grey
    EXPECT_EQ(screen[12][0].fg, -1);     // and no colours at all
}

// Also on xterm-256color, whose terminfo entry names other Home and End
// sequences than the ones tmux sends.
TEST_F(TerminalInTmux, KeysArriveAsPcCodes) {
    struct Case {
        const char* key;
        const char* code;
    };
    const Case cases[] = {
        {"F1", "3B00"},    {"F2", "3C00"},    {"F10", "4400"},    {"Home", "4700"},   {"Up", "4800"},
        {"PPage", "4900"}, {"Left", "4B00"},  {"Right", "4D00"},  {"End", "4F00"},    {"Down", "5000"},
        {"NPage", "5100"}, {"IC", "5200"},    {"DC", "5300"},     {"Escape", "011B"}, {"M-x", "2D00"},
        {"M-g", "2200"},   {"M-m", "3200"},   {"M-p", "1900"},    {"M-1", "7800"},    {"a", "1E61"},
        {"A", "1E41"},     {"Enter", "1C0D"}, {"BSpace", "0E08"}, {"Tab", "0F09"},    {"C-c", "2E03"},
        {"C-\\", "2B1C"},  {"S-F1", "5400"},  {"C-Left", "7300"}, {"BTab", "0F00"},
    };
    for (const char* term : {"tmux-256color", "xterm-256color"}) {
        SCOPED_TRACE(term);
        TearDown();
        SetUp();
        startProbe(term);
        std::vector<std::string> expected;
        for (const Case& c : cases) {
            sendKey(c.key);
            expected.push_back(std::string("key ") + c.code);
        }
        // The keyboard hook swallows z; Ctrl-C and Ctrl-\ stopped nothing.
        sendKey("z");
        sendKey("q");
        expected.push_back("key 1071");
        ASSERT_TRUE(waitForLog("done"));
        auto keys = logLines("key ");
        for (std::size_t i = 0; i < std::max(keys.size(), expected.size()); ++i) {
            SCOPED_TRACE(i < std::size(cases) ? cases[i].key : "q");
            EXPECT_EQ(i < keys.size() ? keys[i] : "", i < expected.size() ? expected[i] : "");
        }
        EXPECT_EQ(logLines("hook "), std::vector<std::string>{"hook 2C7A"});
    }
}

// While the loop is busy (its passes never wait, as under a burst from the
// node), keys typed one by one and keys that arrive together are all
// taken, once and in order.
TEST_F(TerminalInTmux, KeysTypedWhileTheLoopIsBusyArriveInOrder) {
    startProbe("tmux-256color");
    sendKey("b");
    ASSERT_TRUE(waitForLog("busy start"));
    for (const char* key : {"1", "2", "F1", "3"}) sendKey(key);
    sendBytes("abc");
    sendKey("Up");
    sendKey("e");
    ASSERT_TRUE(waitForLog("busy end")) << log();
    const std::vector<std::string> expected = {"busy key 0231", "busy key 0332", "busy key 3B00",
                                               "busy key 0433", "busy key 1E61", "busy key 3062",
                                               "busy key 2E63", "busy key 4800", "busy key 1265"};
    EXPECT_EQ(logLines("busy key "), expected);
    sendKey("q");
    EXPECT_TRUE(waitForLog("done"));
}

// A mouse report as the pane's terminal would send it: SGR (1006) where
// the pane asked for it, else X10 (ESC [ M, 32 + button, 33 + column,
// 33 + row; button 3 is a release).
std::string mouseReport(bool sgr, int button, bool press, int column, int row) {
    if (sgr)
        return "\033[<" + std::to_string(button) + ";" + std::to_string(column + 1) + ";" + std::to_string(row + 1) +
               (press ? "M" : "m");
    return std::string("\033[M") + static_cast<char>(32 + (press ? button : 3)) + static_cast<char>(33 + column) +
           static_cast<char>(33 + row);
}

TEST_F(TerminalInTmux, MousePressesAndAutoRepeatWhileHeld) {
    for (const char* term : {"tmux-256color", "xterm-256color"}) {
        SCOPED_TRACE(term);
        TearDown();
        SetUp();
        startProbe(term, 80, 25, true);
        EXPECT_EQ(display("#{mouse_any_flag}"), "1");
        bool sgr = display("#{mouse_sgr_flag}") == "1";
        auto pressed = std::chrono::steady_clock::now();
        sendBytes(mouseReport(sgr, 0, true, 0, 5));
        // Held long enough that a loaded machine still sees two repeats.
        std::this_thread::sleep_for(800ms);
        sendBytes(mouseReport(sgr, 0, false, 0, 5));
        auto heldFor = std::chrono::steady_clock::now() - pressed;
        std::this_thread::sleep_for(200ms);
        auto held = logLines("mouse ");
        sendBytes(mouseReport(sgr, 2, true, 47, 24));
        sendBytes(mouseReport(sgr, 2, false, 47, 24));
        ASSERT_TRUE(waitForLog("mouse 1 2 47 24"));

        ASSERT_GE(held.size(), 2u) << log();
        EXPECT_EQ(held[0], "mouse 1 1 0 5");
        // About 800 ms held: the first repeat after 300 ms, then every 60 ms.
        auto mostRepeats = static_cast<std::size_t>((heldFor - 300ms) / 60ms) + 1;
        EXPECT_GE(held.size(), 3u);
        EXPECT_LE(held.size(), 1 + mostRepeats);
        for (std::size_t i = 1; i < held.size(); ++i) EXPECT_EQ(held[i], "mouse 8 1 0 5");
        // No repeat after the release.
        EXPECT_EQ(logLines("mouse ").size(), held.size() + 1);
    }
}

TEST_F(TerminalInTmux, SmallTerminalAsksToBeEnlarged) {
    startProbe("tmux-256color", 60, 20);
    ASSERT_TRUE(waitForScreen("Please enlarge this terminal to 80 x 25."));
    run(tmux() + " resize-window -t n -x 80 -y 25");
    ASSERT_TRUE(waitForScreen("XXXXXXXXXXXXXXXX"));
    auto rows = splitLines(capture());
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "");
    EXPECT_TRUE(rows[2].starts_with("@ABCDEFGHIJKLMNOPQRSTUVWXYZ")) << rows[2];
}

TEST_F(TerminalInTmux, EndPutsTheTerminalBack) {
    startProbe("tmux-256color", 80, 25, true);
    sendKey("h");
    EXPECT_EQ(display("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "1 1 0");
    sendKey("q");
    ASSERT_TRUE(waitForLog("done"));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(display("#{alternate_on} #{mouse_any_flag} #{cursor_flag} #{keypad_cursor_flag}"), "0 0 1 0");
}

// Every signal that can end the program and can be caught, the faults and
// the real-time signals included: the terminal is put back, and the signal
// still ends the program (the shell sees 128 + its number).
TEST_F(TerminalInTmux, EveryTerminatingSignalPutsTheTerminalBack) {
    const int signals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,  SIGBUS,    SIGFPE,
                           SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,  SIGSTKFLT, SIGXCPU,
                           SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGRTMIN, SIGRTMAX};
    for (int signal : signals) {
        SCOPED_TRACE(strsignal(signal));
        TearDown();
        SetUp();
        startProbe("tmux-256color", 80, 25, true);
        sendKey("h");
        ASSERT_EQ(display("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "1 1 0");
        ASSERT_EQ(kill(probePid(), signal), 0);
        EXPECT_TRUE(waitForScreen("status=")) << capture();
        const std::string status = capture().substr(capture().find("status=") + 7);
        // A fault goes on to the handler that was there before: a
        // sanitizer's, where the build has one, ends with status 1.
        const bool fault = signal == SIGILL || signal == SIGBUS || signal == SIGFPE || signal == SIGSEGV;
        const bool byTheSignal = status.starts_with(std::to_string(128 + signal) + "\n");
        EXPECT_TRUE(byTheSignal || (fault && status.starts_with("1\n"))) << capture();
        EXPECT_EQ(display("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "0 0 1");
    }
}

TEST_F(TerminalInTmux, ToneLastsItsDurationWithoutASoundDevice) {
    startProbe("tmux-256color", 80, 25, false, "MOLVEN_SOUND_DEVICE=hw:97");
    EXPECT_EQ(display("#{window_bell_flag}"), "0");
    sendKey("t");
    ASSERT_TRUE(waitForLog("tone "));
    auto tones = logLines("tone ");
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_GE(std::stoi(tones[0].substr(5)), 100);
    // Without a sound device the terminal's bell rings in its place.
    EXPECT_EQ(display("#{window_bell_flag}"), "1");
    // alsa-lib's complaints about the missing device never reach the screen.
    EXPECT_EQ(capture().find("ALSA"), std::string::npos);
}

TEST_F(TerminalInTmux, ToneGoesToTheNamedSoundDevice) {
    fs::path raw = folder_ / "tone.raw";
    startProbe("tmux-256color", 80, 25, false, "MOLVEN_SOUND_DEVICE=file:FILE=" + raw.string() + ",FORMAT=raw");
    sendKey("t");
    ASSERT_TRUE(waitForLog("tone "));
    EXPECT_EQ(display("#{window_bell_flag}"), "0");  // the sound device played it
    sendKey("q");
    ASSERT_TRUE(waitForLog("done"));
    // 100 ms of 16-bit mono samples at 22050 Hz, complete when the probe
    // has closed the device on its way out.
    constexpr std::uintmax_t expected = 2u * 2205u;
    for (int i = 0; i < 100 && !(fs::exists(raw) && fs::file_size(raw) == expected); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(raw));
    EXPECT_EQ(fs::file_size(raw), expected);
}

}  // namespace
}  // namespace molven::platform
