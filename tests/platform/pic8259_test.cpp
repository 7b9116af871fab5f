// The emulated interrupt controllers: the order in which requests are
// served, fully nested, under the BIOS priority and a rotated one, and
// which line each end-of-interrupt command ends.
#include "platform/pic8259.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace molven::platform {
namespace {

constexpr std::uint16_t masterCommand = 0x20;
constexpr std::uint16_t slaveCommand = 0xA0;
constexpr std::uint8_t nonSpecificEoi = 0x20;

std::uint8_t vectorOf(int irq) { return static_cast<std::uint8_t>(irq < 8 ? 0x08 + irq : 0x70 + irq - 8); }

// Both controllers with every line unmasked and a handler on every vector
// that notes its line; `endEach` makes the handlers send a specific end of
// interrupt, else the lines stay in service until the test ends them.
class Controllers {
public:
    explicit Controllers(bool endEach) {
        machine.attach(pic);
        for (int irq = 0; irq < 16; ++irq) {
            machine.setInterruptVector(vectorOf(irq), [this, irq, endEach] {
                served.push_back(irq);
                if (!endEach) return;
                if (irq >= 8) machine.outByte(slaveCommand, static_cast<std::uint8_t>(0x60 + (irq & 7)));
                machine.outByte(masterCommand, static_cast<std::uint8_t>(0x60 + (irq >= 8 ? 2 : irq)));
            });
        }
        machine.outByte(0x21, 0x00);
        machine.outByte(0xA1, 0x00);
    }
    // A rising edge on `irq`, then a delivery point.
    void raise(int irq) {
        pic->setLine(irq, this, false);
        pic->setLine(irq, this, true);
        machine.deliverInterrupts(Poll::other);
    }
    void command(std::uint16_t port, std::uint8_t value) {
        machine.outByte(port, value);
        machine.deliverInterrupts(Poll::other);
    }
    // In-service bits of both controllers: slave in the high byte.
    int inService() const { return (pic->inService(1) << 8) | pic->inService(0); }

