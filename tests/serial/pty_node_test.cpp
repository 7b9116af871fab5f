// A real pty plays the cluster node on the other side of COM1.
#include "platform/linux/serial_device_link.h"
#include "support/live_port.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace molven::serial {
namespace {

class PtyNode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        path = ttyname(slave);
        port = std::make_unique<testing::LivePort>(
            [p = path]() -> std::unique_ptr<platform::HostLink> { return platform::SerialDeviceLink::open(p); });
    }
    void TearDown() override {
        port.reset();
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    void writeNode(const std::string& text) const {
        ASSERT_EQ(write(master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    std::string readNode(std::size_t wanted) const {
        std::string text;
        for (int i = 0; i < 200 && text.size() < wanted; ++i) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                char buffer[256];
                ssize_t got = read(master, buffer, sizeof buffer);
                if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
            }
        }
        return text;
    }

    int master = -1;
    int slave = -1;
    std::string path;
    std::unique_ptr<testing::LivePort> port;
};

TEST_F(PtyNode, LineSettingsReachTermios) {
    port->serial.openPort(1, 2400, 7, 'u', 2, 'K');
    ASSERT_TRUE(port->serial.portOpen());
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B2400));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & PARODD);  // the pty keeps this, though not CS7 or PARENB
    EXPECT_FALSE(t.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);
}

TEST_F(PtyNode, BytesFlowBothWays) {
    port->settings = {};
    port->settings.port = 1;
    port->settings.speed = 9600;
    port->settings.dataBits = 8;
    port->settings.stopBits = 1;
    port->settings.handshake = 'H';
    ASSERT_EQ(port->serial.openConfiguredPort(), std::nullopt);
    EXPECT_EQ(readNode(2), "\x03\r");
    writeNode("login: ");
    EXPECT_EQ(port->receive(7), "login: ");
    for (char c : std::string("N0CALL\r")) port->serial.sendByte(static_cast<std::uint8_t>(c));
    EXPECT_EQ(readNode(7), "N0CALL\r");
    // Every byte value passes unchanged in both directions.
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    writeNode(all);
    EXPECT_EQ(port->receive(256), all);
}

TEST_F(PtyNode, BurstLargerThanTheRingBufferArrivesWholeWithRtsCts) {
    port->serial.openPort(1, 38400, 8, 'k', 1, 'H');
    ASSERT_TRUE(port->serial.portOpen());
    std::string burst;
    for (int i = 0; i < 20000; ++i) burst.push_back(static_cast<char>('A' + i % 26));
    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags & ~O_NONBLOCK);
        std::size_t at = 0;
        while (at < burst.size()) {
            ssize_t put = write(master, burst.data() + at, burst.size() - at);
            if (put <= 0) break;
            at += static_cast<std::size_t>(put);
        }
        writerDone = true;
    });
    std::string got;
    int stops = 0;
    while (got.size() < burst.size()) {
        // A busy main loop: nothing is read until the driver has stopped the node.
        bool stopped = port->pollUntil([&] { return !port->serial.receiveRunning(); }, 5.0);
        if (!stopped) break;
        ++stops;
        port->pollUntil([] { return false; }, 0.05);  // the node is held back meanwhile
        EXPECT_LE(port->serial.bytesAvailable(), 3840 + 16);
        got += port->readAll();
        if (burst.size() - got.size() < 3840) {
            got += port->receive(burst.size() - got.size());
            break;
        }
    }
    writer.join();
    EXPECT_TRUE(writerDone);
    EXPECT_GE(stops, 4);
    EXPECT_EQ(got.size(), burst.size());
    EXPECT_TRUE(got == burst);
}

// On a serial line XOFF and XON are the wire's: in mode S they reach the
// node as bytes, XOFF when the ring reaches its high-water mark and XON
// once it is read empty.
TEST_F(PtyNode, XoffAndXonGoOutOnTheLine) {
    port->serial.openPort(1, 38400, 8, 'k', 1, 'S');
    EXPECT_EQ(readNode(1), "\x11");
    std::string burst(5000, 'a');
    std::thread writer([&] {
        int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags & ~O_NONBLOCK);
        for (std::size_t at = 0; at < burst.size();) {
            ssize_t put = write(master, burst.data() + at, burst.size() - at);
            if (put <= 0) break;
            at += static_cast<std::size_t>(put);
        }
    });
    ASSERT_TRUE(port->pollUntil([&] { return !port->serial.receiveRunning(); }));
    EXPECT_EQ(readNode(1), "\x13");
    std::string got = port->readAll();
    EXPECT_EQ(readNode(1), "\x11");
    got += port->receive(burst.size() - got.size());
    writer.join();
    EXPECT_EQ(got, burst);
}

