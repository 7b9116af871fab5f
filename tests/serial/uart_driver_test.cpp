#include "serial/uart_driver.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>

namespace molven::serial {
namespace {

using testing::UartRig;

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// The writes of a port trace, in order.
std::vector<std::string> writesIn(const std::vector<std::string>& log) {
    std::vector<std::string> writes;
    std::copy_if(log.begin(), log.end(), std::back_inserter(writes),
                 [](const std::string& io) { return io.starts_with("out "); });
    return writes;
}

// `wanted` appears in `trace` in this order, other entries between allowed.
bool inOrder(const std::vector<std::string>& trace, const std::vector<std::string>& wanted) {
    auto at = trace.begin();
    for (const std::string& entry : wanted) {
        at = std::find(at, trace.end(), entry);
        if (at == trace.end()) return false;
        ++at;
    }
    return true;
}

// `run` appears in `trace` with nothing between its entries.
bool hasRun(const std::vector<std::string>& trace, const std::vector<std::string>& run) {
    return std::search(trace.begin(), trace.end(), run.begin(), run.end()) != trace.end();
}

class SerialPortTest : public ::testing::Test {
protected:
    SerialPortTest() { messages.entries[16] = "does not answer"; }

    void open(char handshake, std::uint8_t port = 1) {
        serial.openPort(port, 9600, 8, 'k', 1, handshake);
        ASSERT_TRUE(serial.portOpen());
    }
    // Lets the node's bytes in, as the main loop's polls do.
    void deliverAll() {
        for (int i = 0; i < 20000 && !link().incoming.empty(); ++i) rig.deliver();
    }
    std::string readAll() {
        std::string bytes;
        while (serial.bytesAvailable() > 0) bytes.push_back(static_cast<char>(serial.readByte()));
        return bytes;
    }
    testing::LinkState& link(int port = 1) { return *rig.links[port]; }
    int count(std::uint8_t value) const {
        const auto& sent = rig.links[1]->sent;
        return static_cast<int>(std::count(sent.begin(), sent.end(), value));
    }

