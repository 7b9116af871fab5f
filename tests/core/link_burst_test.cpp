// The whole program with COM1 on a real link, a pty or a TCP node on
// 127.0.0.1, and its main loop running: a node pours out a burst of
// distinct spots as fast as the link takes them, and every spot is
// logged, once and in order, in each handshake mode. A node that closes in
// the middle of a spot and is reached again leaves no joined record.
//
// The 20 MB bursts are in the suite LongLinkBurst (ctest label "long").
#include "core/molven.h"

#include "platform/fake/fake_platform.h"
#include "platform/linux/serial_device_link.h"
#include "platform/linux/telnet_link.h"
#include "platform/pic8259.h"
#include "platform/uart16550.h"
#include "support/data_files.h"
#include "support/spot_burst.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace molven::core {
namespace {

using Clock = std::chrono::steady_clock;
using molven::testing::allInOrder;
using molven::testing::loggedSpotNumbers;
using molven::testing::spotBurst;
using molven::testing::spotLine;
using molven::testing::spotsIn;

// Writes all of `bytes` to a blocking descriptor; false when the other side went.
bool writeAll(int fd, const std::string& bytes, bool socket) {
    for (std::size_t at = 0; at < bytes.size();) {
        ssize_t put = socket ? ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL)
                             : ::write(fd, bytes.data() + at, bytes.size() - at);
        if (put <= 0) return false;
        at += static_cast<std::size_t>(put);
    }
    return true;
}

// The program on the fake platform, its COM1 a UART on the given link;
// the main loop's waits really wait, on the link's descriptors.
class LiveProgram {
public:
    LiveProgram(platform::Uart16550::LinkFactory link, char handshake) {
        auto pic = std::make_shared<platform::Pic8259>();
        fake.machine().attach(pic);
        fake.machine().attach(std::make_shared<platform::Uart16550>(0x3F8, 4, pic, std::move(link)));
        fake.setIdleLimit(INT_MAX);
        const char digit = "012"[std::string_view("KSH").find(handshake)];
        molven::testing::installDataFiles(folder, std::string("HANDSHAKE = ") + digit + "\r\n");
        program = std::make_unique<Molven>(fake);
    }
    bool start() { return program->startUp() == std::nullopt; }

    // Passes of the main loop until `done` holds or `seconds` have passed.
    bool runUntil(const std::function<bool()>& done, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        for (unsigned pass = 0; Clock::now() < deadline; ++pass) {
            if (program->runPass() == Outcome::idle) {
                if (done()) return true;
                waitOnLinks();
                fake.waitForEvent();
            } else if (pass % 4096 == 0 && done()) {
                return true;
            }
        }
        return done();
    }
    std::size_t recordsLogged() const {
        std::error_code ignored;
        return static_cast<std::size_t>(std::filesystem::file_size(folder.file("DXINFO.DAT"), ignored)) / 80;
    }
    // Runs until `count` records are logged.
    bool runUntilLogged(std::size_t count, double seconds) {
        return runUntil([&] { return recordsLogged() >= count; }, seconds);
    }

    molven::testing::TempFolder folder;
    platform::FakePlatform fake{folder.path()};
    std::unique_ptr<Molven> program;

private:
    void waitOnLinks() {
        std::vector<pollfd> fds;
        for (const platform::WaitHandle& handle : fake.machine().waitHandles()) {
            fds.push_back(
                {handle.fd, static_cast<short>((handle.readable ? POLLIN : 0) | (handle.writable ? POLLOUT : 0)), 0});
        }
        poll(fds.data(), fds.size(), 5);
    }
};

// A node at the other end of a pty or a TCP connection, on its own thread.
class Node {
public:
    enum class Kind { pty, tcp };
    explicit Node(Kind kind) : kind_(kind) {
        if (kind == Kind::pty) {
            termios raw{};
            cfmakeraw(&raw);
            openpty(&fd_, &slave_, nullptr, &raw, nullptr);
            path_ = ttyname(slave_);
            return;
        }
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Node() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : {fd_, slave_, listener_}) {
            if (fd >= 0) close(fd);
        }
    }

    platform::Uart16550::LinkFactory link() const {
        if (kind_ == Kind::pty) {
            return [path = path_]() -> std::unique_ptr<platform::HostLink> {
                return platform::SerialDeviceLink::open(path);
            };
        }
        return [port = port_]() -> std::unique_ptr<platform::HostLink> {
            return std::make_unique<platform::TelnetLink>(platform::TelnetLink::Options{"127.0.0.1", port, {}});
        };
    }
    // Sends `sessions` one after the other, the TCP node closing the
    // connection after each but the last and taking the next one.
    void send(std::vector<std::string> sessions) {
        thread_ = std::thread([this, sessions = std::move(sessions)] {
            for (std::size_t i = 0; i < sessions.size(); ++i) {
                if (kind_ == Kind::tcp && !acceptConnection()) return;
                const int fd = kind_ == Kind::tcp ? connection_ : fd_;
                if (!writeAll(fd, sessions[i], kind_ == Kind::tcp)) return;
                if (kind_ == Kind::tcp && i + 1 < sessions.size()) {
                    close(connection_);
                    connection_ = -1;
                }
            }
            // Reads what the program sends, until the test ends.
            while (!stop_) {
                const int fd = kind_ == Kind::tcp ? connection_ : fd_;
                pollfd p{fd, POLLIN, 0};
                char buffer[256];
                if (poll(&p, 1, 20) > 0 && read(fd, buffer, sizeof buffer) <= 0) break;
            }
            if (connection_ >= 0) close(connection_);
        });
    }

