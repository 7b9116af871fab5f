#include "platform/uart16550.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

namespace molven::platform {
namespace {

using testing::UartRig;

constexpr std::uint16_t base = 0x3F8;

TEST(Uart16550, PortWithoutALinkReadsFF) {
    PcMachine machine;
    auto pic = std::make_shared<Pic8259>();
    machine.attach(pic);
    machine.attach(std::make_shared<Uart16550>(base, 4, pic, [] { return std::unique_ptr<HostLink>(); }));
    for (std::uint16_t offset = 0; offset < 8; ++offset) {
        machine.outByte(base + offset, 0x00);
        EXPECT_EQ(machine.inByte(base + offset), 0xFF) << offset;
    }
}

TEST(Uart16550, DivisorLatchAndLineFormatReachTheLink) {
    UartRig rig;
    auto& m = rig.platform.machine();
    auto& link = *rig.links[1];
    m.outByte(base + 3, 0x80);
    m.outByte(base + 0, 0x60);
    m.outByte(base + 1, 0x00);
    EXPECT_EQ(m.inByte(base + 0), 0x60);  // DLL, not RBR, behind DLAB
    EXPECT_EQ(link.lineFormatsApplied, 0);  // nothing applied while DLAB is on
    m.outByte(base + 3, 0x1A);
    EXPECT_EQ(link.divisor, 0x60);
    EXPECT_EQ(link.lineControl, 0x1A);
    EXPECT_EQ(link.lineFormatsApplied, 1);
    m.outByte(base + 3, 0x1A);
    EXPECT_EQ(link.lineFormatsApplied, 1);  // unchanged: not applied again
    EXPECT_EQ(m.inByte(base + 1), 0x00);    // IER again
    m.outByte(base + 4, 0x03);
    EXPECT_TRUE(link.dtr);
    EXPECT_TRUE(link.rts);
    link.modem = {true, false};
    EXPECT_EQ(m.inByte(base + 6) & 0x30, 0x10);
}

TEST(Uart16550, TransmitterStatusFollowsTheLink) {
    UartRig rig;
    auto& m = rig.platform.machine();
    auto& link = *rig.links[1];
    EXPECT_EQ(m.inByte(base + 5), 0x60);
    link.acceptSends = false;
    m.outByte(base + 0, 'a');
    EXPECT_EQ(m.inByte(base + 5) & 0x60, 0x00);
    link.acceptSends = true;
    EXPECT_EQ(m.inByte(base + 5), 0x60);
    EXPECT_EQ(link.sent, std::vector<std::uint8_t>{'a'});
}

// The receive interrupt, and every condition it needs.
class ReceiveInterrupt : public ::testing::Test {
protected:
    void SetUp() override {
        auto& m = rig.platform.machine();
        m.outByte(base + 2, 0x81);
        m.outByte(base + 1, 0x01);
        m.outByte(base + 4, 0x0B);
        m.outByte(0x21, 0xB8 & ~0x10);
        m.setInterruptVector(0x0C, [this] { handler(); });
    }
    void handler() {
        auto& m = rig.platform.machine();
        ++runs;
        insideEnabled = m.interruptsEnabled();
        while (m.inByte(base + 5) & 0x01) got.push_back(static_cast<char>(m.inByte(base)));
        if (sendEoi) m.outByte(0x20, 0x64);
    }

