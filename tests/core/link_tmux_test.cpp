// The real program in tmux against hostile nodes on 127.0.0.1 and on a
// pty: a node that negotiates telnet options without end and never reads,
// one whose subnegotiation never ends, one that asks for the password and
// then sends without a line end, and nodes that pour out spots without
// pause. Under each the program stays below 20 MB of resident memory, the
// operator sees what became of the link, and Alt-X and the yes letter end
// the program within a second. And a 2 MB burst of spots is logged whole
// while the program draws it. Skipped where tmux is not installed.
#include "support/data_files.h"
#include "support/loopback.h"
#include "support/spot_burst.h"
#include "support/temp_folder.h"
#include "support/tmux_pane.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace molven::core {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using molven::testing::shellQuoted;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer keeps freed memory for a while: the bound holds for the program as built to run.
constexpr bool residentBoundHolds = false;
#else
constexpr bool residentBoundHolds = true;
#endif
constexpr long residentBound = 20 * 1024;  // kB

constexpr char IAC = '\xFF';
constexpr char SB = '\xFA';
constexpr char DO = '\xFD';
constexpr char DONT = '\xFE';
constexpr char TTYPE = '\x18';

// Writes `bytes` once; false when the other side has gone or the test ends.
bool sendSome(int fd, const std::string& bytes, const std::atomic<bool>& stop) {
    for (std::size_t at = 0; at < bytes.size() && !stop;) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        if (p.revents & (POLLERR | POLLHUP)) return false;
        const ssize_t put = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0 && errno == EAGAIN) continue;
        if (put <= 0) return false;
        at += static_cast<std::size_t>(put);
    }
    return !stop;
}

// What a hostile node does with each connection, until it fails or the test ends.
using Behaviour = std::function<void(int fd, const std::atomic<bool>& stop)>;

void negotiateForever(int fd, const std::atomic<bool>& stop) {
    std::string flips;
    for (int i = 0; i < 1000; ++i) flips += std::string{IAC, DO, TTYPE, IAC, DONT, TTYPE};
    while (sendSome(fd, flips, stop)) {
    }
}

void subnegotiateForever(int fd, const std::atomic<bool>& stop) {
    if (!sendSome(fd, std::string{IAC, SB, TTYPE}, stop)) return;
    const std::string filler(4096, 'x');
    while (sendSome(fd, filler, stop)) {
    }
}

void passwordThenNoLineEnd(int fd, const std::atomic<bool>& stop) {
    if (!sendSome(fd, "login: ", stop)) return;
    std::this_thread::sleep_for(100ms);
    if (!sendSome(fd, "password: ", stop)) return;
    std::this_thread::sleep_for(100ms);
    const std::string filler(4096, 'x');
    while (sendSome(fd, filler, stop)) {
    }
}

void spotsWithoutPause(int fd, const std::atomic<bool>& stop) {
    for (std::size_t first = 0; sendSome(fd, molven::testing::spotBurst(65536, first), stop); first += 830) {
    }
}

