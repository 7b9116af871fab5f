// The real program in a real terminal: tmux runs the binary with COM1 on
// a pty, and the test plays the node on the pty's other side. Spots show in
// their rows and colours, the clock shows the time, Up opens the
// scroll-back view and Esc closes it, Alt-X and the yes letter end the
// program with the terminal put back and Ctrl-C, CR as the last bytes the
// node received. Skipped where tmux is not installed.
#include "support/data_files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace molven::core {
namespace {

using namespace std::chrono_literals;

std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The SGR colours (ANSI numbers, -1 the default) in force at the first
// character of screen row `row` of a capture with escapes; tmux carries
// the state from one row to the next and sends only changes.
struct Colours {
    int foreground = -1;
    int background = -1;
    bool operator==(const Colours&) const = default;
};
Colours coloursAtRowStart(const std::string& capture, int row) {
    Colours state;
    int r = 1;
    for (std::size_t i = 0; i < capture.size();) {
        if (capture[i] == '\n') {
            ++r;
            ++i;
            continue;
        }
        if (capture[i] == '\033' && i + 1 < capture.size() && capture[i + 1] == '[') {
            const std::size_t end = capture.find('m', i);
            std::vector<int> params;
            std::stringstream in(capture.substr(i + 2, end - i - 2));
            for (std::string p; std::getline(in, p, ';');) params.push_back(p.empty() ? 0 : std::stoi(p));
            if (params.empty()) params.push_back(0);
            for (std::size_t k = 0; k < params.size(); ++k) {
                const int p = params[k];
                if (p == 0) state = Colours{};
                else if (p >= 30 && p <= 37) state.foreground = p - 30;
                else if (p >= 90 && p <= 97) state.foreground = p - 90 + 8;
                else if (p == 39) state.foreground = -1;
                else if (p >= 40 && p <= 47) state.background = p - 40;
                else if (p >= 100 && p <= 107) state.background = p - 100 + 8;
                else if (p == 49) state.background = -1;
                else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
                    (p == 38 ? state.foreground : state.background) = params[k + 2];
                    k += 2;
                }
            }
            i = end + 1;
            continue;
        }
        if (r == row) return state;
        ++i;
    }
    return state;
}

class ProgramInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        socket_ = "molven-e2e-" + std::to_string(getpid());
        molven::testing::installDataFiles(folder_, "SOUND=0\r\nMOUSE=1\r\nDISK=1\r\n");
    }
    void TearDown() override {
        if (!socket_.empty()) run(tmux() + " kill-server 2>/dev/null");
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    std::string tmux() const { return "env -u TMUX tmux -L " + socket_ + " -f /dev/null"; }

    // The program in an 80 x 25 pane; the pane stays a while after it ends.
    void startProgram() {
        const std::string command = "cd " + shellQuoted(folder_.path()) + " && env TERM=tmux-256color LC_ALL=C.UTF-8 " +
                                    shellQuoted(MOLVEN_BINARY) + " --com1 " + shellQuoted(ttyname(slave_)) +
                                    "; echo status=$?; sleep 30";
        run(tmux() + " new-session -d -s n -x 80 -y 25 " + shellQuoted(command));
    }
    std::string capture(const std::string& flags = "") const { return run(tmux() + " capture-pane -t n -p " + flags); }
    std::string row(int r, const std::string& flags = "") const {
        auto rows = lines(capture(flags));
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
    std::string display(const std::string& format) const {
        std::string out = run(tmux() + " display -p -t n " + shellQuoted(format));
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    void sendKey(const std::string& key) const {
        run(tmux() + " send-keys -t n " + shellQuoted(key));
        std::this_thread::sleep_for(80ms);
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

    molven::testing::TempFolder folder_;
    std::string socket_;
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

}  // namespace
}  // namespace molven::core
