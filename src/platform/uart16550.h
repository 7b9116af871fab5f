// An emulated 16550A UART at one COM port's eight I/O addresses, wired to
// a host link and to one line of the interrupt controllers.
//
// Register state is one set of fields; all reads go through `read` (or
// `readWhileReady`, a run of them) and all writes through `write`, each a switch on the register offset with the
// divisor latch (LCR bit 7) inside. Read side effects (taking a received
// byte, clearing a transmitter interrupt) happen only in `read`. The
// interrupt state is derived again in `updateInterrupt` after every write,
// after each read that changes what is pending (the last received byte
// taken, a transmitter interrupt read from IIR) and after bytes arrive or
// leave. The receive handler's two reads for each byte (LSR, RBR) are the
// hot path: they move a field or two and derive nothing while bytes are
// left in the FIFO.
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
//
// Pacing. A real line brings one byte per character time while the main
// loop drains the whole ring buffer on every pass, so the ring never fills
// while the loop runs. The emulation keeps to that: between two drain
// points at most four receive FIFO fills (64 bytes, far below the ring's
// high-water mark) are taken from the link, so that a busy node costs a
// pass of the loop per 64 bytes rather than per 16. The UART cannot see the driver's ring buffer; it learns of the
// drain points from the passes of the logic's loop that the machine counts
// (pc_machine.h). A pass that did something ends, on the main screen, with
// the ring drained; a pass that found nothing ends in a wait with the ring
// empty. So a new pass is a drain point, unless it begins with a wait
// while bytes taken since the last drain point are still undrained: then a
// modal screen holds the loop, and the line runs slow, one FIFO's worth
// per timer tick (about 290 bytes a second), so that the ring fills as on
// a slow wire until the handshake holds the node back (mode "K": until
// bytes are lost). The same holds while a program the logic started runs.
// While no more may be taken, the UART does not wait on the link's input
// either, so a flood costs no CPU; it asks to be served at the next tick.
//
// Carrier. MSR DCD is on while the link's far end is there, and MSR bit 3
// (DDCD) latches each change of DCD until MSR is read. When the link
// counts a loss, DCD goes off and stays off until MSR has been read (so
// the driver cannot miss the loss), and no byte of the link's next session
// is taken until the logic's next pass begins after that read: the logic
// has taken every byte of the lost session and seen the loss before the
// first byte of the next one arrives. The delta bits of CTS, DSR and RI
// are never set.
//
// The link's changes of state are posted to the machine with this port's
// COM number.
#pragma once

#include "platform/host_link.h"
#include "platform/pc_machine.h"
#include "platform/pic8259.h"
#include "platform/uart_registers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>

namespace molven::platform {

// The chip's receive FIFO: a ring of 16 bytes, oldest first.
class ReceiveFifo {
public:
    static constexpr std::size_t capacity = 16;
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The caller keeps to the capacity.
    void push(std::uint8_t value) {
        bytes_[(first_ + count_) % capacity] = value;
        ++count_;
    }
    // The caller keeps to the capacity.
    void append(const std::uint8_t* data, std::size_t count) {
        const std::size_t at = (first_ + count_) % capacity;
        const std::size_t before = std::min(count, capacity - at);
        std::memcpy(bytes_.data() + at, data, before);
        if (count > before) std::memcpy(bytes_.data(), data + before, count - before);
        count_ += count;
    }
    // The oldest `count` bytes into `out`; the caller keeps to the size.
    void take(std::uint8_t* out, std::size_t count) {
        const std::size_t before = std::min(count, capacity - first_);
        std::memcpy(out, bytes_.data() + first_, before);
        if (count > before) std::memcpy(out + before, bytes_.data(), count - before);
        first_ = (first_ + count) % capacity;
        count_ -= count;
    }
    std::uint8_t pop() {
        const std::uint8_t value = bytes_[first_];
        first_ = (first_ + 1) % capacity;
        --count_;
        return value;
    }
    void clear() { first_ = count_ = 0; }

private:
    std::array<std::uint8_t, capacity> bytes_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

class Uart16550 final : public PortDevice {
public:
    using LinkFactory = std::function<std::unique_ptr<HostLink>()>;

    Uart16550(std::uint16_t base, int irq, std::shared_ptr<Pic8259> pic, LinkFactory openLink);
    ~Uart16550() override;

    bool claims(std::uint16_t port) const override { return port >= base_ && port < base_ + 8; }
    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;
    // The receive handler's run of LSR and RBR reads in one step.
    std::size_t readWhileReady(std::uint16_t statusPort, std::uint8_t readyMask, std::uint16_t dataPort,
                               std::span<std::uint8_t> out) override;
    void service(PcMachine& machine) override;
    void collectWaitHandles(std::vector<WaitHandle>& out) const override;
    std::optional<ServiceClock::time_point> nextServiceTime() const override;

