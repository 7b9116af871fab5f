// A TCP listener on 127.0.0.1 plays a cluster node that negotiates telnet
// options as real nodes do; the driver must see only the node's text.
#include "platform/linux/telnet_link.h"
#include "support/live_port.h"
#include "support/live_program.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace molven::serial {
namespace {

constexpr char IAC = '\xFF';
constexpr char WILL = '\xFB';
constexpr char DO = '\xFD';
constexpr char WONT = '\xFC';
constexpr char DONT = '\xFE';
constexpr char SB = '\xFA';
constexpr char SE = '\xF0';

// One side of a TCP connection, with bounded waits.
struct Peer {
    int fd = -1;
    std::string received;

    void send(std::string_view bytes) const {
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until `received` contains `text`; false on timeout or close.
    bool waitFor(std::string_view text, int ms = 5000) {
        for (int waited = 0; received.find(text) == std::string::npos; waited += 10) {
            if (waited > ms) return false;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            char buffer[4096];
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            received.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
};

class Listener {
public:
    // `receiveBuffer`: the accepted sockets' receive buffer, to make a node
    // that reads nothing fill up soon; 0 for the system's.
    // `port`: 0 for any free one.
    explicit Listener(int receiveBuffer = 0, std::uint16_t port = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 4);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { close(fd_); }
    std::uint16_t port() const { return port_; }
    // Waits for the next connection while `keepGoing` delivers.
    Peer accept(testing::LivePort& live, double seconds = 5.0) {
        Peer peer;
        live.pollUntil(
            [&] {
                peer = tryAccept();
                return peer.fd >= 0;
            },
            seconds);
        return peer;
    }
    // A connection waiting to be taken; none (-1) when there is none.
    Peer tryAccept() const {
        Peer peer;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) peer.fd = ::accept(fd_, nullptr, nullptr);
        return peer;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

std::string password() { return "s3cret-Pw"; }

// The resident memory of this process.
long residentKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    long kilobytes = -1;
    char line[256];
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %ld", &kilobytes) == 1) break;
    }
    if (status) std::fclose(status);
    return kilobytes;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::vector<platform::LinkEvent::State> statesIn(platform::PcMachine& machine) {
    std::vector<platform::LinkEvent::State> states;
    while (auto event = machine.takeLinkEvent()) states.push_back(event->state);
    return states;
}

class TelnetNode : public ::testing::Test {
protected:
    TelnetNode()
        : live([this]() -> std::unique_ptr<platform::HostLink> {
              platform::TelnetLink::Options options{"127.0.0.1", listener.port(), {"N0CALL", password(), {"set/beep"}}};
              auto link = std::make_unique<platform::TelnetLink>(options);
              telnet = link.get();
              return link;
          }) {}

    // Reads like the main loop, in parallel with the node's own steps.
    std::string collect(Peer& node, std::string_view clientSends) {
        std::string text;
        live.pollUntil([&] {
            text += live.readAll();
            pollfd p{node.fd, POLLIN, 0};
            if (poll(&p, 1, 0) > 0) {
                char buffer[512];
                ssize_t got = recv(node.fd, buffer, sizeof buffer, 0);
                if (got > 0) node.received.append(buffer, static_cast<std::size_t>(got));
            }
            return node.received.find(clientSends) != std::string::npos;
        });
        return text;
    }

    Listener listener;
    platform::TelnetLink* telnet = nullptr;
    testing::LivePort live;
};

TEST_F(TelnetNode, NegotiatesLogsInAndPassesOnlyTheNodesText) {
    live.serial.openPort(1, 9600, 8, 'k', 1, 'H');
    ASSERT_TRUE(live.serial.portOpen());
    Peer node = listener.accept(live);
    ASSERT_GE(node.fd, 0);

    std::string seen;
    node.send(std::string{IAC, WILL, '\x01', IAC, WILL, '\x03', IAC, DO, '\x18', IAC, DO, '\x1F'});
    node.send(std::string("Welcome ") + IAC + IAC + " byte\r\n");
    node.send(std::string{IAC, SB, '\x18'});
    seen += collect(node, std::string{IAC, DO, '\x03'});
    node.send(std::string{'\x01', IAC, SE});  // TTYPE SEND, split across two writes
    node.send("Please enter your call: ");
    seen += collect(node, "N0CALL\r\n");
    node.send("Password: ");
    seen += collect(node, password() + "\r\n");
    // A careless node echoes the password back.
    node.send(password() + "\r\nHello N0CALL\r\nN0CALL de TEST 22-Dec-2026 0339Z dxspider >\r\n");
    seen += collect(node, "set/beep\r\n");
    using namespace std::string_literals;
    node.send("Beeps are now on\r\nline one\r\0two\r\n"s);  // CR NUL: a CR alone
    node.send("DX de K1ABC:     14025.0  DL1XYZ       cw up                          1234Z\a\a\r\n");
    seen += live.receive(1, 0.2);
    live.pollUntil([&] {
        seen += live.readAll();
        return seen.find("1234Z\a\a\r\n") != std::string::npos;
    });

    EXPECT_EQ(seen, std::string("Welcome \xFF byte\r\nPlease enter your call: Password: ") +
                        std::string(password().size(), '*') +
                        "\r\nHello N0CALL\r\nN0CALL de TEST 22-Dec-2026 0339Z dxspider >\r\n"
                        "Beeps are now on\r\nline one\rtwo\r\n"
                        "DX de K1ABC:     14025.0  DL1XYZ       cw up                          1234Z\a\a\r\n");
    const std::string& answers = node.received;
    EXPECT_NE(answers.find(std::string{IAC, DONT, '\x01'}), std::string::npos);  // no remote echo
    EXPECT_NE(answers.find(std::string{IAC, DO, '\x03'}), std::string::npos);
    EXPECT_NE(answers.find(std::string{IAC, WILL, '\x18'}), std::string::npos);
    EXPECT_NE(answers.find(std::string{IAC, WONT, '\x1F'}), std::string::npos);
    EXPECT_NE(answers.find(std::string{IAC, SB, '\x18', '\x00'} + "DUMB" + std::string{IAC, SE}), std::string::npos);
    EXPECT_TRUE(live.platform.printedLines().empty());

    // What the operator types reaches the node; a CR goes as CR LF.
    for (char c : std::string("sh/dx\r")) live.serial.sendByte(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(node.waitFor("sh/dx\r\n"));
    close(node.fd);
}

TEST_F(TelnetNode, ReconnectsAndLogsInAgain) {
    live.serial.openPort(1, 9600, 8, 'k', 1, 'K');
    Peer first = listener.accept(live);
    ASSERT_GE(first.fd, 0);
    first.send("login: ");
    collect(first, "N0CALL\r\n");
    close(first.fd);  // the node drops the session
    Peer second = listener.accept(live, 5.0);
    ASSERT_GE(second.fd, 0);
    second.send("login: ");
    collect(second, "N0CALL\r\n");
    EXPECT_NE(second.received.find("N0CALL\r\n"), std::string::npos);
    ASSERT_NE(telnet, nullptr);
    EXPECT_EQ(telnet->connectionsMade(), 2);
    close(second.fd);
}

TEST_F(TelnetNode, NodeThatResetsLeavesThePortQuietAndIsReachedAgain) {
    live.serial.openPort(1, 9600, 8, 'k', 1, 'K');
    Peer first = listener.accept(live);
    ASSERT_GE(first.fd, 0);
    first.send("login: ");
    collect(first, "N0CALL\r\n");
    live.readAll();
    linger reset{1, 0};  // closing now sends RST, not FIN
    setsockopt(first.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(first.fd);
    live.pollUntil([&] { return !telnet->connected(); }, 2.0);
    EXPECT_FALSE(telnet->connected());
    auto start = std::chrono::steady_clock::now();
    live.serial.sendByte('x');  // nobody there: dropped at once
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(live.serial.bytesAvailable(), 0);
    Peer second = listener.accept(live, 5.0);
    ASSERT_GE(second.fd, 0);
    second.send("login: ");
    collect(second, "N0CALL\r\n");
    EXPECT_NE(second.received.find("N0CALL\r\n"), std::string::npos);
    close(second.fd);
}

TEST_F(TelnetNode, RtsOffHoldsTheNodeBackAndNothingIsLost) {
    live.serial.openPort(1, 9600, 8, 'k', 1, 'H');
    Peer node = listener.accept(live);
    ASSERT_GE(node.fd, 0);
    std::string burst;
    for (int i = 0; i < 30000; ++i) burst.push_back(static_cast<char>('a' + i % 26));
    std::thread writer([&] {
        std::size_t at = 0;
        while (at < burst.size()) {
            ssize_t put =
                ::send(node.fd, burst.data() + at, std::min<std::size_t>(4096, burst.size() - at), MSG_NOSIGNAL);
            if (put <= 0) break;
            at += static_cast<std::size_t>(put);
        }
    });
    std::string got;
    while (got.size() < burst.size()) {
        if (!live.pollUntil([&] { return !live.serial.receiveRunning(); }, 5.0)) break;
        live.pollUntil([] { return false; }, 0.03);
        EXPECT_LE(live.serial.bytesAvailable(), 3840 + 16);
        got += live.readAll();
        if (burst.size() - got.size() < 3840) {
            got += live.receive(burst.size() - got.size());
            break;
        }
    }
    writer.join();
    EXPECT_EQ(got.size(), burst.size());
    EXPECT_TRUE(got == burst);
    close(node.fd);
}

// In mode S the driver's XOFF and XON hold and resume the reading of the
// socket, as a terminal server does; they never reach the node (a 2 MB
// burst made 1.6 million of them, read by the node as invalid input).
TEST_F(TelnetNode, XoffAndXonHoldTheReadingAndNeverReachTheNode) {
    live.serial.openPort(1, 9600, 8, 'k', 1, 'S');
    Peer node = listener.accept(live);
    ASSERT_GE(node.fd, 0);
    std::string burst;
    for (int i = 0; i < 12000; ++i) burst.push_back(static_cast<char>('a' + i % 26));
    std::thread writer([&] { ::send(node.fd, burst.data(), burst.size(), MSG_NOSIGNAL); });
    std::string got;
    int stops = 0;
    while (got.size() < burst.size()) {
        // A modal screen holds the loop: nothing is read until the driver sends XOFF.
        if (!live.pollUntil([&] { return !live.serial.receiveRunning(); }, 5.0)) break;
        ++stops;
        live.pollUntil([] { return false; }, 0.05);  // held meanwhile
        EXPECT_LE(live.serial.bytesAvailable(), 3840 + 16);
        got += live.readAll();  // the ring read empty: XON
        if (burst.size() - got.size() < 3840) {
            got += live.receive(burst.size() - got.size());
            break;
        }
    }
    writer.join();
    EXPECT_GE(stops, 2);
    EXPECT_TRUE(got == burst) << got.size() << " of " << burst.size() << " bytes";
    node.waitFor("never sent", 200);
    EXPECT_EQ(node.received.find_first_of("\x11\x13"), std::string::npos);
    close(node.fd);
}

// Each option is answered once per change of its state (RFC 1143), however
// often the node repeats itself.
TEST_F(TelnetNode, RepeatedNegotiationIsAnsweredOncePerChange) {
    live.serial.openPort(1, 9600, 8, 'k', 1, 'K');
    Peer node = listener.accept(live);
    ASSERT_GE(node.fd, 0);
    std::string repeated;
    for (int i = 0; i < 3; ++i) repeated += std::string{IAC, DO, '\x18', IAC, WILL, '\x03'};
    node.send(repeated + "ready\r\n");
    EXPECT_EQ(live.receive(7), "ready\r\n");
    node.waitFor("nothing more", 200);
    EXPECT_EQ(occurrences(node.received, std::string{IAC, WILL, '\x18'}), 1u);
    EXPECT_EQ(occurrences(node.received, std::string{IAC, DO, '\x03'}), 1u);
    // Switched off and on again: answered again, once each time.
    node.send(std::string{IAC, DONT, '\x18', IAC, DONT, '\x18', IAC, DO, '\x18'} + "again\r\n");
    EXPECT_EQ(live.receive(7), "again\r\n");
    node.waitFor("nothing more", 200);
    EXPECT_EQ(occurrences(node.received, std::string{IAC, WONT, '\x18'}), 1u);
    EXPECT_EQ(occurrences(node.received, std::string{IAC, WILL, '\x18'}), 2u);
    close(node.fd);
}

// A node repeating DO TTYPE, DONT TTYPE without end and never reading grew
// the program to 1.9 GB in 20 s, and Alt-X no longer ended it. The link
// reads a block per delivery point, answers within a bound, cuts the node
// off when it is reached and connects again after the pause.
TEST_F(TelnetNode, NegotiationWithoutEndIsCutOffAndTheLinkIsMadeAgain) {
    live.serial.openPort(1, 9600, 8, 'k', 1, 'K');
    Peer node = listener.accept(live);
    ASSERT_GE(node.fd, 0);
    ASSERT_TRUE(live.pollUntil([&] { return telnet->connected(); }));
    statesIn(live.platform.machine());
    std::atomic<bool> stop{false};
    std::thread storm([&] {
        std::string flips;
        for (int i = 0; i < 1000; ++i) flips += std::string{IAC, DO, '\x18', IAC, DONT, '\x18'};
        while (!stop && ::send(node.fd, flips.data(), flips.size(), MSG_NOSIGNAL) > 0) {
        }
    });
    const long before = residentKilobytes();
    auto slowest = std::chrono::steady_clock::duration::zero();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (telnet->connected() && std::chrono::steady_clock::now() < deadline) {
        const auto start = std::chrono::steady_clock::now();
        live.deliver();
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
    }
    EXPECT_FALSE(telnet->connected());
    EXPECT_LT(slowest, std::chrono::milliseconds(50));  // the program goes on: keys are read
    EXPECT_LT(residentKilobytes() - before, 4096);
    EXPECT_EQ(statesIn(live.platform.machine()), std::vector{platform::LinkEvent::State::flooded});
    stop = true;
    shutdown(node.fd, SHUT_RDWR);
    storm.join();
    close(node.fd);
    Peer second = listener.accept(live, 5.0);
    ASSERT_GE(second.fd, 0);
    EXPECT_TRUE(live.pollUntil([&] { return telnet->connected(); }));
    close(second.fd);
}

// A subnegotiation that never ends fills libtelnet's buffer to its bound:
// the node is cut off.
TEST_F(TelnetNode, SubnegotiationWithoutEndIsCutOff) {
    live.serial.openPort(1, 9600, 8, 'k', 1, 'K');
    Peer node = listener.accept(live);
    ASSERT_GE(node.fd, 0);
    ASSERT_TRUE(live.pollUntil([&] { return telnet->connected(); }));
    node.send(std::string{IAC, SB, '\x18'} + std::string(200000, 'x'));
    EXPECT_TRUE(live.pollUntil([&] { return !telnet->connected(); }, 5.0));
    close(node.fd);
}

// A node that reads nothing of what it is sent: the bytes to it stay
// bounded, the node is cut off, and sending never waits.
TEST(TelnetNodeNeverReading, SendingNeverWaitsAndTheNodeIsCutOff) {
    Listener listener(4096);
    platform::TelnetLink* telnet = nullptr;
    testing::LivePort live([&]() -> std::unique_ptr<platform::HostLink> {
        auto link =
            std::make_unique<platform::TelnetLink>(platform::TelnetLink::Options{"127.0.0.1", listener.port(), {}});
        telnet = link.get();
        return link;
    });
    live.serial.openPort(1, 9600, 8, 'k', 1, 'K');
    Peer node = listener.accept(live);
    ASSERT_GE(node.fd, 0);
    ASSERT_TRUE(live.pollUntil([&] { return telnet->connected(); }));
    // The program's end of the connection gets a small send buffer, so
    // that the node's silence shows after kilobytes, not megabytes.
    for (int fd = 3; fd < 1024; ++fd) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (fd == node.fd || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
        if (ntohs(peer.sin_port) != listener.port()) continue;
        int small = 4096;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    }
    auto slowest = std::chrono::steady_clock::duration::zero();
    for (int i = 0; i < 300000 && telnet->connected(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        live.serial.sendByte('a');
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
    }
    EXPECT_FALSE(telnet->connected());
    EXPECT_LT(slowest, std::chrono::milliseconds(50));
    live.deliver();
    EXPECT_EQ(statesIn(live.platform.machine()).back(), platform::LinkEvent::State::flooded);
    close(node.fd);
}

TEST_F(TelnetNode, QuietSessionIsKeptWithOneCr) {
    Listener quiet;
    testing::LivePort port([&]() -> std::unique_ptr<platform::HostLink> {
        platform::TelnetLink::Options options{"127.0.0.1", quiet.port(), {}};
        options.keepSessionAfter = std::chrono::milliseconds(300);
        return std::make_unique<platform::TelnetLink>(options);
    });
    port.serial.openPort(1, 9600, 8, 'k', 1, 'K');
    Peer node = quiet.accept(port);
    ASSERT_GE(node.fd, 0);
    port.pollUntil([] { return false; }, 0.2);
    node.waitFor("\r\n", 0);
    EXPECT_EQ(node.received.find("\r\n"), std::string::npos);  // not yet
    port.pollUntil([] { return false; }, 0.3);
    EXPECT_TRUE(node.waitFor("\r\n", 200));
    close(node.fd);
}

// The pause before the link connects again, on a clock the test moves:
// it doubles from a second up to a minute while connections drop quickly,
// and starts again from a second after one that stayed up a minute. The
// sockets still run in real time; only the link's view of time is moved.
TEST(TelnetReconnect, PauseDoublesAfterQuickDropsAndStartsAgainAfterAMinuteUp) {
    using namespace std::chrono_literals;
    using Time = std::chrono::steady_clock::time_point;
    struct Case {
        const char* what;
        std::vector<std::chrono::seconds> upFor;   // each connection, until the node drops it
        std::vector<std::chrono::seconds> pauses;  // after each drop, until the next connection
    };
    const Case cases[] = {
        {"quick drops up to a minute, then a long session",
         {0s, 0s, 0s, 0s, 0s, 0s, 0s, 0s, 300s, 0s},
         {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 1s, 2s}},
        {"exactly a minute up", {0s, 0s, 60s, 0s}, {1s, 2s, 1s, 2s}},
        {"59 seconds up is a quick drop", {0s, 0s, 59s}, {1s, 2s, 4s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listener listener;
        auto now = std::make_shared<Time>(std::chrono::steady_clock::now());
        platform::TelnetLink* telnet = nullptr;
        testing::LivePort live([&]() -> std::unique_ptr<platform::HostLink> {
            platform::TelnetLink::Options options{"127.0.0.1", listener.port(), {}};
            options.clock = [now] { return *now; };
            auto link = std::make_unique<platform::TelnetLink>(options);
            telnet = link.get();
            return link;
        });
        live.serial.openPort(1, 9600, 8, 'k', 1, 'K');
        Peer node = listener.accept(live);
        ASSERT_GE(node.fd, 0);
        for (std::size_t i = 0; i < c.upFor.size(); ++i) {
            SCOPED_TRACE("connection " + std::to_string(i + 1));
            ASSERT_TRUE(live.pollUntil([&] { return telnet->connected(); }));
            *now += c.upFor[i];
            close(node.fd);
            ASSERT_TRUE(live.pollUntil([&] { return !telnet->connected(); }));
            const Time droppedAt = *now;
            *now = droppedAt + c.pauses[i] - 1ms;
            node = listener.accept(live, 0.1);
            EXPECT_LT(node.fd, 0) << "connected again before the pause was over";
            if (node.fd >= 0) continue;
            *now = droppedAt + c.pauses[i];
            node = listener.accept(live);
            ASSERT_GE(node.fd, 0) << "not connected again when the pause was over";
        }
        ASSERT_TRUE(live.pollUntil([&] { return telnet->connected(); }));
        EXPECT_EQ(telnet->connectionsMade(), static_cast<int>(c.upFor.size()) + 1);
        close(node.fd);
    }
}

// What the operator is told of the link: the refused first try and the
// pause, the connection, its loss and the next pause.
TEST(TelnetLinkStates, EachChangeIsTold) {
    std::uint16_t port = 0;
    {
        Listener free;
        port = free.port();
    }
    testing::LivePort live([&]() -> std::unique_ptr<platform::HostLink> {
        return std::make_unique<platform::TelnetLink>(platform::TelnetLink::Options{"127.0.0.1", port, {}});
    });
    live.serial.openPort(1, 9600, 8, 'k', 1, 'K');
    std::vector<platform::LinkEvent> events;
    auto told = [&](std::size_t count) {
        return live.pollUntil(
            [&] {
                live.readAll();
                while (auto event = live.platform.takeLinkEvent()) events.push_back(*event);
                return events.size() >= count;
            },
            5.0);
    };
    ASSERT_TRUE(told(1));
    const std::string name = "127.0.0.1:" + std::to_string(port);
    using State = platform::LinkEvent::State;
    EXPECT_EQ(events[0], (platform::LinkEvent{1, State::refused, 1, name, {}}));
    Listener node(0, port);
    Peer peer = node.accept(live);
    ASSERT_GE(peer.fd, 0);
    ASSERT_TRUE(told(2));
    EXPECT_EQ(events[1], (platform::LinkEvent{1, State::up, 0, name, {}}));
    peer.send("DX de K1AAA:      7010.1  K1AAA        test 1");
    close(peer.fd);
    ASSERT_TRUE(told(3));
    EXPECT_EQ(events[2], (platform::LinkEvent{1, State::lost, 2, name, {}}));
    EXPECT_EQ(live.carrierLosses, 1);
}

// A partner node cut the link every 15 minutes: its pings went
// unanswered. On a partner link the node's ping is answered, the reply's
// CR going out as CR LF, and the ping still reaches the program; on a
// user link nothing is answered.
TEST(TelnetPartnerLink, PingIsAnsweredAndPassedOn) {
    for (bool partner : {true, false}) {
        SCOPED_TRACE(partner ? "partner link" : "user link");
        Listener listener;
        testing::LivePort live([&]() -> std::unique_ptr<platform::HostLink> {
            platform::LoginOptions login{"GB7MOL", "", {partner ? "PC20^" : "sh/dx 5"}};
            return std::make_unique<platform::TelnetLink>(
                platform::TelnetLink::Options{"127.0.0.1", listener.port(), std::move(login)});
        });
        live.serial.openPort(1, 9600, 8, 'k', 1, 'K');
        Peer node = listener.accept(live);
        ASSERT_GE(node.fd, 0);
        node.send("login: ");
        live.pollUntil([&] { return node.waitFor("GB7MOL\r\n", 10); });
        const std::string ping = "PC51^GB7MOL^GB7TST^1^\r\n";
        node.send(ping);
        std::string seen;
        live.pollUntil([&] {
            seen += live.readAll();
            return seen.find(ping) != std::string::npos && (!partner || node.waitFor("^0^\r\n", 10));
        });
        EXPECT_EQ(seen, "login: " + ping);
        if (partner) {
            EXPECT_EQ(node.received.substr(node.received.find("GB7MOL\r\n")), "GB7MOL\r\nPC51^GB7TST^GB7MOL^0^\r\n");
        } else {
            live.pollUntil([] { return false; }, 0.2);
            node.waitFor("nothing more", 0);
            EXPECT_EQ(node.received.find("PC51"), std::string::npos);
        }
        close(node.fd);
    }
}

// The node's last words before it closed ("Reconnected as ...", a PC39
// frame's reason) were lost: the link said only "lost". The loss now
// carries them when the node gave them just before closing. The link's
// clock is moved by the test; the sockets run in real time.
TEST(TelnetLinkStates, LossCarriesTheNodesReason) {
    using namespace std::chrono_literals;
    using Time = std::chrono::steady_clock::time_point;
    const struct {
        const char* what;
        std::string sent;
        std::chrono::seconds before;  // from the last line to the close
        std::string reason;
    } cases[] = {
        {"taken over by a new login", "Hello N0CALL\r\nReconnected as N0CALL\r\n", 0s, "Reconnected as N0CALL"},
        {"a disconnect frame", "PC39^GB7TST^Disconnected by System Op^H30^\r\n", 0s, "Disconnected by System Op"},
        {"a disconnect frame ended by a tilde", "PC39^GB7TST^Disconnected by System Op^H30^~", 0s,
         "Disconnected by System Op"},
        {"a disconnect frame long before the close", "PC39^GB7TST^Shut down^H30^\r\n", 60s, "Shut down"},
        {"a spot after the reason", "Reconnected as N0CALL\r\nDX de K1ABC: 14025.0 DL1XYZ cw 1234Z\a\a\r\n", 0s,
         "Reconnected as N0CALL"},
        {"a line without its end", "Bye N0CALL, 73", 0s, "Bye N0CALL, 73"},
        {"control bytes dropped", "\x1b[1mGoodbye\x1b[0m\a\r\n", 0s, "[1mGoodbye[0m"},
        {"a line close to the close", "Reconnected as N0CALL\r\n", 5s, "Reconnected as N0CALL"},
        {"a line long before the close", "Reconnected as N0CALL\r\n", 6s, ""},
        {"only a prompt", "N0CALL de GB7TST 22-Dec-2026 0339Z dxspider >\r\n", 0s, ""},
        {"only records", "DX de K1ABC: 14025.0 DL1XYZ cw 1234Z\a\a\r\nWWV de W1AW <18>: SFI=70\r\n", 0s, ""},
        {"other node frames", "PC51^N0CALL^GB7TST^1^\r\nPC92^GB7TST^1^A^\r\n", 0s, ""},
        {"nothing said", "", 0s, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Listener listener;
        auto now = std::make_shared<Time>(std::chrono::steady_clock::now());
        testing::LivePort live([&]() -> std::unique_ptr<platform::HostLink> {
            platform::TelnetLink::Options options{"127.0.0.1", listener.port(), {}};
            options.clock = [now] { return *now; };
            return std::make_unique<platform::TelnetLink>(options);
        });
        live.serial.openPort(1, 9600, 8, 'k', 1, 'K');
        Peer node = listener.accept(live);
        ASSERT_GE(node.fd, 0);
        if (!c.sent.empty()) node.send(c.sent);
        std::string seen = live.receive(c.sent.size());
        ASSERT_EQ(seen, c.sent);
        *now += c.before;
        close(node.fd);
        std::optional<platform::LinkEvent> lost;
        ASSERT_TRUE(live.pollUntil([&] {
            live.readAll();
            while (auto event = live.platform.takeLinkEvent()) {
                if (event->state == platform::LinkEvent::State::lost) lost = event;
            }
            return lost.has_value();
        }));
        EXPECT_EQ(lost->reason, c.reason);
        EXPECT_EQ(lost->retrySeconds, 1);
    }
}

// A node down for an hour: each refused try was a new line in the spot
// window ("refused, next try in 1 s", "... 2 s", ...), pushing the spots
// out of the scroll-back. Now one line per change of state, the newest
// updated in place while the state repeats; the program's own clock is
// real, the link's is moved by the test.
TEST(TelnetLinkStates, OutageIsOneSpotListLineUpdatedInPlace) {
    using namespace std::chrono_literals;
    using Time = std::chrono::steady_clock::time_point;
    std::uint16_t port = 0;
    {
        Listener free;
        port = free.port();
    }
    auto now = std::make_shared<Time>(std::chrono::steady_clock::now());
    testing::LiveProgram live(
        [&]() -> std::unique_ptr<platform::HostLink> {
            platform::TelnetLink::Options options{"127.0.0.1", port, {}};
            options.clock = [now] { return *now; };
            return std::make_unique<platform::TelnetLink>(options);
        },
        'K');
    ASSERT_TRUE(live.start());
    const ui::SpotList& list = live.program->spotList();
    auto text = [&](int i) {
        std::string line;
        for (std::size_t k = 0; k < 160; k += 2) line.push_back(static_cast<char>(list.line(i)[k]));
        return line.substr(0, line.find_last_not_of(' ') + 1);
    };
    auto shows = [&](int count, const std::string& newest) {
        return live.runUntil([&] { return list.spotLineCount() == count && text(count) == newest; }, 5.0);
    };
    const std::string link = "*** Link COM1 127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(shows(1, link + " refused, next try in 1 s"));
    for (int pause : {1, 2, 4, 8}) {
        *now += std::chrono::seconds(pause);
        ASSERT_TRUE(shows(1, link + " refused, next try in " + std::to_string(pause * 2) + " s"));
    }
    {
        Listener node(0, port);
        *now += 16s;
        Peer peer;
        ASSERT_TRUE(live.runUntil([&] { return (peer = node.tryAccept()).fd >= 0; }, 5.0));
        ASSERT_TRUE(shows(2, link + " up"));
        EXPECT_EQ(text(1), link + " refused, next try in 16 s");
        *now += 60s;  // a session that lasted: the pauses start again from a second
        peer.send("Reconnected as N0CALL\r\n");
        close(peer.fd);
        ASSERT_TRUE(shows(3, link + " lost (Reconnected as N0CALL), next try in 1 s"));
    }
    *now += 1s;
    ASSERT_TRUE(shows(4, link + " refused, next try in 2 s"));
    *now += 2s;
    ASSERT_TRUE(shows(4, link + " refused, next try in 4 s"));
    EXPECT_EQ(text(2), link + " up");
}

TEST(TelnetNodeAbsent, ProgramGoesOnWhileNoNodeAnswers) {
    // A port with no listener: connecting fails, the UART still answers,
    // bytes sent are dropped at once.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    std::uint16_t port = ntohs(address.sin_port);
    close(probe);

    platform::TelnetLink* link = nullptr;
    testing::LivePort live([&]() -> std::unique_ptr<platform::HostLink> {
        auto made = std::make_unique<platform::TelnetLink>(platform::TelnetLink::Options{"127.0.0.1", port, {}});
        link = made.get();
        return made;
    });
    auto start = std::chrono::steady_clock::now();
    live.settings.port = 1;
    live.settings.speed = 9600;
    live.settings.dataBits = 8;
    EXPECT_EQ(live.serial.openConfiguredPort(), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    ASSERT_NE(link, nullptr);
    live.pollUntil([&] { return link->currentPause() > std::chrono::milliseconds(1000); }, 3.0);
    EXPECT_FALSE(link->connected());
    EXPECT_GT(link->currentPause(), std::chrono::milliseconds(1000));  // the pause grows
}

}  // namespace
}  // namespace molven::serial