    PcMachine machine;
    std::shared_ptr<Pic8259> pic = std::make_shared<Pic8259>();
    std::vector<int> served;
};

std::string hex(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

TEST(Pic8259, NonSpecificEoiEndsTheHighestPriorityLineInService) {
    struct Step {
        std::uint16_t port;
        std::uint8_t command;
        int inService;  // both controllers after the command and a delivery point
    };
    struct Case {
        const char* what;
        std::uint8_t priority;  // OCW2 set priority, C0h + the lowest line
        std::vector<int> raised;
        int inService;  // after the lines were raised, none ended
        std::vector<Step> steps;
        std::vector<int> served;
    };
    const Case cases[] = {
        {"IRQ 1 over IRQ 4, IRQ 7 lowest",
         0xC7,
         {4, 1},
         0x0012,
         {{masterCommand, nonSpecificEoi, 0x0010}, {masterCommand, nonSpecificEoi, 0x0000}},
         {4, 1}},
        {"IRQ 4 over IRQ 1, IRQ 1 lowest",
         0xC1,
         {1, 4},
         0x0012,
         {{masterCommand, nonSpecificEoi, 0x0002}, {masterCommand, nonSpecificEoi, 0x0000}},
         {1, 4}},
        {"IRQ 1 lowest waits for IRQ 4 to end",
         0xC1,
         {4, 1},
         0x0010,
         {{masterCommand, nonSpecificEoi, 0x0002}, {masterCommand, nonSpecificEoi, 0x0000}},
         {4, 1}},
        {"IRQ 7 over IRQ 0, IRQ 3 lowest",
         0xC3,
         {0, 7},
         0x0081,
         {{masterCommand, nonSpecificEoi, 0x0001}, {masterCommand, nonSpecificEoi, 0x0000}},
         {0, 7}},
        {"three nested, IRQ 5 lowest",
         0xC5,
         {5, 1, 7},
         0x00A2,
         {{masterCommand, nonSpecificEoi, 0x0022},
          {masterCommand, nonSpecificEoi, 0x0020},
          {masterCommand, nonSpecificEoi, 0x0000}},
         {5, 1, 7}},
        {"three nested, IRQ 0 lowest",
         0xC0,
         {0, 7, 3},
         0x0089,
         {{masterCommand, nonSpecificEoi, 0x0081},
          {masterCommand, nonSpecificEoi, 0x0001},
          {masterCommand, nonSpecificEoi, 0x0000}},
         {0, 7, 3}},
        {"a request below the line in service waits",
         0xC7,
         {1, 4},
         0x0002,
         {{masterCommand, nonSpecificEoi, 0x0010}, {masterCommand, nonSpecificEoi, 0x0000}},
         {1, 4}},
        {"a specific EOI of the lower line leaves the higher one",
         0xC7,
         {4, 1},
         0x0012,
         {{masterCommand, 0x64, 0x0002}, {masterCommand, nonSpecificEoi, 0x0000}},
         {4, 1}},
        // The cascade line in service holds every further slave request
        // back until the master's end of interrupt (no special fully
        // nested mode on the PC).
        {"two slave lines",
         0xC7,
         {12, 9},
         0x1004,
         {{slaveCommand, nonSpecificEoi, 0x0004},
          {masterCommand, nonSpecificEoi, 0x0204},
          {slaveCommand, nonSpecificEoi, 0x0004},
          {masterCommand, nonSpecificEoi, 0x0000}},
         {12, 9}},
        {"a master line over a slave line",
         0xC7,
         {12, 1},
         0x1006,
         {{masterCommand, nonSpecificEoi, 0x1004},
          {slaveCommand, nonSpecificEoi, 0x0004},
          {masterCommand, nonSpecificEoi, 0x0000}},
         {12, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Controllers pc(false);
        pc.command(masterCommand, c.priority);
        for (int irq : c.raised) pc.raise(irq);
        EXPECT_EQ(hex(pc.inService()), hex(c.inService));
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("command " + std::to_string(i + 1));
            pc.command(c.steps[i].port, c.steps[i].command);
            EXPECT_EQ(hex(pc.inService()), hex(c.steps[i].inService));
        }
        EXPECT_EQ(pc.served, c.served);
    }
}

// Set priority C0h + n makes line n the lowest: the master serves n + 1
// first and n last, whatever order the requests came in.
TEST(Pic8259, SetPriorityRotatesTheOrderOfService) {
    struct Case {
        std::uint8_t command;
        std::vector<int> order;
    };
    const Case cases[] = {
        {0xC0, {1, 2, 3, 4, 5, 6, 7, 0}}, {0xC1, {2, 3, 4, 5, 6, 7, 0, 1}}, {0xC2, {3, 4, 5, 6, 7, 0, 1, 2}},
        {0xC3, {4, 5, 6, 7, 0, 1, 2, 3}}, {0xC4, {5, 6, 7, 0, 1, 2, 3, 4}}, {0xC5, {6, 7, 0, 1, 2, 3, 4, 5}},
        {0xC6, {7, 0, 1, 2, 3, 4, 5, 6}}, {0xC7, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.command));
        Controllers pc(true);
        pc.machine.disableInterrupts();
        for (int irq = 7; irq >= 0; --irq) pc.raise(irq);
        pc.machine.outByte(masterCommand, c.command);
        EXPECT_EQ(pc.pic->lowestPriority(0), c.command & 7);
        pc.machine.enableInterrupts();
        pc.machine.deliverInterrupts(Poll::other);
        EXPECT_EQ(pc.served, c.order);
        EXPECT_EQ(pc.inService(), 0);
    }
}

TEST(Pic8259, PriorityCommandAndCascade) {
    PcMachine machine;
    auto pic = std::make_shared<Pic8259>();
    machine.attach(pic);
    std::vector<int> order;
    for (int irq : {1, 3, 11}) {
        std::uint8_t vector =
            irq < 8 ? static_cast<std::uint8_t>(0x08 + irq) : static_cast<std::uint8_t>(0x70 + irq - 8);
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
    machine.deliverInterrupts(Poll::other);
    EXPECT_EQ(order, (std::vector<int>{1, 11, 3}));  // IRQ 1 first; the slave sits on line 2
    EXPECT_EQ(pic->inService(0), 0);
    order.clear();
    machine.outByte(0x20, 0xC1);  // IRQ 1 lowest: 2, 3, ... 7, 0, 1
    raiseAll();
    machine.deliverInterrupts(Poll::other);
    EXPECT_EQ(order, (std::vector<int>{11, 3, 1}));
}

}  // namespace
}  // namespace molven::platform
