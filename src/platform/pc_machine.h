// The emulated part of the PC that both platforms share: the I/O port bus
// with its devices, the interrupt vector table and the processor's
// interrupt flag.
//
// A port that no device claims reads FFh, as an empty ISA slot does. A
// device claims the same ports from its attachment on: the owners of the
// ports below 400h (what the ISA bus's ten address lines reach) are looked
// up as devices are attached and kept in a table, as every port access of
// the receive handler (two for each byte) goes through it.
// Devices raise interrupts by asking the machine to run a vector; the
// machine runs it at once when interrupts are enabled, else when they are
// next enabled at a delivery point (`deliverInterrupts`).
//
// The platform says at each delivery point which of its calls it is in
// (`Poll`), and counts the 18.2 Hz timer ticks. From the order of the
// polls the machine counts the passes of the logic's loop: every pass
// takes a key, then a mouse event, so the first key poll or wait after a
// mouse poll begins a new pass, and the pass before it has ended (on the
// main screen, with the ring buffer drained). While a program the logic
// started runs, the loop makes no passes at all. The emulated UART paces
// its line by these passes and ticks (uart16550.h).
//
// Changes of the links' states wait in a small queue until the logic
// takes them; when it is full the oldest goes.
#pragma once

#include "platform/platform.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace molven::platform {

class PcMachine;

// Which of the platform's calls a delivery point is in: the poll for a key,
// for a mouse event, the wait for an event, any other (a delay, a tone), or
// the wait for a program the logic runs (the logic's loop is held meanwhile).
enum class Poll : std::uint8_t { other, key, mouse, wait, program };

// A host file descriptor that a device waits on (a serial device, a socket).
struct WaitHandle {
    int fd = -1;
    bool readable = true;
    bool writable = false;
};

using ServiceClock = std::chrono::steady_clock;

// A device on the I/O bus (a UART, the interrupt controller).
class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual bool claims(std::uint16_t port) const = 0;
    virtual std::uint8_t read(std::uint16_t port) = 0;
    virtual void write(std::uint16_t port, std::uint8_t value) = 0;
    // A polled run of reads (Platform::inBytesWhileReady) of two of this
    // device's ports, one read after the other unless the device can
    // make them in one step.
    virtual std::size_t readWhileReady(std::uint16_t statusPort, std::uint8_t readyMask, std::uint16_t dataPort,
                                       std::span<std::uint8_t> out) {
        std::size_t count = 0;
        while (count < out.size() && (read(statusPort) & readyMask)) out[count++] = read(dataPort);
        return count;
    }
    // Called at every delivery point: take input from the host side and
    // raise interrupts.
    virtual void service(PcMachine& machine) { (void)machine; }
    // The descriptors the platform's idle wait should wake on for this device.
    virtual void collectWaitHandles(std::vector<WaitHandle>& out) const { (void)out; }
    // When the device next has timed work to do (a link's pause, its
    // traffic, a byte to send again); empty when only input wakes it.
    virtual std::optional<ServiceClock::time_point> nextServiceTime() const { return std::nullopt; }
    // How the link behind `port` takes typed text (a UART's host link).
    virtual LinkTraits linkTraits(std::uint16_t port) const {
        (void)port;
        return {};
    }
};

class PcMachine {
public:
    // The receive handler reads two ports for each byte: the tabled ports
    // take one look-up and one call.
    std::uint8_t inByte(std::uint16_t port) {
        if (port >= tabledPorts) return inByteUntabled(port);
        PortDevice* device = portOwners_[port];
        return device ? device->read(port) : 0xFF;
    }
    void outByte(std::uint16_t port, std::uint8_t value) {
        if (PortDevice* device = deviceAt(port)) device->write(port, value);
    }
    // Both ports of one device: the device makes the run; else port by port.
    std::size_t inBytesWhileReady(std::uint16_t statusPort, std::uint8_t readyMask, std::uint16_t dataPort,
                                  std::span<std::uint8_t> out) {
        PortDevice* device = statusPort < tabledPorts ? portOwners_[statusPort] : nullptr;
        if (device && dataPort < tabledPorts && portOwners_[dataPort] == device) {
            return device->readWhileReady(statusPort, readyMask, dataPort, out);
        }
        std::size_t count = 0;
        while (count < out.size() && (inByte(statusPort) & readyMask)) out[count++] = inByte(dataPort);
        return count;
    }

    InterruptHandler interruptVector(std::uint8_t vector) const { return vectors_[vector]; }
    bool hasInterruptHandler(std::uint8_t vector) const { return static_cast<bool>(vectors_[vector]); }
    void setInterruptVector(std::uint8_t vector, InterruptHandler handler);

    void disableInterrupts() { interruptsEnabled_ = false; }
    void enableInterrupts() { interruptsEnabled_ = true; }
    bool interruptsEnabled() const { return interruptsEnabled_; }

