#include "platform/uart16550.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

namespace molven::platform {
namespace {

using testing::UartRig;
using namespace uart;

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
    EXPECT_EQ(m.inByte(base + 0), 0x60);    // DLL, not RBR, behind DLAB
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
        {"vector", [&] { m.setInterruptVector(0x0C, {}); }, [&] { m.setInterruptVector(0x0C, [this] { handler(); }); }},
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

// The receive FIFO keeps what the program has not read yet, oldest first,
// while passes fill it and reads of every size empty part of it: every
// byte comes once and in order, and no more than the FIFO holds (16, 1
// with the FIFOs off) waits at once.
TEST(Uart16550, ReceiveFifoKeepsOrderAcrossPartialReads) {
    struct Case {
        const char* what;
        std::uint8_t fcr;
        std::vector<std::size_t> reads;  // RBR reads after each pass, round and round
        std::size_t holds;
    };
    const Case cases[] = {
        {"FIFOs on, reads of every size", 0x81, {3, 16, 0, 7, 15, 1, 9, 16, 2, 11, 5, 13, 4, 0, 0, 16, 8, 6}, 16},
        {"FIFOs on, one byte a pass", 0x81, {1}, 16},
        {"FIFOs on, the FIFO left full", 0x81, {0, 0, 0, 16, 5, 0, 0, 16}, 16},
        {"FIFOs off", 0x00, {1, 0, 1, 1, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UartRig rig;
        auto& m = rig.platform.machine();
        auto& link = *rig.links[1];
        m.outByte(base + 2, c.fcr);
        std::string sent;
        for (int i = 0; i < 300; ++i) sent.push_back(static_cast<char>(i * 7));
        link.feed(sent);
        std::string got;
        for (std::size_t pass = 0; pass < 2000 && got.size() < sent.size(); ++pass) {
            rig.deliver();
            const std::size_t waiting = sent.size() - link.incoming.size() - got.size();
            ASSERT_LE(waiting, c.holds) << "pass " << pass;
            for (std::size_t n = c.reads[pass % c.reads.size()]; n > 0 && (m.inByte(base + 5) & LSR_DR); --n)
                got.push_back(static_cast<char>(m.inByte(base)));
        }
        EXPECT_EQ(got, sent);
        EXPECT_EQ(m.inByte(base + 5) & LSR_DR, 0);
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
    EXPECT_EQ(m.inByte(base + 2), 0xCC);        // six bytes, below the trigger level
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

// The line brings at most four FIFO fills (64 bytes) between two drain
// points, which the UART learns from the polls of the logic's loop: each
// pass polls for a key ("k"), then a mouse event ("m"), and drains; a pass
// with nothing to do ends in a wait ("w"). Other calls (a delay, a tone:
// "o") are no polls; "t" is a tick of the timer. The node has more than
// enough waiting; after each step the handler has taken `total` in all.
TEST(Uart16550, LineIsPacedByTheMainLoopsPasses) {
    struct Step {
        char poll;
        std::size_t total;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"64 bytes per pass", {{'k', 64}, {'m', 64}, {'k', 128}, {'m', 128}, {'k', 192}}},
        {"delays and tones inside a pass bring nothing more", {{'k', 64}, {'o', 64}, {'m', 64}, {'o', 64}, {'k', 128}}},
        {"the wait after a pass that took bytes is no drain point: a modal screen holds the loop",
         {{'k', 64}, {'m', 64}, {'w', 64}, {'w', 64}, {'k', 64}, {'m', 64}, {'w', 64}}},
        {"while the loop is held, a FIFO's worth per tick",
         {{'k', 64}, {'m', 64}, {'w', 64}, {'t', 80}, {'w', 80}, {'k', 80}, {'m', 80}, {'w', 80}, {'t', 96}}},
        {"a pass with events ends the hold", {{'k', 64}, {'m', 64}, {'w', 64}, {'k', 64}, {'m', 64}, {'k', 128}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UartRig rig;
        auto& m = rig.platform.machine();
        std::string got;
        m.outByte(base + 2, 0x81);
        m.outByte(base + 1, 0x01);
        m.outByte(base + 4, 0x0B);
        m.outByte(0x21, 0xB8 & ~0x10);
        m.setInterruptVector(0x0C, [&] {
            while (m.inByte(base + 5) & 0x01) got.push_back(static_cast<char>(m.inByte(base)));
            m.outByte(0x20, 0x64);
        });
        rig.links[1]->feed(1000, 'x');
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "step " << i + 1 << " '" << c.steps[i].poll << "'");
            switch (c.steps[i].poll) {
            case 'k': m.deliverInterrupts(Poll::key); break;
            case 'm': m.deliverInterrupts(Poll::mouse); break;
            case 'w': m.deliverInterrupts(Poll::wait); break;
            case 'o': m.deliverInterrupts(Poll::other); break;
            case 't':
                m.countTick();
                m.deliverInterrupts(Poll::wait);
                break;
            }
            EXPECT_EQ(got.size(), c.steps[i].total);
        }
    }
}

// A pass that found nothing waits; the bytes that arrive during the wait
// are the next pass's, within the same 64 bytes.
TEST_F(ReceiveInterrupt, WaitAfterAPassThatFoundNothingIsADrainPoint) {
    auto& m = rig.platform.machine();
    rig.deliver();
    m.deliverInterrupts(Poll::wait);
    EXPECT_EQ(got, "");
    rig.links[1]->feed(100, 'y');
    m.deliverInterrupts(Poll::wait);
    EXPECT_EQ(got.size(), 64u);
    m.deliverInterrupts(Poll::key);
    m.deliverInterrupts(Poll::mouse);
    EXPECT_EQ(got.size(), 64u);
    rig.deliver();
    EXPECT_EQ(got.size(), 100u);
}

// A lost link: DCD goes off and stays off until MSR is read, however soon
// the link is back; the next session's bytes wait until a drain point
// after that read, so that the logic has taken the lost session's last
// byte and seen the loss before the next session's first byte arrives.
TEST_F(ReceiveInterrupt, LossHoldsTheNextSessionUntilItIsSeen) {
    auto& m = rig.platform.machine();
    auto& link = *rig.links[1];
    EXPECT_EQ(m.inByte(base + 6) & (MSR_DCD | MSR_DDCD), MSR_DCD);
    link.feed("DX de K1AAA:  7010.1");
    rig.deliver();
    rig.deliver();
    EXPECT_EQ(got, "DX de K1AAA:  7010.1");
    // The node goes; the link is back with the next session's bytes
    // before the logic has looked at MSR.
    link.losses = 1;
    link.feed("Welcome\r\n");
    for (int i = 0; i < 5; ++i) rig.deliver();
    EXPECT_EQ(got, "DX de K1AAA:  7010.1");
    EXPECT_EQ(m.inByte(base + 6) & (MSR_DCD | MSR_DDCD), MSR_DDCD);  // off, and changed
    m.deliverInterrupts(Poll::mouse);
    EXPECT_EQ(got, "DX de K1AAA:  7010.1");  // not before the next pass
    rig.deliver();
    EXPECT_EQ(got, "DX de K1AAA:  7010.1Welcome\r\n");
    EXPECT_EQ(m.inByte(base + 6) & (MSR_DCD | MSR_DDCD), MSR_DCD | MSR_DDCD);  // on again
    EXPECT_EQ(m.inByte(base + 6) & (MSR_DCD | MSR_DDCD), MSR_DCD);
    // While the far end is not there, DCD is off.
    link.carrier = false;
    rig.deliver();
    EXPECT_EQ(m.inByte(base + 6) & (MSR_DCD | MSR_DDCD), MSR_DDCD);
    EXPECT_EQ(m.inByte(base + 6) & (MSR_DCD | MSR_DDCD), 0);
}

}  // namespace
}  // namespace molven::platform
