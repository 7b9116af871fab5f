// The idle wait of the real machine, without a terminal: with no timer
// hook it sleeps until input, a device's timed step or the next minute,
// so what ends it early must be seen: an interrupt that ran at the wait's
// own delivery point, and the step a device asked for.
#include "platform/linux/linux_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace molven::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A device with timed work: served at every delivery point, it raises its
// interrupt once when `raiseAt` has come.
class TimedDevice final : public PortDevice {
public:
    bool claims(std::uint16_t) const override { return false; }
    std::uint8_t read(std::uint16_t) override { return 0xFF; }
    void write(std::uint16_t, std::uint8_t) override {}
    void service(PcMachine& machine) override {
        if (raiseAt && Clock::now() >= *raiseAt) {
            raiseAt.reset();
            machine.raiseInterrupt(vector);
        }
    }
    std::optional<ServiceClock::time_point> nextServiceTime() const override { return raiseAt; }

    static constexpr std::uint8_t vector = 0x0C;
    std::optional<Clock::time_point> raiseAt;
};

// Long before the next minute could have ended the wait.
constexpr auto promptly = 5s;

class LinuxPlatformWait : public ::testing::Test {
protected:
    void SetUp() override {
        platform.machine().attach(device);
        platform.setInterruptVector(TimedDevice::vector, [this] { ++interrupts; });
    }

    LinuxPlatform platform;
    std::shared_ptr<TimedDevice> device = std::make_shared<TimedDevice>();
    int interrupts = 0;
};

TEST_F(LinuxPlatformWait, AnInterruptAtTheWaitsOwnDeliveryEndsIt) {
    device->raiseAt = Clock::now();
    const auto start = Clock::now();
    platform.waitForEvent();
    EXPECT_EQ(interrupts, 1);
    EXPECT_LT(Clock::now() - start, promptly);
}

TEST_F(LinuxPlatformWait, ADevicesTimedStepEndsIt) {
    const auto start = Clock::now();
    device->raiseAt = start + 50ms;
    for (int waits = 0; waits < 3 && interrupts == 0; ++waits) platform.waitForEvent();
    EXPECT_EQ(interrupts, 1);
    EXPECT_GE(Clock::now() - start, 50ms);
    EXPECT_LT(Clock::now() - start, promptly);
}

TEST_F(LinuxPlatformWait, ATimerHookIsTickedByTheWaits) {
    int ticks = 0;
    platform.setTimerHook([&] { ++ticks; });
    const auto start = Clock::now();
    for (int waits = 0; waits < 100 && ticks < 3; ++waits) platform.waitForEvent();
    EXPECT_EQ(ticks, 3);
    // Three ticks of 55 ms each, no more than a little late.
    EXPECT_GE(Clock::now() - start, 3 * 54ms);
    EXPECT_LT(Clock::now() - start, promptly);
    platform.setTimerHook(nullptr);
}

// The rig's worker ends the wait from its own thread, whether the wait has
// begun or not; and a notice's time ends it when that has come.
TEST_F(LinuxPlatformWait, AWakeFromAnotherThreadOrANoticesTimeEndsIt) {
    auto start = Clock::now();
    std::thread worker([this] {
        std::this_thread::sleep_for(50ms);
        platform.wakeFromAnyThread();
    });
    platform.waitForEvent();
    worker.join();
    EXPECT_GE(Clock::now() - start, 50ms);
    EXPECT_LT(Clock::now() - start, promptly);

    start = Clock::now();
    platform.wakeFromAnyThread();  // before the wait: not lost
    platform.waitForEvent();
    EXPECT_LT(Clock::now() - start, promptly);

    start = Clock::now();
    platform.wakeWithin(100);
    for (int waits = 0; waits < 3 && Clock::now() - start < 100ms; ++waits) platform.waitForEvent();
    EXPECT_GE(Clock::now() - start, 100ms);
    EXPECT_LT(Clock::now() - start, promptly);
    EXPECT_EQ(interrupts, 0);
}

}  // namespace
}  // namespace molven::platform