    // Runs a hardware interrupt through its vector as the processor would:
    // with interrupts disabled on entry and enabled again after the handler.
    // Returns false (and does nothing) while interrupts are disabled.
    bool raiseInterrupt(std::uint8_t vector);

    // Lets every device take host input and raise its interrupts, at a
    // delivery point inside `poll`.
    void deliverInterrupts(Poll poll);
    // One tick of the 18.2 Hz timer has passed.
    void countTick() { ++ticks_; }

    // Passes of the logic's loop begun so far, and whether the last one
    // began with a wait (the pass before it found nothing to do).
    std::uint64_t passes() const { return passes_; }
    bool lastPassAfterWait() const { return lastPassAfterWait_; }
    // Whether the last delivery point was in the wait for a program.
    bool programRunning() const { return programRunning_; }
    std::uint64_t ticks() const { return ticks_; }

    std::vector<WaitHandle> waitHandles() const;
    // The earliest time at which a device has timed work; empty when none has.
    std::optional<ServiceClock::time_point> nextServiceTime() const;
    // How many interrupts have run, so that a wait can tell that one did.
    std::uint64_t interruptsRun() const { return interruptsRun_; }

    // The traits of the link behind the device at I/O address `port`.
    LinkTraits linkTraits(std::uint16_t port) const {
        const PortDevice* device = deviceAt(port);
        return device ? device->linkTraits(port) : LinkTraits{};
    }

    static constexpr std::size_t linkEventLimit = 16;
    void postLinkEvent(LinkEvent event);
    std::optional<LinkEvent> takeLinkEvent();

    void attach(std::shared_ptr<PortDevice> device);

private:
    static constexpr std::size_t tabledPorts = 0x400;

    PortDevice* deviceAt(std::uint16_t port) const {
        return port < tabledPorts ? portOwners_[port] : searchDevice(port);
    }
    // The first device that claims `port`, or null.
    PortDevice* searchDevice(std::uint16_t port) const;
    std::uint8_t inByteUntabled(std::uint16_t port);

    std::array<InterruptHandler, 256> vectors_{};
    std::vector<std::shared_ptr<PortDevice>> devices_;
    std::array<PortDevice*, tabledPorts> portOwners_{};
    bool interruptsEnabled_ = true;
    Poll lastPoll_ = Poll::other;
    std::uint64_t passes_ = 0;
    bool lastPassAfterWait_ = false;
    bool programRunning_ = false;
    std::uint64_t ticks_ = 0;
    std::uint64_t interruptsRun_ = 0;
    std::deque<LinkEvent> linkEvents_;
};

// A machine whose port I/O, interrupt vectors and interrupt flag are those
// of the emulated PC; the real and the fake machine both are one.
class MachinePlatform : public Platform {
public:
    PcMachine& machine() { return machine_; }

    std::uint8_t inByte(std::uint16_t port) final { return machine_.inByte(port); }
    void outByte(std::uint16_t port, std::uint8_t value) final { machine_.outByte(port, value); }
    std::size_t inBytesWhileReady(std::uint16_t statusPort, std::uint8_t readyMask, std::uint16_t dataPort,
                                  std::span<std::uint8_t> out) final {
        return machine_.inBytesWhileReady(statusPort, readyMask, dataPort, out);
    }
    InterruptHandler interruptVector(std::uint8_t vector) final { return machine_.interruptVector(vector); }
    void setInterruptVector(std::uint8_t vector, InterruptHandler handler) final {
        machine_.setInterruptVector(vector, std::move(handler));
    }
    void disableInterrupts() final { machine_.disableInterrupts(); }
    void enableInterrupts() final { machine_.enableInterrupts(); }
    std::optional<LinkEvent> takeLinkEvent() final { return machine_.takeLinkEvent(); }
    LinkTraits linkTraits(std::uint8_t port) final;
    std::string operatorCall() final { return operatorCall_; }
    void setOperatorCall(std::string call) { operatorCall_ = std::move(call); }

    // The hooks the logic installs, kept alike on both machines; each
    // machine calls them at its delivery points.
    void setKeyboardHook(KeyboardHook hook) final { keyboardHook_ = std::move(hook); }
    KeyboardHook keyboardHook() const final { return keyboardHook_; }
    void setMouseHook(MouseHook hook) final { mouseHook_ = std::move(hook); }
    MouseHook mouseHook() const final { return mouseHook_; }
    void setTimerHook(TimerHook hook) final {
        timerHook_ = std::move(hook);
        timerHookChanged();
    }
    TimerHook timerHook() const final { return timerHook_; }

protected:
    // A new timer hook (or none) was set.
    virtual void timerHookChanged() {}

    PcMachine machine_;
    std::string operatorCall_;
    KeyboardHook keyboardHook_;
    MouseHook mouseHook_;
    TimerHook timerHook_;
};

}  // namespace molven::platform