// A node on 127.0.0.1 that takes every connection the program makes.
class HostileNode {
public:
    explicit HostileNode(Behaviour behaviour) {
        listener_ = molven::testing::loopbackListener(port_);
        thread_ = std::thread([this, behaviour = std::move(behaviour)] {
            while (!stop_) {
                pollfd p{listener_, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                const int fd = accept(listener_, nullptr, nullptr);
                if (fd < 0) continue;
                behaviour(fd, stop_);
                close(fd);
            }
        });
    }
    ~HostileNode() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A pty whose node side pours out spots and never reads.
class FloodingPty {
public:
    FloodingPty() {
        termios raw{};
        cfmakeraw(&raw);
        openpty(&master_, &slave_, nullptr, &raw, nullptr);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] {
            const std::string burst = molven::testing::spotBurst(65536);
            std::size_t at = 0;
            while (!stop_) {
                pollfd p{master_, POLLOUT, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                const ssize_t put = write(master_, burst.data() + at, burst.size() - at);
                if (put > 0) at = (at + static_cast<std::size_t>(put)) % burst.size();
            }
        });
    }
    ~FloodingPty() {
        stop_ = true;
        thread_.join();
        close(master_);
        close(slave_);
    }
    std::string address() const { return ttyname(slave_); }

private:
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A file of /proc, empty when the process has gone meanwhile.
std::string procFile(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

// The resident memory in kB of the process running `binary` with `argument`, or -1.
long residentKilobytesOf(const std::string& binary, const std::string& argument) {
    DIR* proc = opendir("/proc");
    long kilobytes = -1;
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        const std::string command = procFile(folder + "/cmdline");
        if (!command.starts_with(binary + '\0') || command.find('\0' + argument + '\0') == std::string::npos) continue;
        const std::string status = procFile(folder + "/status");
        if (const auto at = status.find("VmRSS:"); at != std::string::npos)
            kilobytes = std::atol(status.c_str() + at + 6);
    }
    if (proc) closedir(proc);
    return kilobytes;
}

struct Hostile {
    const char* what;
    std::function<std::string()> start;  // starts the node; what COM1 is wired to
    std::string settings;                // appended to MOLVEN.CFG
    const char* shown;                   // what the screen shows meanwhile
};

TEST(LinkInTmux, UnderHostileNodesTheProgramStaysSmallAndAltXEndsItWithinASecond) {
    if (!molven::testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    std::unique_ptr<HostileNode> node;
    std::unique_ptr<FloodingPty> pty;
    auto tcp = [&](Behaviour behaviour) {
        return [&node, behaviour] {
            node = std::make_unique<HostileNode>(behaviour);
            return node->address();
        };
    };
    const Hostile cases[] = {
        {"negotiation without end, never reading", tcp(negotiateForever), "", "closed: node overran the link"},
        {"a subnegotiation without end", tcp(subnegotiateForever), "", "closed: node overran the link"},
        {"the password asked, then no line end", tcp(passwordThenNoLineEnd), "", "up"},
        {"spots without pause, no handshake", tcp(spotsWithoutPause), "HANDSHAKE = 0\r\n", "DX de K1ABC:"},
        {"spots without pause, XON/XOFF", tcp(spotsWithoutPause), "HANDSHAKE = 1\r\n", "DX de K1ABC:"},
        {"spots without pause on a pty",
         [&] {
             pty = std::make_unique<FloodingPty>();
             return pty->address();
         },
         "HANDSHAKE = 0\r\n", "DX de K1ABC:"},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        molven::testing::TempFolder folder;
        molven::testing::installDataFiles(folder, "SOUND=0\r\nMOUSE=0\r\n" + c.settings);
        const std::string link = c.start();
        molven::testing::TmuxPane pane("molven-hostile");
        pane.start("cd " + shellQuoted(folder.path()) +
                   " && env TERM=tmux-256color LC_ALL=C.UTF-8 MOLVEN_NODE_PASSWORD=s3cret-Pw " +
                   shellQuoted(MOLVEN_BINARY) + " --call N0CALL --com1 " + shellQuoted(link) +
                   "; echo status=$?; sleep 30");
        ASSERT_TRUE(pane.waitForScreen("DX cluster monitor")) << pane.capture();
        long largest = 0;
        for (auto end = Clock::now() + 2s; Clock::now() < end;) {
            largest = std::max(largest, residentKilobytesOf(MOLVEN_BINARY, link));
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_GT(largest, 0);
        if (residentBoundHolds) {
            EXPECT_LT(largest, residentBound) << "kB resident";
        }
        EXPECT_TRUE(pane.waitForScreen(c.shown, "", 2s)) << pane.capture();
        EXPECT_EQ(pane.capture().find("s3cret"), std::string::npos);

        const auto asked = Clock::now();
        pane.sendKey("M-x");
        ASSERT_TRUE(pane.waitForScreen("Do you want to quit MOLVEN ? [Y/N]", "", 1s)) << pane.capture();
        const auto answered = Clock::now();
        pane.sendKey("y");
        EXPECT_TRUE(pane.waitForScreen("status=0", "", 1s)) << pane.capture();
        std::printf("      %s: %ld kB at most; the question in %lld ms, the end %lld ms after the answer\n", c.what,
                    largest, static_cast<long long>((answered - asked) / 1ms),
                    static_cast<long long>((Clock::now() - answered) / 1ms));
        pane.kill();
        node.reset();
        pty.reset();
    }
}

// The real program takes a 2 MB burst of distinct spots from a TCP node
// without handshake while it draws them: every spot is logged, in order.
TEST(LinkInTmux, BurstIsLoggedWholeByTheRealProgram) {
    if (!molven::testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    const std::string burst = molven::testing::spotBurst(2000000);
    HostileNode node([&](int fd, const std::atomic<bool>& stop) {
        if (!sendSome(fd, burst, stop)) return;
        while (!stop) std::this_thread::sleep_for(20ms);
    });
    molven::testing::TempFolder folder;
    molven::testing::installDataFiles(folder, "SOUND=0\r\nHANDSHAKE = 0\r\n");
    molven::testing::TmuxPane pane("molven-burst");
    const auto started = Clock::now();
    pane.start("cd " + shellQuoted(folder.path()) + " && env TERM=tmux-256color LC_ALL=C.UTF-8 " +
               shellQuoted(MOLVEN_BINARY) + " --com1 " + node.address() + "; echo status=$?; sleep 30");
    const std::size_t count = molven::testing::spotsIn(burst.size());
    while (folder.read("DXINFO.DAT").size() < 80 * count && Clock::now() - started < 60s) {
        std::this_thread::sleep_for(50ms);
    }
    std::printf("      %zu spots in %lld ms\n", count, static_cast<long long>((Clock::now() - started) / 1ms));
    EXPECT_TRUE(molven::testing::allInOrder(molven::testing::loggedSpotNumbers(folder), count));
    const std::string last = molven::testing::spotLine(count - 1).substr(0, 75);
    EXPECT_TRUE(pane.waitForScreen(last)) << pane.capture();
    pane.sendKey("M-x");
    pane.sendKey("y");
    EXPECT_TRUE(pane.waitForScreen("status=0", "", 1s)) << pane.capture();
}

}  // namespace
}  // namespace molven::core