    UartRig rig{{1, 2}};
    config::Settings settings;
    config::MessageTable messages;
    SerialPort serial{rig.platform, settings, messages};
};

TEST_F(SerialPortTest, ProbeSequenceAndOutcome) {
    struct Case {
        int port;
        bool answers;
        std::vector<std::string> io;
    };
    const Case cases[] = {
        {1, true, {"in 3FD=60", "out 3FA=00", "in 3FA=01", "out 3FA=81"}},
        {2, true, {"in 2FD=60", "out 2FA=00", "in 2FA=01", "out 2FA=81"}},
        {3, false, {}},  // nothing on the bus: FFh, not seen by the recorder
        {0, false, {}},
        {5, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("COM" + std::to_string(c.port));
        rig.recorder->log.clear();
        EXPECT_EQ(serial.probePort(static_cast<std::uint8_t>(c.port)), c.answers);
        EXPECT_EQ(joined(rig.recorder->log), joined(c.io));
    }
}

TEST_F(SerialPortTest, OpenConfiguredPortWritesTheRegistersInOrderAndGreetsTheNode) {
    settings.port = 1;
    settings.speed = 1200;
    settings.dataBits = 7;
    settings.parity = 'g';
    settings.stopBits = 1;
    settings.handshake = 'K';
    EXPECT_EQ(serial.openConfiguredPort(), std::nullopt);
    const std::vector<std::string> writes = writesIn(rig.recorder->log);
    // The divisor behind the divisor latch, nothing written between, and
    // the line format (7 data bits, even parity) turning the latch off.
    EXPECT_TRUE(hasRun(writes, {"out 3FB=80", "out 3F8=60", "out 3F9=00", "out 3FB=1A"})) << joined(writes);
    // The controller first (IRQ 4 unmasked, the other bits kept; IRQ 1
    // lowest), then the line, FIFO, receive interrupt, DTR/RTS/OUT2, and
    // only then Ctrl-C and CR to the node.
    EXPECT_TRUE(inOrder(writes, {"out 21=A8", "out 20=C1", "out 3FB=80", "out 3F8=60", "out 3F9=00", "out 3FB=1A",
                                 "out 3FA=81", "out 3F9=01", "out 3FC=0B", "out 3F8=03", "out 3F8=0D"}))
        << joined(writes);

    // What the UART and the controllers hold afterwards.
    rig.recorder->recording = false;
    auto& m = rig.platform.machine();
    EXPECT_EQ(m.inByte(0x3FB), 0x1A);
    EXPECT_EQ(m.inByte(0x3F9), 0x01);
    EXPECT_EQ(m.inByte(0x3FC), 0x0B);
    EXPECT_EQ(m.inByte(0x3FA) & 0xC0, 0xC0);  // FIFOs on
    EXPECT_EQ(link().divisor, 0x60);
    EXPECT_EQ(link().lineControl, 0x1A);
    EXPECT_EQ(rig.pic->mask(0), 0xA8);
    EXPECT_EQ(rig.pic->lowestPriority(0), 1);
    EXPECT_TRUE(m.interruptVector(0x0C));
    EXPECT_EQ(link().sent, (std::vector<std::uint8_t>{3, 13}));
    EXPECT_TRUE(link().dtr);
    EXPECT_TRUE(link().rts);
}

TEST_F(SerialPortTest, PortThatDoesNotAnswerGivesTheFatalLine) {
    for (int port : {0, 3}) {
        SCOPED_TRACE(port);
        settings.port = static_cast<std::uint8_t>(port);
        auto fatal = serial.openConfiguredPort();
        ASSERT_TRUE(fatal.has_value());
        EXPECT_EQ(fatal->text, "*** COM" + std::to_string(port) + " does not answer !");
        EXPECT_FALSE(serial.portOpen());
    }
}

TEST_F(SerialPortTest, DivisorsOfTheTenSpeeds) {
    const std::pair<int, int> cases[] = {{110, 1047}, {150, 768}, {300, 384}, {600, 192}, {1200, 96},
                                         {2400, 48},  {4800, 24}, {9600, 12}, {19200, 6}, {38400, 3}};
    for (auto [speed, divisor] : cases) {
        SCOPED_TRACE(speed);
        EXPECT_EQ(divisorFor(speed), divisor);
        UartRig one;
        SerialPort port(one.platform, settings, messages);
        port.openPort(1, speed, 8, 'k', 1, 'K');
        EXPECT_EQ(one.links[1]->divisor, divisor);
        char dll[16], dlm[16];
        std::snprintf(dll, sizeof dll, "out 3F8=%02X", divisor & 0xFF);
        std::snprintf(dlm, sizeof dlm, "out 3F9=%02X", divisor >> 8);
        auto& log = one.recorder->log;
        auto at = std::find(log.begin(), log.end(), "out 3FB=80");
        at = std::find(at + 1, log.end(), "out 3FB=80");  // the second DLAB on is the one that programs the divisor
        ASSERT_LE(at + 3, log.end());
        EXPECT_EQ(at[1], dll);
        EXPECT_EQ(at[2], dlm);
    }
    EXPECT_EQ(divisorFor(0), 0xFFFF);  // no SPEED line: no division by zero
}

TEST_F(SerialPortTest, LineFormats) {
    struct Case {
        int dataBits, stopBits;
        char parity;
        std::uint8_t lcr;
    };
    const Case cases[] = {
        {8, 1, 'k', 0x03}, {7, 1, 'k', 0x02}, {8, 2, 'K', 0x07}, {7, 1, 'u', 0x0A},
        {7, 1, 'U', 0x0A}, {8, 1, 'g', 0x1B}, {7, 2, 'G', 0x1E}, {8, 0, 'x', 0x03},
        {8, 1, 0, 0x03},   {0, 1, 'k', 0x03},  // no DATABITS line: the DLAB bit is never set by the format
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataBits) + "/" + std::to_string(c.stopBits) + "/" + c.parity);
        EXPECT_EQ(lineFormatFor(static_cast<std::uint8_t>(c.dataBits), static_cast<std::uint8_t>(c.stopBits), c.parity),
                  c.lcr);
        UartRig one;
        SerialPort port(one.platform, settings, messages);
        port.openPort(1, 2400, static_cast<std::uint8_t>(c.dataBits), c.parity, static_cast<std::uint8_t>(c.stopBits),
                      'K');
        EXPECT_EQ(one.links[1]->lineControl, c.lcr);
    }
}

TEST_F(SerialPortTest, HandshakeLetters) {
    const std::pair<char, char> cases[] = {{'K', 'K'}, {'h', 'H'}, {'s', 'S'}, {'x', 'K'}, {0, 'K'}};
    for (auto [given, used] : cases) {
        SCOPED_TRACE(std::string(1, given));
        UartRig one;
        SerialPort port(one.platform, settings, messages);
        port.openPort(1, 9600, 8, 'k', 1, given);
        EXPECT_EQ(port.handshakeLetter(), used);
        // Only mode S greets the node with XON.
        EXPECT_EQ(one.links[1]->sent, used == 'S' ? std::vector<std::uint8_t>{XON} : std::vector<std::uint8_t>{});
    }
}

TEST_F(SerialPortTest, OpenTwiceOrAfterAFailedProbeChangesNothing) {
    serial.openPort(3, 9600, 8, 'k', 1, 'K');
    EXPECT_FALSE(serial.portOpen());
    open('K');
    rig.recorder->log.clear();
    serial.openPort(2, 9600, 8, 'k', 1, 'K');
    EXPECT_TRUE(rig.recorder->log.empty());
}

TEST_F(SerialPortTest, ClosePutsEverythingBack) {
    // A UART left by someone else at 2400 bit/s, 8 data bits, two stop bits, DTR on.
    rig.recorder->recording = false;
    auto& m = rig.platform.machine();
    m.outByte(0x3FB, 0x80);
    m.outByte(0x3F8, 0x30);
    m.outByte(0x3F9, 0x00);
    m.outByte(0x3FB, 0x07);
    m.outByte(0x3FC, 0x01);
    int oldHandlerRuns = 0;
    m.setInterruptVector(0x0C, [&] { ++oldHandlerRuns; });
    open('H');
    rig.recorder->recording = true;
    rig.recorder->log.clear();

    serial.closePort();
    const std::vector<std::string> flush = {"in 3FD=60", "out 3FA=00", "in 3FA=01", "out 3FA=81", "in 3FD=60",
                                            "in 3F9=00", "out 3F9=00", "in 3FA=C1", "out 3F9=00"};
    std::vector<std::string> expected = {"out 3F9=00", "out 3FC=00"};
    expected.insert(expected.end(), flush.begin(), flush.end());
    const std::vector<std::string> restore = {"out 21=B8",  "out 20=C7",  "in 3FB=03",  "out 3FB=83",
                                              "out 3F8=30", "out 3F9=00", "out 3FB=07", "out 3F9=00"};
    expected.insert(expected.end(), restore.begin(), restore.end());
    expected.insert(expected.end(), flush.begin(), flush.end());
    expected.push_back("out 3FC=01");
    expected.push_back("out 3FA=00");
    EXPECT_EQ(joined(rig.recorder->log), joined(expected));
    EXPECT_FALSE(serial.portOpen());
    EXPECT_EQ(rig.pic->mask(0), 0xB8);
    EXPECT_EQ(link().divisor, 0x30);
    EXPECT_EQ(link().lineControl, 0x07);
    rig.platform.machine().interruptVector(0x0C)();
    EXPECT_EQ(oldHandlerRuns, 1);

    rig.recorder->log.clear();
    serial.closePort();  // closed: no effect
    EXPECT_TRUE(rig.recorder->log.empty());
}

TEST_F(SerialPortTest, RingBufferWrapsAndOverflowDropsTheOldest) {
    open('K');
    std::string first(3000, 'a');
    link().feed(first);
    deliverAll();
    EXPECT_EQ(readAll(), first);
    std::string second;
    for (int i = 0; i < 2000; ++i) second.push_back(static_cast<char>('0' + i % 10));
    link().feed(second);
    deliverAll();
    EXPECT_EQ(serial.bytesAvailable(), 2000);
    EXPECT_EQ(serial.headIndex(), 5000 - 4096 + 1);  // wrapped past slot 4096
    EXPECT_EQ(readAll(), second);

    std::string overflow;
    for (int i = 0; i < 4097; ++i) overflow.push_back(static_cast<char>(i % 251));
    link().feed(overflow);
    deliverAll();
    EXPECT_EQ(serial.bytesAvailable(), 4096);
    EXPECT_EQ(serial.readByte(), static_cast<std::uint8_t>(overflow[1]));
    EXPECT_EQ(readAll(), overflow.substr(2));
    EXPECT_EQ(serial.readByte(), 0);  // nothing waiting
}

TEST_F(SerialPortTest, SoftwareHandshake) {
    open('S');
    link().sent.clear();
    // XON and XOFF from the node are never stored and only switch sending.
    link().feed(
        "a\x13"
        "b");
    deliverAll();
    EXPECT_FALSE(serial.sendAllowed());
    serial.sendByte('x');
    EXPECT_TRUE(link().sent.empty());
    link().feed(
        "\x11"
        "c");
    deliverAll();
    EXPECT_TRUE(serial.sendAllowed());
    serial.sendByte('y');
    EXPECT_EQ(link().sent, std::vector<std::uint8_t>{'y'});
    EXPECT_EQ(readAll(), "abc");

    // XOFF at 3840 waiting bytes and again for every further byte kept.
    link().sent.clear();
    link().feed(3839, 'd');
    deliverAll();
    EXPECT_EQ(count(XOFF), 0);
    link().feed(1, 'e');
    deliverAll();
    EXPECT_EQ(count(XOFF), 1);
    EXPECT_FALSE(serial.receiveRunning());
    link().feed(5, 'f');
    deliverAll();
    EXPECT_EQ(count(XOFF), 6);
    // XON only when the very last byte is taken.
    for (int i = 0; i < 3844; ++i) serial.readByte();
    EXPECT_EQ(count(XON), 0);
    serial.readByte();
    EXPECT_EQ(count(XON), 1);
    EXPECT_TRUE(serial.receiveRunning());

    // After the node's own XOFF the driver's XOFFs are dropped as well.
    link().feed("\x13");
    link().feed(3841, 'g');
    link().sent.clear();
    deliverAll();
    EXPECT_TRUE(link().sent.empty());
}

TEST_F(SerialPortTest, HardwareHandshake) {
    open('H');
    link().sent.clear();
    int changes = link().modemLineChanges;
    // 17 and 19 are data in mode H.
    link().feed("\x11\x13");
    link().feed(3837, 'a');
    deliverAll();
    EXPECT_TRUE(link().rts);
    EXPECT_EQ(link().modemLineChanges, changes);
    link().feed(1, 'b');
    deliverAll();
    EXPECT_FALSE(link().rts);
    EXPECT_EQ(serial.bytesAvailable(), 3840);
    for (int i = 0; i < 3839; ++i) serial.readByte();
    EXPECT_FALSE(link().rts);  // 3840 down to 1 changes nothing
    EXPECT_EQ(serial.readByte(), 'b');
    EXPECT_TRUE(link().rts);
    EXPECT_TRUE(link().sent.empty());  // never XON or XOFF

    // CTS on with DSR off: every byte is dropped.
    link().modem = {true, false};
    serial.sendByte('x');
    EXPECT_FALSE(serial.sendAllowed());
    link().modem = {false, true};
    rig.recorder->log.clear();
    serial.sendByte('y');
    // MSR is read once for CTS and once for DSR, whatever CTS showed.
    EXPECT_EQ(std::count_if(rig.recorder->log.begin(), rig.recorder->log.end(),
                            [](const std::string& io) { return io.starts_with("in 3FE="); }),
              2);
    link().modem = {true, true};
    serial.sendByte('z');
    EXPECT_EQ(link().sent, std::vector<std::uint8_t>{'z'});
}

// The main loop takes the ring in runs: the same bytes in the same order
// as readByte one after the other, across the ring's last slot; the node
// held back at the high-water mark is let go by the take that empties the
// ring, and only by it, in each handshake mode.
TEST(SerialPortRuns, TakenAsReadByteTakesThemWithTheSameResume) {
    for (char mode : {'H', 'S', 'K'}) {
        SCOPED_TRACE(mode);
        UartRig rig{{1}};
        config::Settings settings;
        config::MessageTable messages;
        SerialPort serial{rig.platform, settings, messages};
        serial.openPort(1, 9600, 8, 'k', 1, mode);
        testing::LinkState& node = *rig.links[1];
        const auto deliverAll = [&] {
            for (int i = 0; i < 20000 && !node.incoming.empty(); ++i) rig.deliver();
        };
        std::array<std::uint8_t, 4096> out{};
        const auto take = [&](std::size_t room) {
            const std::size_t n = serial.readBytes({out.data(), room});
            return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
        };
        EXPECT_EQ(take(out.size()), "");
        // The ring's tail moves to slot 3001, so that the next 3840 bytes wrap.
        node.feed(std::string(3000, 'a'));
        deliverAll();
        EXPECT_EQ(take(out.size()), std::string(3000, 'a'));
        node.sent.clear();
        const int changes = node.modemLineChanges;
        std::string burst;
        for (int i = 0; i < 3840; ++i) burst.push_back(static_cast<char>('A' + i % 26));
        node.feed(burst);
        deliverAll();
        ASSERT_EQ(serial.bytesAvailable(), 3840);
        EXPECT_EQ(serial.receiveRunning(), mode == 'K');
        const auto xons = [&] { return std::count(node.sent.begin(), node.sent.end(), XON); };
        // A take that leaves bytes waiting lets nothing go.
        EXPECT_EQ(take(1000), burst.substr(0, 1000));
        EXPECT_EQ(take(1), burst.substr(1000, 1));
        EXPECT_EQ(serial.receiveRunning(), mode == 'K');
        EXPECT_EQ(node.rts, mode != 'H');
        EXPECT_EQ(xons(), 0);
        // The take that empties the ring does.
        EXPECT_EQ(take(out.size()), burst.substr(1001));
        EXPECT_EQ(serial.bytesAvailable(), 0);
        EXPECT_TRUE(serial.receiveRunning());
        EXPECT_TRUE(node.rts);
        EXPECT_EQ(xons(), mode == 'S' ? 1 : 0);
        EXPECT_EQ(node.modemLineChanges, changes + (mode == 'H' ? 2 : 0));
        EXPECT_EQ(serial.tailIndex(), serial.headIndex());
    }
}

TEST_F(SerialPortTest, NoHandshakeTouchesNeitherRtsNorXonXoff) {
    open('K');
    link().sent.clear();
    int changes = link().modemLineChanges;
    link().modem = {false, false};
    link().feed("\x13\x11");
    link().feed(4000, 'a');
    deliverAll();
    EXPECT_EQ(serial.bytesAvailable(), 4002);
    readAll();
    serial.sendByte('x');
    EXPECT_EQ(link().sent, std::vector<std::uint8_t>{'x'});
    EXPECT_EQ(link().modemLineChanges, changes);
}

// A loss of the carrier is kept for the main loop, also when sendByte in
// mode H read MSR first (which clears its delta bit); the far end coming
// back is no loss.
TEST_F(SerialPortTest, CarrierLossIsKeptWhoeverReadsModemStatusFirst) {
    for (char mode : {'K', 'H'}) {
        SCOPED_TRACE(mode);
        UartRig fresh{{1}};
        SerialPort port{fresh.platform, settings, messages};
        port.openPort(1, 9600, 8, 'k', 1, mode);
        testing::LinkState& node = *fresh.links[1];
        EXPECT_FALSE(port.takeCarrierLoss());
        node.losses = 1;
        node.carrier = false;
        fresh.deliver();
        port.sendByte('x');
        EXPECT_TRUE(port.takeCarrierLoss());
        EXPECT_FALSE(port.takeCarrierLoss());
        node.carrier = true;
        fresh.deliver();
        fresh.deliver();
        port.sendByte('y');
        EXPECT_FALSE(port.takeCarrierLoss());
    }
}

TEST_F(SerialPortTest, ByteTheLinkCannotTakeIsGivenUpAfterASecond) {
    open('K');
    link().acceptSends = false;
    auto before = rig.platform.elapsedMilliseconds();
    serial.sendByte('x');
    auto waited = rig.platform.elapsedMilliseconds() - before;
    EXPECT_GE(waited, 1000u);
    EXPECT_LE(waited, 1100u);
    EXPECT_TRUE(link().sent.empty());
    link().acceptSends = true;
    serial.sendByte('y');                                    // the link takes bytes again: the program goes on
    EXPECT_EQ(link().sent, std::vector<std::uint8_t>{'y'});  // the byte given up never follows
}

TEST_F(SerialPortTest, ReceiveNeedsOpenPortOut2AndUnmaskedLine) {
    link().feed("early");
    rig.deliver();
    EXPECT_EQ(serial.bytesAvailable(), 0);
    open('K');
    // The link is opened by the first access to the port, so what the
    // node sent before waits in the link and is not flushed.
    deliverAll();
    EXPECT_EQ(readAll(), "early");
    link().feed("late");
    deliverAll();
    EXPECT_EQ(readAll(), "late");
    // Masked at the controller: nothing arrives until the line is unmasked.
    rig.platform.outByte(0x21, rig.pic->mask(0) | 0x10);
    link().feed("held");
    rig.deliver();
    EXPECT_EQ(serial.bytesAvailable(), 0);
    rig.platform.outByte(0x21, rig.pic->mask(0) & ~0x10);
    deliverAll();
    rig.deliver();
    EXPECT_EQ(readAll(), "held");
}

}  // namespace
}  // namespace molven::serial