// The pty's other side closes in the middle of a spot: the carrier is
// lost (the main loop throws the cut record away), the operator is told,
// and a pty is not tried again.
TEST_F(PtyNode, ClosedPtyIsACarrierLossAndIsTold) {
    port->serial.openPort(1, 9600, 8, 'k', 1, 'K');
    const std::string half = "DX de K1AAA:      7010.1  K1AAA        test 1";
    writeNode(half);
    EXPECT_EQ(port->receive(half.size()), half);
    EXPECT_EQ(port->carrierLosses, 0);
    close(master);
    master = -1;
    close(slave);
    slave = -1;
    EXPECT_TRUE(port->pollUntil([&] {
        port->readAll();
        return port->carrierLosses == 1;
    }));
    EXPECT_EQ(port->platform.inByte(0x3FE) & 0x80, 0);  // DCD off
    auto event = port->platform.takeLinkEvent();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->port, 1);
    EXPECT_EQ(event->state, platform::LinkEvent::State::lost);
    EXPECT_EQ(event->retrySeconds, 0);
    EXPECT_EQ(event->name, path);
    port->pollUntil([] { return false; }, 0.1);
    EXPECT_FALSE(port->platform.takeLinkEvent().has_value());
}

TEST_F(PtyNode, NodeThatGoesAwayLeavesThePortQuiet) {
    port->serial.openPort(1, 9600, 8, 'k', 1, 'K');
    writeNode("bye\r\n");
    EXPECT_EQ(port->receive(5), "bye\r\n");
    close(master);
    master = -1;
    close(slave);
    slave = -1;
    port->pollUntil([] { return false; }, 0.05);
    auto start = std::chrono::steady_clock::now();
    port->serial.sendByte('x');  // dropped, at once
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(port->serial.bytesAvailable(), 0);
}

// What the master side of a raw pty receives within `ms`.
std::string readMaster(int master, int ms) {
    std::string text;
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, ms) > 0) {
        char buffer[256];
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

TEST(PtyNodeGone, PtyIsNeverOpenedAgain) {
    // The port is bound through a link to the pty, as a tool that makes
    // ptys for serial programs leaves one; afterwards the same path leads
    // to another pty, as it does when the pty's number goes to the next
    // pty made: another program's terminal.
    testing::TempFolder folder;
    const std::string link = folder.file("node");
    termios raw{};
    cfmakeraw(&raw);  // no echo: the master reads back only what the port sent
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
    ASSERT_EQ(symlink(ttyname(slave), link.c_str()), 0);
    testing::LivePort port(
        [link]() -> std::unique_ptr<platform::HostLink> { return platform::SerialDeviceLink::open(link); });
    port.serial.openPort(1, 9600, 8, 'k', 1, 'K');
    ASSERT_TRUE(port.serial.portOpen());
    close(master);
    close(slave);
    port.pollUntil([] { return false; }, 0.05);  // the link sees the pty go

    int other = -1, otherSlave = -1;
    ASSERT_EQ(openpty(&other, &otherSlave, nullptr, &raw, nullptr), 0);
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink(ttyname(otherSlave), link.c_str()), 0);
    port.pollUntil([] { return false; }, 2.5);  // past the pause before a device is opened again
    const std::string typed = "typed by someone else\r\n";
    ASSERT_EQ(write(other, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    EXPECT_EQ(port.receive(1, 0.2), "");
    port.serial.sendByte('x');
    EXPECT_EQ(readMaster(other, 100), "");
    close(other);
    close(otherSlave);
}

TEST(PtyNodeOpen, PathThatIsNoTerminalIsNoUart) {
    testing::LivePort port(
        []() -> std::unique_ptr<platform::HostLink> { return platform::SerialDeviceLink::open("/dev/null"); });
    EXPECT_FALSE(port.serial.probePort(1));
    testing::LivePort missing(
        []() -> std::unique_ptr<platform::HostLink> { return platform::SerialDeviceLink::open("/nonexistent/tty"); });
    EXPECT_EQ(missing.platform.inByte(0x3FD), 0xFF);
}

}  // namespace
}  // namespace molven::serial
