// The real program in a real terminal: tmux runs the binary with COM1 on
// a pty, and the test plays the node on the pty's other side. Spots show in
// their rows and colours, the clock shows the time, Up opens the
// scroll-back view and Esc closes it, Alt-X and the yes letter end the
// program with the terminal put back and Ctrl-C, CR as the last bytes the
// node received. Skipped where tmux is not installed.
#include "support/data_files.h"
#include "support/temp_folder.h"
#include "support/tmux_pane.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

namespace molven::core {
namespace {

using namespace std::chrono_literals;

using molven::testing::parseSgrScreen;
using molven::testing::shellQuoted;
using molven::testing::splitLines;

struct Colours {
    int foreground = -1;
    int background = -1;
    bool operator==(const Colours&) const = default;
};

// The SGR colours (ANSI numbers, -1 the default) of the first cell of
// screen row `row` (from 1) of a capture with escapes.
Colours coloursAtRowStart(const std::string& capture, int row) {
    auto rows = parseSgrScreen(capture);
    if (row > static_cast<int>(rows.size()) || rows[static_cast<std::size_t>(row - 1)].empty()) return {};
    const auto& cell = rows[static_cast<std::size_t>(row - 1)].front();
    return {cell.fg, cell.bg};
}

class ProgramInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!molven::testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        molven::testing::installDataFiles(folder_, "SOUND=0\r\nMOUSE=1\r\nDISK=1\r\n");
    }
    void TearDown() override {
        pane_.kill();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    // The program in an 80 x 25 pane; the pane stays a while after it ends.
    // `options` are more words of its command line, quoted for the shell;
    // `runner` the words of a program that runs it (prlimit).
    void startProgram(const std::string& options = "", const std::string& runner = "") {
        const std::string command = "cd " + shellQuoted(folder_.path()) + " && env TERM=tmux-256color LC_ALL=C.UTF-8 " +
                                    runner + " " + shellQuoted(MOLVEN_BINARY) + " --com1 " +
                                    shellQuoted(ttyname(slave_)) + " " + options + "; echo status=$?; sleep 30";
        pane_.start(command);
    }
    std::string capture(const std::string& flags = "") const { return pane_.capture(flags); }
    std::string row(int r, const std::string& flags = "") const {
        auto rows = splitLines(capture(flags));
        return r <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)] : std::string();
    }
    bool waitForScreen(const std::string& text, int rowNumber = 0) const {
        for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
            const std::string shown = rowNumber ? row(rowNumber) : capture();
            if (shown.find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    std::string display(const std::string& format) const { return pane_.display(format); }
    void sendKey(const std::string& key) const {
        pane_.sendKey(key);
        std::this_thread::sleep_for(20ms);
    }
    void writeNode(const std::string& text) const {
        ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // What the program has sent to the node since the last read.
    std::string readNode(std::chrono::milliseconds quiet = 300ms) {
        std::string text;
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0) return text;
            char buffer[256];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) return text;
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }

    void leaveProgram();

    molven::testing::TempFolder folder_;
    molven::testing::TmuxPane pane_{"molven-e2e"};
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(ProgramInTmux, SpotsScrollBackAndExit) {
    startProgram();
    ASSERT_TRUE(waitForScreen("DX cluster monitor", 25)) << capture();
    EXPECT_EQ(readNode(), "\x03\r");

    // The clock shows this computer's time (the minute may just have turned).
    auto minuteText = [](std::time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        char text[8];
        std::strftime(text, sizeof text, "%H:%M", &tm);
        return std::string(text);
    };
    const std::time_t now = std::time(nullptr);
    const std::string clock = row(25).substr(50, 5);
    EXPECT_TRUE(clock == minuteText(now) || clock == minuteText(now - 60)) << row(25);

    // A user-format spot and the same kind of spot as a node frame.
    writeNode("DX de K2INJ:     14025.0  K1ABC        test                           2323Z\a\a\r\n");
    writeNode("PC11^7005.0^JA1XX^21-Dec-2026^0001Z^frame^DL9XYZ^GB7TST^H28^~\r\n");
    ASSERT_TRUE(waitForScreen("JA1XX", 3)) << capture();
    EXPECT_EQ(row(2).substr(0, 31), "DX de K2INJ:     14025.0  K1ABC");
    // Pair 3/4 (TCOLUTI 14 on BCOLUTI 1) and pair 5/6 (TCOLLNK 11 on BCOLLNK 1).
    // ANSI numbers: PC yellow 14 is bright yellow 11, light cyan 11 is 14, blue 1 is 4.
    const std::string colours = capture("-e");
    EXPECT_EQ(coloursAtRowStart(colours, 2), (Colours{11, 4}));
    EXPECT_EQ(coloursAtRowStart(colours, 3), (Colours{14, 4}));
    EXPECT_NE(row(3).find("JA1XX"), std::string::npos);

    // Up opens the scroll-back view over rows 1 to 24; Esc closes it.
    sendKey("Up");
    ASSERT_TRUE(waitForScreen("Scroll-back", 25)) << capture();
    EXPECT_EQ(row(1).substr(0, 31), "DX de K2INJ:     14025.0  K1ABC");
    sendKey("Escape");
    ASSERT_TRUE(waitForScreen("DX cluster monitor", 25)) << capture();
    EXPECT_NE(row(1).find("F1=Help"), std::string::npos);
    EXPECT_EQ(row(2).substr(0, 31), "DX de K2INJ:     14025.0  K1ABC");

    // Alt-X asks; the yes letter ends the program.
    sendKey("M-x");
    ASSERT_TRUE(waitForScreen("Do you want to quit MOLVEN ? [Y/N]")) << capture();
    sendKey("y");
    ASSERT_TRUE(waitForScreen("status=0")) << capture();
    EXPECT_EQ(display("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "0 0 1");
    const std::string last = readNode();
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last.substr(last.size() - 2), "\x03\r");
}

// Alt-X and the yes letter; the program ends with status 0.
void ProgramInTmux::leaveProgram() {
    sendKey("M-x");
    ASSERT_TRUE(waitForScreen("Do you want to quit MOLVEN ? [Y/N]")) << capture();
    sendKey("y");
    ASSERT_TRUE(waitForScreen("status=0")) << capture();
}

TEST_F(ProgramInTmux, TerminalModeTalksToTheNode) {
    startProgram();
    ASSERT_TRUE(waitForScreen("DX cluster monitor", 25)) << capture();
    EXPECT_EQ(readNode(), "\x03\r");

    sendKey("M-m");
    ASSERT_TRUE(waitForScreen("Terminal mode", 25)) << capture();
    EXPECT_EQ(row(1), "");
    pane_.sendBytes("sh/dx 1");
    sendKey("Enter");
    EXPECT_EQ(readNode(), "sh/dx 1\r");
    ASSERT_TRUE(waitForScreen("sh/dx 1", 1)) << capture();

    // The node's answer, with a bell and escape sequences that must not act:
    // they show as cells and the screen is not cleared.
    writeNode("14025.0  K1ABC       21-Dec-2026 2323Z  test  <K2INJ>\a\r\n");
    writeNode("\x1b[2J\x1b[H\x1b[31mred\x1b]0;title\a\r\n");
    ASSERT_TRUE(waitForScreen("<K2INJ>", 2)) << capture();
    EXPECT_EQ(row(1), "sh/dx 1");
    EXPECT_EQ(row(2), "14025.0  K1ABC       21-Dec-2026 2323Z  test  <K2INJ>" + molven::testing::utf8(0x266B));
    const std::string arrow = molven::testing::utf8(0x2190);
    EXPECT_EQ(row(3),
              arrow + "[2J" + arrow + "[H" + arrow + "[31mred" + arrow + "]0;title" + molven::testing::utf8(0x266B));
    // Pair 9/10 (TCOLMON 10 on BCOLMON 0): light green on black, the escape's red not taken.
    EXPECT_EQ(coloursAtRowStart(capture("-e"), 3).foreground, 10);

    // A spot while the terminal is shown: a line of the terminal now, a
    // line of the spot window after leaving.
    writeNode("DX de K2INJ:     14025.0  JA1XX        test                           2323Z\a\a\r\n");
    ASSERT_TRUE(waitForScreen("JA1XX", 4)) << capture();
    sendKey("Escape");
    ASSERT_TRUE(waitForScreen("DX cluster monitor", 25)) << capture();
    EXPECT_EQ(readNode(), "\x1b\x03\r");
    EXPECT_NE(row(1).find("F1=Help"), std::string::npos);
    EXPECT_EQ(row(2).substr(0, 31), "DX de K2INJ:     14025.0  JA1XX");
    EXPECT_EQ(row(3), "");
    leaveProgram();
}

// A log that has reached the file size limit (ulimit -f): the append fails
// with EFBIG and its notice instead of the signal ending the program with
// the terminal left in full-screen mode; the log keeps every record, the
// spot is shown, and the program ends as it should.
TEST_F(ProgramInTmux, ALogAtTheFileSizeLimitGivesTheNoticeAndTheProgramGoesOn) {
    constexpr std::size_t limit = 200000;
    const std::string records(limit, 'r');
    folder_.write("DXINFO.DAT", records);
    startProgram("", "prlimit --fsize=" + std::to_string(limit));
    ASSERT_TRUE(waitForScreen("DX cluster monitor", 25)) << capture();
    writeNode("DX de K2INJ:     14025.0  K1ABC        over the limit                 2323Z\a\a\r\n");
    ASSERT_TRUE(waitForScreen("DXINFO.DAT cannot be written (File too large): record not logged")) << capture();
    ASSERT_TRUE(waitForScreen("K1ABC", 2)) << capture();
    EXPECT_EQ(folder_.read("DXINFO.DAT"), records);
    for (auto end = std::chrono::steady_clock::now() + 6s;
         capture().find("cannot be written") != std::string::npos && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(50ms);
    }
    leaveProgram();
    EXPECT_EQ(display("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "0 0 1");
}

TEST_F(ProgramInTmux, PrinterAppendsEachRecordToAFileWhilePrintingIsOn) {
    folder_.write("printed.txt", "earlier\n");
    startProgram("--printer " + shellQuoted(folder_.file("printed.txt")));
    ASSERT_TRUE(waitForScreen("DX cluster monitor", 25)) << capture();
    const std::string printerOff = molven::testing::utf8(0x21A8);
    EXPECT_NE(row(25).find("V M " + printerOff), std::string::npos) << row(25);

    writeNode("DX de K2INJ:     14025.0  K1ABC        before                         2323Z\a\a\r\n");
    ASSERT_TRUE(waitForScreen("K1ABC", 2)) << capture();
    sendKey("M-p");
    ASSERT_TRUE(waitForScreen("V M P", 25)) << capture();
    writeNode("DX de K2INJ:     14025.0  JA1XX        one                            2323Z\a\a\r\n");
    writeNode("DX de K2INJ:      7005.0  JA2YY        two                            2323Z\a\a\r\n");
    ASSERT_TRUE(waitForScreen("JA2YY", 4)) << capture();
    sendKey("M-p");
    ASSERT_TRUE(waitForScreen("V M " + printerOff, 25)) << capture();
    writeNode("DX de K2INJ:     14025.0  VK9XX        after                          2323Z\a\a\r\n");
    ASSERT_TRUE(waitForScreen("VK9XX", 5)) << capture();

    // The two records of the job in their 80 display characters, LF and CR
    // after each, after what the file held.
    auto padded = [](std::string text) { return text.append(80 - text.size(), ' ') + "\n\r"; };
    EXPECT_EQ(folder_.read("printed.txt"), "earlier\n" + padded(row(3)) + padded(row(4)));
    EXPECT_EQ(row(3).substr(0, 31), "DX de K2INJ:     14025.0  JA1XX");
    leaveProgram();
}

TEST_F(ProgramInTmux, PrinterCommandGetsOneJobPerSwitchOnAndNoPrinterGivesTheNotice) {
    // The command is run as its words: the quotes group, nothing is expanded.
    const std::string out = folder_.file("job $HOME;x");
    startProgram("--printer " + shellQuoted("|tee -a '" + out + "'"));
    ASSERT_TRUE(waitForScreen("DX cluster monitor", 25)) << capture();
    sendKey("M-p");
    ASSERT_TRUE(waitForScreen("V M P", 25)) << capture();
    writeNode("DX de K2INJ:     14025.0  K1ABC        printed by the command         2323Z\a\a\r\n");
    ASSERT_TRUE(waitForScreen("printed by the command", 2)) << capture();
    sendKey("M-p");
    ASSERT_TRUE(waitForScreen("V M " + molven::testing::utf8(0x21A8), 25)) << capture();
    bool written = false;
    for (auto end = std::chrono::steady_clock::now() + 5s; !written && std::chrono::steady_clock::now() < end;) {
        written = folder_.read("job $HOME;x").find("printed by the command") != std::string::npos;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(written);
    leaveProgram();
    pane_.kill();

    // Without --printer, Alt-P shows the notice for a while and printing stays off.
    startProgram();
    ASSERT_TRUE(waitForScreen("DX cluster monitor", 25)) << capture();
    sendKey("M-p");
    ASSERT_TRUE(waitForScreen("The printer is not ready.", 13)) << capture();
    ASSERT_TRUE(waitForScreen("V M " + molven::testing::utf8(0x21A8), 25)) << capture();
    for (auto end = std::chrono::steady_clock::now() + 6s;
         capture().find("not ready") != std::string::npos && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(capture().find("not ready"), std::string::npos) << capture();
    leaveProgram();
}

// A command that ends at once ("cat" given ">>file" as a name) leaves
// printing off with a notice that says how it ended; what it said is in
// PRINTER.ERR of the start folder.
TEST_F(ProgramInTmux, APrinterCommandThatEndsAtOnceIsNamedWithItsStatus) {
    startProgram("--printer " + shellQuoted("|cat >>" + folder_.file("printed.txt")));
    ASSERT_TRUE(waitForScreen("DX cluster monitor", 25)) << capture();
    sendKey("M-p");
    // Seen at the switch-on, or (should the machine start cat later than
    // the start's watch) at the first record printed: the same notice.
    writeNode("DX de K2INJ:     14025.0  K1ABC        test                           2323Z\a\a\r\n");
    ASSERT_TRUE(waitForScreen("The printer command ended with status 1", 14)) << capture();
    EXPECT_NE(row(13).find("The printer is not ready."), std::string::npos) << capture();
    ASSERT_TRUE(waitForScreen("V M " + molven::testing::utf8(0x21A8), 25)) << capture();
    EXPECT_NE(folder_.read("PRINTER.ERR").find(">>"), std::string::npos) << folder_.read("PRINTER.ERR");
    EXPECT_FALSE(std::filesystem::exists(folder_.file("printed.txt")));
    leaveProgram();
}

}  // namespace
}  // namespace molven::core