    UartRig rig;
    int runs = 0;
    bool insideEnabled = true;
    bool sendEoi = true;
    std::string got;
};

TEST_F(ReceiveInterrupt, RunsTheHandlerWithInterruptsDisabled) {
    rig.links[1]->feed("hello, node");
    rig.deliver();
    EXPECT_EQ(got, "hello, node");
    EXPECT_GE(runs, 1);
    EXPECT_FALSE(insideEnabled);
    EXPECT_EQ(rig.pic->inService(0), 0);
}

TEST_F(ReceiveInterrupt, NeedsEveryCondition) {
    auto& m = rig.platform.machine();
    struct Case {
        const char* what;
        std::function<void()> breakIt, mendIt;
    };
    const Case cases[] = {
        {"IER bit 0", [&] { m.outByte(base + 1, 0x00); }, [&] { m.outByte(base + 1, 0x01); }},
        {"OUT2", [&] { m.outByte(base + 4, 0x03); }, [&] { m.outByte(base + 4, 0x0B); }},
        {"mask", [&] { m.outByte(0x21, 0xB8); }, [&] { m.outByte(0x21, 0xA8); }},
        {"vector", [&] { m.setInterruptVector(0x0C, {}); },
         [&] { m.setInterruptVector(0x0C, [this] { handler(); }); }},
        {"interrupt flag", [&] { m.disableInterrupts(); }, [&] { m.enableInterrupts(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        got.clear();
        c.breakIt();
        rig.links[1]->feed("x");
        rig.deliver();
        EXPECT_EQ(got, "");
        c.mendIt();
        rig.deliver();
        EXPECT_EQ(got, "x");
    }
}

TEST_F(ReceiveInterrupt, NextInterruptWaitsForTheEndOfInterrupt) {
    sendEoi = false;
    rig.links[1]->feed("a");
    rig.deliver();
    rig.links[1]->feed("b");
    rig.deliver();
    EXPECT_EQ(got, "a");
    EXPECT_EQ(rig.pic->inService(0), 0x10);
    sendEoi = true;
    rig.platform.machine().outByte(0x20, 0x64);
    rig.deliver();
    EXPECT_EQ(got, "ab");
}

// The interrupt identification as the receive FIFO fills: "data
// available" (04h) from the trigger level on, "character timeout" (0Ch)
// with fewer bytes waiting, bits 6-7 set while the FIFOs are on.
TEST(Uart16550, InterruptIdentificationAtTheTriggerLevel) {
    struct Case {
        const char* what;
        std::uint8_t ier, fcr;
        std::size_t fed;       // bytes the node sent; the FIFO holds 16 (1 with FIFOs off)
        std::uint8_t iir;      // IIR read with those bytes waiting
        std::uint8_t iirNext;  // IIR read after one RBR read
    };
    const Case cases[] = {
        {"FIFOs off, nothing", 0x01, 0x00, 0, 0x01, 0x01},
        {"FIFOs off, one byte", 0x01, 0x00, 1, 0x04, 0x01},
        {"FIFOs off, two bytes: one in the holding register", 0x01, 0x00, 2, 0x04, 0x01},
        {"FIFOs off with trigger bits", 0x01, 0xC0, 1, 0x04, 0x01},
        {"trigger 1, nothing", 0x01, 0x01, 0, 0xC1, 0xC1},
        {"trigger 1, at it", 0x01, 0x01, 1, 0xC4, 0xC1},
        {"trigger 1, above", 0x01, 0x01, 2, 0xC4, 0xC4},
        {"trigger 4, below", 0x01, 0x41, 3, 0xCC, 0xCC},
        {"trigger 4, at it", 0x01, 0x41, 4, 0xC4, 0xCC},
        {"trigger 4, above", 0x01, 0x41, 5, 0xC4, 0xC4},
        {"trigger 8, below", 0x01, 0x81, 7, 0xCC, 0xCC},
        {"trigger 8, at it", 0x01, 0x81, 8, 0xC4, 0xCC},
        {"trigger 8, above", 0x01, 0x81, 9, 0xC4, 0xC4},
        {"trigger 14, below", 0x01, 0xC1, 13, 0xCC, 0xCC},
        {"trigger 14, at it", 0x01, 0xC1, 14, 0xC4, 0xCC},
        {"trigger 14, above", 0x01, 0xC1, 15, 0xC4, 0xC4},
        {"trigger 14, more than the FIFO holds", 0x01, 0xC1, 20, 0xC4, 0xC4},
        {"receive interrupt not enabled", 0x00, 0x81, 8, 0xC1, 0xC1},
        // Reading IIR while it shows THR empty ends that interrupt.
        {"THR empty only", 0x03, 0x81, 0, 0xC2, 0xC1},
        {"received data comes before THR empty", 0x03, 0x81, 8, 0xC4, 0xCC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UartRig rig;
        auto& m = rig.platform.machine();
        m.outByte(base + 2, c.fcr);
        m.outByte(base + 4, 0x08);  // OUT2: the interrupt reaches the controller
        m.outByte(base + 1, c.ier);
        rig.links[1]->feed(c.fed, 'x');
        rig.deliver();  // no handler: the request waits at the controller
        const bool lineHigh = (c.iir & 0x01) == 0;
        EXPECT_EQ((rig.pic->requests(0) & 0x10) != 0, lineHigh);
        EXPECT_EQ(m.inByte(base + 2), c.iir);
        m.inByte(base + 0);
        EXPECT_EQ(m.inByte(base + 2), c.iirNext);
        EXPECT_EQ((rig.pic->requests(0) & 0x10) != 0, (c.iirNext & 0x01) == 0);
    }
}

// Loopback: the modem control outputs come back as the modem status
// inputs (RTS as CTS, DTR as DSR, OUT1 as RI, OUT2 as DCD), whatever the
// link reports, and the link sees DTR and RTS off, as the chip forces its
// outputs inactive. No delta bits are kept (no modem change is ever
// reported), so the low half of MSR reads 0.
TEST(Uart16550, LoopbackTurnsModemControlIntoModemStatus) {
    struct Case {
        std::uint8_t mcr, msr;
    };
    const Case cases[] = {
        {0x10, 0x00}, {0x11, 0x20}, {0x12, 0x10}, {0x14, 0x40}, {0x18, 0x80}, {0x13, 0x30},
        {0x15, 0x60}, {0x1A, 0x90}, {0x1C, 0xC0}, {0x1E, 0xD0}, {0x1F, 0xF0},
    };
    for (const Case& c : cases) {
        for (bool linkLines : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "MCR " << std::hex << int{c.mcr} << ", link lines " << linkLines);
            UartRig rig;
            auto& m = rig.platform.machine();
            auto& link = *rig.links[1];
            link.modem = {linkLines, linkLines};
            m.outByte(base + 4, 0x03);
            m.outByte(base + 4, c.mcr);
            EXPECT_EQ(m.inByte(base + 6), c.msr);
            EXPECT_FALSE(link.dtr);
            EXPECT_FALSE(link.rts);
            // Out of loopback the link's lines are back, both ways.
            m.outByte(base + 4, static_cast<std::uint8_t>(c.mcr & 0x0F));
            // DCD: the link's far end is there.
            EXPECT_EQ(m.inByte(base + 6), linkLines ? 0xB0 : 0x80);
            EXPECT_EQ(link.dtr, (c.mcr & 0x01) != 0);
            EXPECT_EQ(link.rts, (c.mcr & 0x02) != 0);
        }
    }
}

TEST(Uart16550, LoopbackReturnsWhatIsWrittenAndRaisesNoInterrupt) {
    UartRig rig;
    auto& m = rig.platform.machine();
    auto& link = *rig.links[1];
    m.outByte(base + 2, 0x81);
    m.outByte(base + 1, 0x01);
    m.outByte(base + 4, 0x1B);
    link.feed("node");
    for (char c : std::string("looped")) m.outByte(base + 0, static_cast<std::uint8_t>(c));
    rig.deliver();
    EXPECT_EQ(m.inByte(base + 2), 0xCC);  // six bytes, below the trigger level
    EXPECT_EQ(rig.pic->requests(0) & 0x10, 0);  // OUT2 does not reach the bus
    std::string got;
    while (m.inByte(base + 5) & 0x01) got.push_back(static_cast<char>(m.inByte(base + 0)));
    EXPECT_EQ(got, "looped");
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(link.incoming.size(), 4u);  // the node's bytes wait for the end of loopback
    m.outByte(base + 4, 0x0B);
    rig.deliver();
    EXPECT_EQ(link.incoming.size(), 0u);
    EXPECT_EQ(rig.pic->requests(0) & 0x10, 0x10);
}

}  // namespace
}  // namespace molven::platform