    // The link, once opened (null before the first access or when absent).
    HostLink* link() const { return link_.get(); }
    LinkTraits linkTraits(std::uint16_t port) const override {
        (void)port;
        return link_ ? link_->traits() : LinkTraits{};
    }

private:
    enum class LossState : std::uint8_t { none, unread, read };

    bool present() {
        if (!opened_) openLink();
        return link_ != nullptr;
    }
    void openLink();
    // A read before the link is open opens it, and reads FFh without one.
    [[gnu::noinline]] std::uint8_t readWithoutLink(std::uint16_t port);
    // The parts of the read and write paths that do more than move a field;
    // the side effects of a read happen only here, reached from `read`.
    std::uint8_t takeReceivedByte();
    // The rarer halves of the two reads for each received byte, out of
    // `read` (so that its common path needs no frame): the last byte of
    // the FIFO taken, LSR read while bytes wait to be sent.
    [[gnu::noinline]] std::uint8_t lastReceivedByteTaken(std::uint8_t value);
    [[gnu::noinline]] std::uint8_t lineStatusAfterSending();
    std::uint8_t interruptIdentification();
    void transmitByte(std::uint8_t value);
    void writeInterruptEnable(std::uint8_t value);
    void writeFifoControl(std::uint8_t value);
    void writeModemControl(std::uint8_t value);
    std::uint8_t lineStatus();
    // The identification of the highest-priority pending interrupt
    // (IIR bits 0..3; 01h when none). Priority as on the chip; line-status
    // and modem-status interrupts are never raised, as no line errors or
    // modem changes are reported.
    std::uint8_t pendingInterrupt() const {
        if ((ier_ & uart::IER_ERBFI) && !receiveFifo_.empty()) {
            const std::size_t trigger = (fcr_ & uart::FCR_ENABLE) ? triggerLevels[fcr_ >> 6] : 1;
            return receiveFifo_.size() >= trigger ? uart::IIR_RDI : uart::IIR_CTI;
        }
        if ((ier_ & uart::IER_ETBEI) && thrInterrupt_) return uart::IIR_THRI;
        return uart::IIR_NO_INT;
    }
    // The controller hears only changes of the line.
    void updateInterrupt() {
        // OUT2 gates the UART's interrupt output onto the bus, as on the PC.
        const bool line = pendingInterrupt() != uart::IIR_NO_INT && (mcr_ & uart::MCR_OUT2) && !(mcr_ & uart::MCR_LOOP);
        if (line != lineHigh_) driveLine(line);
    }
    void driveLine(bool high);
    // Hands the transmit FIFO to the link as far as it takes it.
    void flushTransmitter() {
        if (!transmitFifo_.empty()) sendWaitingBytes();
    }
    void sendWaitingBytes();
    void applyLineFormatIfChanged();
    std::size_t receiveCapacity() const { return (fcr_ & uart::FCR_ENABLE) ? fifoSize : 1; }
    // How much the link may still bring, from the passes and ticks of `machine`.
    void pace(const PcMachine& machine);
    void grant(std::size_t bytes);
    // DCD and its delta bit from the link's carrier and losses.
    void followCarrier();
    void receiveFromLink(PcMachine& machine);
    void forwardEvents(PcMachine& machine);
    std::uint8_t modemStatusValue();
    bool mayReceive() const;

    static constexpr std::size_t fifoSize = ReceiveFifo::capacity;
    // What the line may bring between two drain points of a running loop:
    // a few FIFO fills, far below the ring's high-water mark, so that a
    // busy node costs a pass of the loop per 64 bytes, not per 16.
    static constexpr std::size_t drainPointAllowance = 4 * fifoSize;
    static constexpr std::array<std::size_t, 4> triggerLevels{1, 4, 8, 14};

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
    // The level this UART last drove its interrupt line to; the controller
    // is told only of changes.
    bool lineHigh_ = false;
    ReceiveFifo receiveFifo_;
    std::deque<std::uint8_t> transmitFifo_;

    // Pacing: bytes the link may still bring before the next drain point.
    std::uint8_t comNumber_ = 0;
    std::size_t allowance_ = drainPointAllowance;
    std::size_t takenSinceGrant_ = 0;
    bool holding_ = false;  // a modal screen holds the loop: one FIFO's worth per tick
    std::uint64_t passesSeen_ = 0;
    std::uint64_t ticksSeen_ = 0;
    // Carrier.
    std::uint32_t lossesSeen_ = 0;
    LossState lossState_ = LossState::none;
    bool dcd_ = false;
    std::uint8_t msrDelta_ = 0;
};

}  // namespace molven::platform
