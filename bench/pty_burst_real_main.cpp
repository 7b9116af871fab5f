// The real program in tmux, COM1 on a raw pty into which a node writes
// 50 000 distinct spots as fast as the pty takes them, logging on
// (DXINFO.DAT in a temporary folder with the shipped data files): the wall
// time from the first byte written to the last record on disk, for each
// run, and whether every spot was logged once and in order. The burst
// starts once the program has opened the port (its Ctrl-C, CR arrive).
//
// Usage: molven_pty_burst [runs] [spots]. MOLVEN_WRAP, when set, goes in
// front of the program's command line (e.g. "strace -c -f -o /tmp/s.txt"
// or "perf record -g -o /tmp/p.data") to see where the time goes.
#include "support/data_files.h"
#include "support/spot_burst.h"
#include "support/temp_folder.h"
#include "support/tmux_pane.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace molven;
using Clock = std::chrono::steady_clock;

// Reads the pty's node side until the program's greeting (Ctrl-C, CR) came.
bool awaitGreeting(int master, std::chrono::seconds limit) {
    std::string seen;
    for (auto end = Clock::now() + limit; Clock::now() < end;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        char buffer[64];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) return false;
        seen.append(buffer, static_cast<std::size_t>(got));
        if (seen.find("\x03\r") != std::string::npos) return true;
    }
    return false;
}

// One run; the seconds from the first byte to the last record, or -1.
double runOnce(std::size_t spots, const std::string& wrap) {
    int master = -1;
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return -1;
    testing::TempFolder folder;
    testing::installDataFiles(folder);
    testing::TmuxPane pane("molven-pty-burst");
    pane.start("cd " + testing::shellQuoted(folder.path()) + " && env TERM=tmux-256color LC_ALL=C.UTF-8 " + wrap + " " +
               testing::shellQuoted(MOLVEN_BINARY) + " --com1 " + ttyname(slave) + "; echo status=$?; sleep 30");
    double used = -1;
    if (awaitGreeting(master, std::chrono::seconds(20))) {
        const std::string burst = testing::spotBurst(spots * testing::spotLine(0).size());
        const auto started = Clock::now();
        std::thread node([&] {
            for (std::size_t at = 0; at < burst.size();) {
                const ssize_t put = write(master, burst.data() + at, burst.size() - at);
                if (put <= 0) return;
                at += static_cast<std::size_t>(put);
            }
        });
        // The log is made with the first record: until then it has no size.
        const auto logged = [&] {
            std::error_code missing;
            const auto size = std::filesystem::file_size(folder.file("DXINFO.DAT"), missing);
            return missing ? 0 : size / 80;
        };
        while (logged() < spots && Clock::now() - started < std::chrono::minutes(5))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto ended = Clock::now();
        node.join();
        if (testing::allInOrder(testing::loggedSpotNumbers(folder), spots))
            used = std::chrono::duration<double>(ended - started).count();
        // Alt-X and the yes letter end the program, so that a wrapper writes its report.
        pane.sendKey("M-x");
        pane.sendKey("y");
        pane.waitForScreen("status=", "", std::chrono::seconds(30));
    }
    pane.kill();
    close(master);
    close(slave);
    return used;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::size_t spots = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50000;
    const char* wrap = std::getenv("MOLVEN_WRAP");
    int failed = 0;
    for (int run = 1; run <= runs; ++run) {
        const double seconds = runOnce(spots, wrap ? wrap : "");
        if (seconds < 0) {
            std::printf("run %d: not every spot was logged once and in order\n", run);
            ++failed;
        } else {
            std::printf("run %d: %zu spots in %.0f ms (%.1f us a spot)\n", run, spots, seconds * 1e3,
                        seconds * 1e6 / static_cast<double>(spots));
        }
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
