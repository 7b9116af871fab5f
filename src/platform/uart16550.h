// An emulated 16550A UART at one COM port's eight I/O addresses, wired to
// a host link and to one line of the interrupt controllers.
//
// Register state is one set of fields; all reads go through `read` and all
// writes through `write`, each a switch on the register offset with the
// divisor latch (LCR bit 7) inside. Read side effects (taking a received
// byte, clearing a transmitter interrupt) happen only in `read`. After
// every change the interrupt state is derived again in `updateInterrupt`.
//
// Hidden state that a real chip also has: the receive FIFO (16 bytes, 1
// when the FIFOs are off) and the transmit FIFO. A byte written to THR is
// handed to the link at once when the link takes it; while the link
// refuses, it waits in the transmit FIFO and LSR shows THR and the
// transmitter not empty. A write to a full transmit FIFO is lost, as on
// the chip.
//
// The link is opened on the first access to the port's registers, so that
// a COM port nobody uses is never opened. A link that cannot be opened
// leaves the port without a UART: it reads FFh and ignores writes.
#pragma once

#include "platform/host_link.h"
#include "platform/pc_machine.h"
#include "platform/pic8259.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace molven::platform {

class Uart16550 final : public PortDevice {
public:
    using LinkFactory = std::function<std::unique_ptr<HostLink>()>;

    Uart16550(std::uint16_t base, int irq, std::shared_ptr<Pic8259> pic, LinkFactory openLink);
    ~Uart16550() override;

    bool claims(std::uint16_t port) const override { return port >= base_ && port < base_ + 8; }
    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;
    void service(PcMachine& machine) override;
    void collectWaitHandles(std::vector<WaitHandle>& out) const override;
    std::optional<ServiceClock::time_point> nextServiceTime() const override;

    // The link, once opened (null before the first access or when absent).
    HostLink* link() const { return link_.get(); }

private:
    bool present();
    std::uint8_t lineStatus();
    // The identification of the highest-priority pending interrupt
    // (IIR bits 0..3; 01h when none).
    std::uint8_t pendingInterrupt() const;
    void updateInterrupt();
    void flushTransmitter();
    void applyLineFormatIfChanged();
    std::size_t receiveCapacity() const { return (fcr_ & 0x01) ? 16 : 1; }

    std::uint16_t base_;
    int irq_;
    std::shared_ptr<Pic8259> pic_;
    LinkFactory openLink_;
    std::unique_ptr<HostLink> link_;
    bool opened_ = false;

    // Registers.
    std::uint8_t ier_ = 0;
    std::uint8_t fcr_ = 0;  // write-only on the chip; kept for IIR bits 6-7
    std::uint8_t lcr_ = 0;
    std::uint8_t mcr_ = 0;
    std::uint8_t scr_ = 0;
    std::uint8_t dll_ = 0x0C;  // 9600 bit/s, as a BIOS leaves it
    std::uint8_t dlm_ = 0;
    std::uint8_t lcrApplied_ = 0xFF;
    std::uint16_t divisorApplied_ = 0;
    // The transmitter-empty interrupt is pending until IIR is read or THR written.
    bool thrInterrupt_ = false;
    std::deque<std::uint8_t> receiveFifo_;
    std::deque<std::uint8_t> transmitFifo_;
};

}  // namespace molven::platform
