/*
 * Connects the logic's port accesses and delivery points to the attached devices. The device list
 * owns the devices and its order decides both who gets a disputed port and who is serviced first.
 * A delivery point updates the pass count, then services the devices, which may call back into
 * `raiseInterrupt` to run a vector.
 */
#include "platform/pc_machine.h"

#include "platform/uart_registers.h"

namespace molven::platform {

void PcMachine::attach(std::shared_ptr<PortDevice> device) {
    devices_.push_back(std::move(device));
    // Rebuilt whole on each attachment; as the search takes the first claimant, a later device
    // never displaces an earlier one.
    for (std::size_t port = 0; port < tabledPorts; ++port)
        portOwners_[port] = searchDevice(static_cast<std::uint16_t>(port));
}

PortDevice* PcMachine::searchDevice(std::uint16_t port) const {
    for (const auto& device : devices_) {
        if (device->claims(port)) return device.get();
    }
    return nullptr;
}

std::uint8_t PcMachine::inByteUntabled(std::uint16_t port) {
    PortDevice* device = searchDevice(port);
    return device ? device->read(port) : 0xFF;
}

void PcMachine::setInterruptVector(std::uint8_t vector, InterruptHandler handler) {
    vectors_[vector] = std::move(handler);
}

bool PcMachine::raiseInterrupt(std::uint8_t vector) {
    if (!interruptsEnabled_) return false;
    // A raise from inside the handler is refused unless the handler enables interrupts itself.
    interruptsEnabled_ = false;
    // A copy: the handler may replace its own vector.
    InterruptHandler handler = vectors_[vector];
    if (handler) handler();
    // Counted even when the vector is empty.
    ++interruptsRun_;
    interruptsEnabled_ = true;
    return true;
}

void PcMachine::deliverInterrupts(Poll poll) {
    // The polls mouse, wait, key count one pass, at the wait: `lastPoll_` is then no longer mouse
    // when the key poll comes.
    if (lastPoll_ == Poll::mouse && (poll == Poll::key || poll == Poll::wait)) {
        ++passes_;
        lastPassAfterWait_ = poll == Poll::wait;
    }
    // Delays and tones (the bell of a record, a notice) come inside a pass
    // and do not change where it is, nor does a program the pass started.
    if (poll != Poll::other && poll != Poll::program) lastPoll_ = poll;
    programRunning_ = poll == Poll::program;
    // Passes are counted above even while interrupts are disabled; only the servicing is skipped.
    if (!interruptsEnabled_) return;
    for (const auto& device : devices_) device->service(*this);
}

void PcMachine::postLinkEvent(LinkEvent event) {
    if (linkEvents_.size() >= linkEventLimit) linkEvents_.pop_front();
    linkEvents_.push_back(std::move(event));
}

std::optional<LinkEvent> PcMachine::takeLinkEvent() {
    if (linkEvents_.empty()) return std::nullopt;
    LinkEvent event = std::move(linkEvents_.front());
    linkEvents_.pop_front();
    return event;
}

std::vector<WaitHandle> PcMachine::waitHandles() const {
    std::vector<WaitHandle> handles;
    for (const auto& device : devices_) device->collectWaitHandles(handles);
    return handles;
}

std::optional<ServiceClock::time_point> PcMachine::nextServiceTime() const {
    std::optional<ServiceClock::time_point> earliest;
    for (const auto& device : devices_) {
        auto due = device->nextServiceTime();
        if (due && (!earliest || *due < *earliest)) earliest = due;
    }
    return earliest;
}

LinkTraits MachinePlatform::linkTraits(std::uint8_t port) {
    // Port 0 or one beyond the table gets the default traits, all false.
    if (port < 1 || port >= uart::portTable.size()) return {};
    return machine_.linkTraits(uart::portTable[port].base);
}

}  // namespace molven::platform