private:
    bool acceptConnection() {
        for (int waited = 0; waited < 10000 && !stop_; waited += 20) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                connection_ = accept(listener_, nullptr, nullptr);
                return connection_ >= 0;
            }
        }
        return false;
    }

    Kind kind_;
    int fd_ = -1;  // the pty's node side
    int slave_ = -1;
    std::string path_;
    int listener_ = -1;
    int connection_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Burst {
    Node::Kind kind;
    char handshake;
    std::size_t bytes;
};

std::string burstName(const ::testing::TestParamInfo<Burst>& info) {
    const Burst& b = info.param;
    const std::string size =
        b.bytes >= 1000000 ? std::to_string(b.bytes / 1000000) + "MB" : std::to_string(b.bytes / 1024) + "kB";
    return std::string(b.kind == Node::Kind::pty ? "Pty" : "Tcp") + "_" + b.handshake + "_" + size;
}

void runBurst(const Burst& b) {
    Node node(b.kind);
    LiveProgram live(node.link(), b.handshake);
    ASSERT_TRUE(live.start());
    const std::string burst = spotBurst(b.bytes);
    const auto started = Clock::now();
    node.send({burst});
    const std::size_t count = spotsIn(burst.size());
    const bool done = live.runUntilLogged(count, 300.0);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("      %s, handshake %c, %zu bytes, %zu spots: %.2f s\n", b.kind == Node::Kind::pty ? "pty" : "TCP",
                b.handshake, burst.size(), count, seconds);
    EXPECT_TRUE(done) << live.recordsLogged() << " of " << count << " spots logged";
    EXPECT_TRUE(allInOrder(loggedSpotNumbers(live.folder), count));
}

class LinkBurst : public ::testing::TestWithParam<Burst> {};
TEST_P(LinkBurst, EverySpotIsLoggedInOrder) { runBurst(GetParam()); }

constexpr std::size_t kB64 = 65536;
constexpr std::size_t MB2 = 2000000;
constexpr std::size_t MB20 = 20000000;

std::vector<Burst> bursts(std::initializer_list<std::size_t> sizes) {
    std::vector<Burst> all;
    for (Node::Kind kind : {Node::Kind::pty, Node::Kind::tcp}) {
        for (char handshake : {'K', 'S', 'H'}) {
            for (std::size_t bytes : sizes) all.push_back({kind, handshake, bytes});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Bursts, LinkBurst, ::testing::ValuesIn(bursts({kB64, MB2})), burstName);

class LongLinkBurst : public ::testing::TestWithParam<Burst> {};
TEST_P(LongLinkBurst, EverySpotIsLoggedInOrder) { runBurst(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Bursts, LongLinkBurst, ::testing::ValuesIn(bursts({MB20})), burstName);

// The node sends a spot and half of the next, and closes; reached again,
// it greets and sends two more. The half was joined to the greeting and
// the next spot ("... test 1WelcomeDX de K2INJ"), which was lost.
TEST(LinkLoss, NodeThatClosesInTheMiddleOfASpotLeavesNoJoinedRecord) {
    Node node(Node::Kind::tcp);
    LiveProgram live(node.link(), 'H');
    ASSERT_TRUE(live.start());
    node.send(
        {spotLine(1) + "DX de K1AAA:      7010.1  K1AAA        test 1", "Welcome\r\n" + spotLine(2) + spotLine(3)});
    EXPECT_TRUE(live.runUntilLogged(3, 10.0));
    EXPECT_EQ(loggedSpotNumbers(live.folder), (std::vector<long>{1, 2, 3}));
    // The operator saw the link go and come back, between the spots.
    const ui::SpotList& lines = live.program->spotList();
    std::vector<std::string> shown;
    for (int i = 1; i <= lines.spotLineCount(); ++i) {
        std::string text;
        for (std::size_t k = 0; k < 80; ++k) text.push_back(static_cast<char>(lines.line(i)[2 * k]));
        shown.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_TRUE(shown[0].starts_with("*** Link COM1 127.0.0.1:") && shown[0].ends_with(" up"));
    EXPECT_TRUE(shown[1].starts_with("DX de K1ABC:"));
    EXPECT_TRUE(shown[2].ends_with(" lost, next try in 1 s"));
    EXPECT_TRUE(shown[3].ends_with(" up"));
    EXPECT_TRUE(shown[4].starts_with("DX de K1ABC:") && shown[5].starts_with("DX de K1ABC:"));
}

}  // namespace
}  // namespace molven::core
