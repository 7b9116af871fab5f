/*
 * Checks how the emulated PC routes port reads and writes, and when it lets an interrupt handler
 * run. Each test builds its own PcMachine, so no device, vector or interrupt flag carries over.
 * The routing test attaches devices that return a fixed byte and log their writes, which shows who
 * answered a read and who received a write.
 */
#include "platform/pc_machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace molven::platform {
namespace {

TEST(PcMachine, EmptyBusReadsFFAndIgnoresWrites) {
    PcMachine machine;
    // The write comes first, so the FFh read back shows that the bus did not keep the 00h.
    machine.outByte(0x3FD, 0x00);
    EXPECT_EQ(machine.inByte(0x3FD), 0xFF);
    EXPECT_EQ(machine.inByte(0x21), 0xFF);
}

// A device that answers its ports with a fixed byte.
class FixedDevice final : public PortDevice {
public:
    FixedDevice(std::uint16_t first, std::uint16_t last, std::uint8_t value)
        : first_(first), last_(last), value_(value) {}
    // Both ends are included: 3F8h to 3FFh is eight ports, and a last port of FFFFh needs no value
    // past 16 bits.
    bool claims(std::uint16_t port) const override { return port >= first_ && port <= last_; }
    std::uint8_t read(std::uint16_t) override { return value_; }
    void write(std::uint16_t, std::uint8_t value) override { written.push_back(value); }
    std::vector<std::uint8_t> written;

private:
    std::uint16_t first_, last_;
    std::uint8_t value_;
};

// Each port belongs to the first device attached that claims it, also a
// port that was used before its device came, and the ports above the ISA
// bus's 3FFh; the rest of the bus reads FFh.
TEST(PcMachine, PortsReachTheFirstDeviceThatClaimsThem) {
    PcMachine machine;
    EXPECT_EQ(machine.inByte(0x3F8), 0xFF);
    auto first = std::make_shared<FixedDevice>(0x3F8, 0x3FF, 0x11);
    // Overlaps the first device at 3F8h to 3FAh: 3FAh must read 11h by order of attachment, while
    // 3F7h reads 22h.
    auto second = std::make_shared<FixedDevice>(0x3F0, 0x3FA, 0x22);
    auto high = std::make_shared<FixedDevice>(0xFFF0, 0xFFFF, 0x33);
    machine.attach(first);
    machine.attach(second);
    machine.attach(high);
    struct Case {
        std::uint16_t port;
        std::uint8_t value;
    };
    const Case cases[] = {{0x3F8, 0x11}, {0x3FF, 0x11}, {0x3FA, 0x11},  {0x3F0, 0x22},  {0x3F7, 0x22},
                          {0x3EF, 0xFF}, {0x400, 0xFF}, {0xFFF0, 0x33}, {0xFFFF, 0x33}, {0x0000, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "port " << c.port);
        EXPECT_EQ(machine.inByte(c.port), c.value);
    }
    machine.outByte(0x3F9, 1);
    machine.outByte(0x3F1, 2);
    machine.outByte(0xFFF5, 3);
    // Nothing claims 2F8h, so the 4 must be missing from all three logs.
    machine.outByte(0x2F8, 4);
    EXPECT_EQ(first->written, std::vector<std::uint8_t>{1});
    EXPECT_EQ(second->written, std::vector<std::uint8_t>{2});
    EXPECT_EQ(high->written, std::vector<std::uint8_t>{3});
}

TEST(PcMachine, InterruptRunsWithInterruptsDisabledAndOnlyWhenEnabled) {
    PcMachine machine;
    int runs = 0;
    // Starts true, so the check for false below passes only if the handler ran and saw interrupts
    // off.
    bool enabledInside = true;
    machine.setInterruptVector(0x0C, [&] {
        ++runs;
        enabledInside = machine.interruptsEnabled();
    });
    machine.disableInterrupts();
    EXPECT_FALSE(machine.raiseInterrupt(0x0C));
    EXPECT_EQ(runs, 0);
    machine.enableInterrupts();
    EXPECT_TRUE(machine.raiseInterrupt(0x0C));
    // One run, not two: the request refused while interrupts were off was not kept for later.
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(machine.interruptsEnabled());
}

}  // namespace
}  // namespace molven::platform
