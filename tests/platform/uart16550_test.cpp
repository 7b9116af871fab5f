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

TEST(Pic8259, PriorityCommandAndCascade) {
    PcMachine machine;
    auto pic = std::make_shared<Pic8259>();
    machine.attach(pic);
    std::vector<int> order;
    for (int irq : {1, 3, 11}) {
        std::uint8_t vector = irq < 8 ? static_cast<std::uint8_t>(0x08 + irq) : static_cast<std::uint8_t>(0x70 + irq - 8);
        machine.setInterruptVector(vector, [&, irq] {
            order.push_back(irq);
            if (irq >= 8) machine.outByte(0xA0, static_cast<std::uint8_t>(0x60 + (irq & 7)));
            machine.outByte(0x20, static_cast<std::uint8_t>(0x60 + (irq >= 8 ? 2 : irq)));
        });
    }
    machine.outByte(0x21, 0x00);
    machine.outByte(0xA1, 0x00);
    int source = 0;
    auto raiseAll = [&] {
        for (int irq : {1, 3, 11}) {
            pic->setLine(irq, &source, false);
            pic->setLine(irq, &source, true);
        }
    };
    raiseAll();
    machine.deliverInterrupts();
    EXPECT_EQ(order, (std::vector<int>{1, 11, 3}));  // IRQ 1 first; the slave sits on line 2
    EXPECT_EQ(pic->inService(0), 0);
    order.clear();
    machine.outByte(0x20, 0xC1);  // IRQ 1 lowest: 2, 3, ... 7, 0, 1
    raiseAll();
    machine.deliverInterrupts();
    EXPECT_EQ(order, (std::vector<int>{11, 3, 1}));
}

}  // namespace
}  // namespace molven::platform
