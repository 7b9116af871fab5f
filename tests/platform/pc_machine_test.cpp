#include "platform/pc_machine.h"

#include <gtest/gtest.h>

namespace molven::platform {
namespace {

TEST(PcMachine, EmptyBusReadsFFAndIgnoresWrites) {
    PcMachine machine;
    machine.outByte(0x3FD, 0x00);
    EXPECT_EQ(machine.inByte(0x3FD), 0xFF);
    EXPECT_EQ(machine.inByte(0x21), 0xFF);
}

TEST(PcMachine, InterruptRunsWithInterruptsDisabledAndOnlyWhenEnabled) {
    PcMachine machine;
    int runs = 0;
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
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(machine.interruptsEnabled());
}

}  // namespace
}  // namespace molven::platform
