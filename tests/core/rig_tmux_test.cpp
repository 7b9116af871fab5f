// The real program in tmux with a real rig daemon: `rigctld -m 1` (Hamlib's
// dummy rig) on 127.0.0.1, reached with --rig 2,127.0.0.1:PORT. A click on
// a spot line tunes the rig, as `rigctl` reads it back; then the daemon is
// stopped, and the screen and the link go on while the rig is gone, and
// the failure is shown. Skipped where tmux or rigctld is not installed.
#include "support/data_files.h"
#include "support/loopback.h"
#include "support/spot_burst.h"
#include "support/temp_folder.h"
#include "support/tmux_pane.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace molven::core {
namespace {

using namespace std::chrono_literals;
using molven::testing::run;
using molven::testing::shellQuoted;
using molven::testing::splitLines;

// A spot of K2INJ at 2323Z as the node sends it.
std::string spotLine(const std::string& kilohertz, const std::string& call, const std::string& remark) {
    return molven::testing::userSpotLine("K2INJ", kilohertz, call, remark, "2323Z") + "\a\a\r\n";
}

// `rigctld -m 1` on 127.0.0.1 at a port that was free a moment before;
// ended by its process id.
class RigDaemon {
public:
    RigDaemon() {
        const int probe = molven::testing::loopbackListener(port_);
        if (probe >= 0) close(probe);
        pid_ = fork();
        if (pid_ == 0) {
            const std::string port = std::to_string(port_);
            execlp("rigctld", "rigctld", "-m", "1", "-T", "127.0.0.1", "-t", port.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~RigDaemon() { stop(); }
    RigDaemon(const RigDaemon&) = delete;
    RigDaemon& operator=(const RigDaemon&) = delete;

    // Whether it takes connections (within a few seconds of its start).
    bool listening() const {
        for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
            if (run("rigctl -m 2 -r 127.0.0.1:" + std::to_string(port_) + " f 2>/dev/null").size() > 1) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // What `rigctl` answers to `command` ("f", "m", "i"), one line a word.
    std::string ask(const std::string& command) const {
        return run("rigctl -m 2 -r 127.0.0.1:" + std::to_string(port_) + " " + command + " 2>&1");
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::uint16_t port() const { return port_; }

private:
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

class RigInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!molven::testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        if (std::system("command -v rigctld >/dev/null 2>&1") != 0) GTEST_SKIP() << "rigctld is not installed";
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        molven::testing::installDataFiles(folder_, "SOUND=0\r\nMOUSE=1\r\n");
    }
    void TearDown() override {
        pane_.kill();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    void startProgram(const std::string& options) {
        pane_.start("cd " + shellQuoted(folder_.path()) + " && env TERM=tmux-256color LC_ALL=C.UTF-8 " +
                    shellQuoted(MOLVEN_BINARY) + " --com1 " + shellQuoted(ttyname(slave_)) + " " + options +
                    "; echo status=$?; sleep 30");
    }
    std::string row(int r) const {
        auto rows = splitLines(pane_.capture());
        return r <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)] : std::string();
    }
    bool waitForRow(const std::string& text, int r, std::chrono::milliseconds limit = 5s) const {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (row(r).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    void writeNode(const std::string& text) const {
        ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // A left click on a cell (columns and rows from 1), in the pane's mouse encoding.
    void click(int column, int row) const {
        const bool sgr = pane_.display("#{mouse_sgr_flag}") == "1";
        for (bool press : {true, false}) {
            if (sgr) {
                pane_.sendBytes("\033[<0;" + std::to_string(column) + ";" + std::to_string(row) + (press ? "M" : "m"));
            } else {
                pane_.sendBytes(std::string("\033[M") + static_cast<char>(press ? 32 : 35) +
                                static_cast<char>(32 + column) + static_cast<char>(32 + row));
            }
        }
    }

    molven::testing::TempFolder folder_;
    molven::testing::TmuxPane pane_{"molven-rig"};
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(RigInTmux, AClickTunesTheRigAndTheProgramGoesOnWhenTheRigIsGone) {
    RigDaemon daemon;
    ASSERT_TRUE(daemon.listening());
    startProgram("--rig 2,127.0.0.1:" + std::to_string(daemon.port()));
    ASSERT_TRUE(waitForRow("DX cluster monitor", 25)) << pane_.capture();
    writeNode(spotLine("14025.0", "3Y0J", "CW UP 2") + spotLine("7150.0", "K1ABC", "SSB"));
    ASSERT_TRUE(waitForRow("K1ABC", 3)) << pane_.capture();

    click(30, 2);
    ASSERT_TRUE(waitForRow("Rig 14025.0 kHz CW, split 14027.0", 25)) << pane_.capture();
    EXPECT_EQ(daemon.ask("f"), "14025000\n");
    EXPECT_EQ(splitLines(daemon.ask("m")).at(0), "CW");
    // Split on, sending on VFO B (read there: this Hamlib's "i" answers
    // with the receive frequency through rigctld).
    EXPECT_EQ(splitLines(daemon.ask("s")).at(0), "1");
    EXPECT_EQ(splitLines(daemon.ask("V VFOB f V VFOA")).at(0), "14027000");

    // Alt-T: the newest spot, on the lower sideband below 10 MHz; the
    // split of the spot before goes with it.
    pane_.sendKey("M-t");
    ASSERT_TRUE(waitForRow("Rig 7150.0 kHz LSB", 25)) << pane_.capture();
    EXPECT_EQ(daemon.ask("f"), "7150000\n");
    EXPECT_EQ(splitLines(daemon.ask("m")).at(0), "LSB");
    EXPECT_EQ(splitLines(daemon.ask("s")).at(0), "0");

    // The rig goes. A tune now fails, while spots keep coming in.
    daemon.stop();
    click(30, 2);
    writeNode(spotLine("21025.0", "VP8A", "FT8"));
    ASSERT_TRUE(waitForRow("VP8A", 4)) << pane_.capture();
    ASSERT_TRUE(waitForRow("Rig 14025.0 kHz: rig not reached", 25, 30s)) << pane_.capture();
    writeNode(spotLine("28025.0", "ZL9A", "CW"));
    ASSERT_TRUE(waitForRow("ZL9A", 5)) << pane_.capture();

    pane_.sendKey("M-x");
    pane_.sendKey("y");
    ASSERT_TRUE(pane_.waitForScreen("status=0")) << pane_.capture();
}

// A rig that cannot be reached at start is one line of the spot window;
// the program starts and runs all the same.
TEST_F(RigInTmux, ARigNotReachedAtStartIsALineOfTheSpotWindow) {
    std::uint16_t port = 0;
    const int probe = molven::testing::loopbackListener(port);
    ASSERT_GE(probe, 0);
    close(probe);  // nothing listens there
    startProgram("--rig 2,127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(waitForRow("*** Rig 2 127.0.0.1:" + std::to_string(port) + " not reached: ", 2, 30s))
        << pane_.capture();
    ASSERT_TRUE(waitForRow("DX cluster monitor", 25)) << pane_.capture();
    writeNode(spotLine("14025.0", "3Y0J", "CW"));
    ASSERT_TRUE(waitForRow("3Y0J", 3)) << pane_.capture();
    pane_.sendKey("M-x");
    pane_.sendKey("y");
    ASSERT_TRUE(pane_.waitForScreen("status=0")) << pane_.capture();
}

}  // namespace
}  // namespace molven::core
