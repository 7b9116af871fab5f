#include "platform/uart16550.h"

#include "platform/uart_registers.h"

#include <array>

namespace molven::platform {

using namespace uart;

namespace {
constexpr std::size_t transmitCapacity = 16;

std::uint8_t comNumberAt(std::uint16_t base) {
    for (std::size_t n = 1; n < portTable.size(); ++n) {
        if (portTable[n].base == base) return static_cast<std::uint8_t>(n);
    }
    return 0;
}
// A byte the link refused is offered again this soon.
constexpr auto sendRetry = std::chrono::milliseconds(10);
// The timer's period: the most a held line waits for its next FIFO's worth.
constexpr auto tickPeriod = std::chrono::microseconds(54925);
}  // namespace

Uart16550::Uart16550(std::uint16_t base, int irq, std::shared_ptr<Pic8259> pic, LinkFactory openLink)
    : base_(base), irq_(irq), pic_(std::move(pic)), openLink_(std::move(openLink)), comNumber_(comNumberAt(base)) {}

Uart16550::~Uart16550() {
    if (pic_) pic_->setLine(irq_, this, false);
}

void Uart16550::openLink() {
    opened_ = true;
    if (openLink_) link_ = openLink_();
    if (link_) {
        lossesSeen_ = link_->losses();
        dcd_ = link_->carrier();
    }
}

// Only taking a byte, reading IIR and a byte sent from the transmit FIFO
// change what is pending; each derives the interrupt state itself.
std::uint8_t Uart16550::read(std::uint16_t port) {
    if (!link_) [[unlikely]]
        return readWithoutLink(port);
    const bool dlab = (lcr_ & LCR_DLAB) != 0;
    switch (port - base_) {
    case RBR: return dlab ? dll_ : takeReceivedByte();  // DLL with DLAB
    case IER: return dlab ? dlm_ : ier_;                // DLM with DLAB
    case IIR: return interruptIdentification();
    case LCR: return lcr_;
    case MCR: return mcr_;
    case LSR: return lineStatus();
    case MSR: return modemStatusValue();
    case SCR: return scr_;
    default: return 0;
    }
}

// LSR then RBR, while LSR shows DR: with DLAB clear and nothing waiting to
// be sent, reading LSR has no side effect and shows DR while the receive
// FIFO holds a byte, so the run is the FIFO's oldest bytes. Any other run
// is made read by read.
std::size_t Uart16550::readWhileReady(std::uint16_t statusPort, std::uint8_t readyMask, std::uint16_t dataPort,
                                      std::span<std::uint8_t> out) {
    if (!link_ || statusPort != base_ + LSR || dataPort != base_ + RBR || readyMask != LSR_DR || (lcr_ & LCR_DLAB) ||
        !transmitFifo_.empty()) {
        return PortDevice::readWhileReady(statusPort, readyMask, dataPort, out);
    }
    const std::size_t count = std::min(out.size(), receiveFifo_.size());
    receiveFifo_.take(out.data(), count);
    if (count > 0 && receiveFifo_.empty()) updateInterrupt();
    return count;
}

std::uint8_t Uart16550::readWithoutLink(std::uint16_t port) {
    if (opened_) return 0xFF;
    openLink();
    return link_ ? read(port) : 0xFF;
}

void Uart16550::write(std::uint16_t port, std::uint8_t value) {
    if (!present()) return;
    const bool dlab = (lcr_ & LCR_DLAB) != 0;
    switch (port - base_) {
    case THR:  // DLL with DLAB
        if (dlab) {
            dll_ = value;
        } else {
            transmitByte(value);
        }
        break;
    case IER:  // DLM with DLAB
        if (dlab) {
            dlm_ = value;
        } else {
            writeInterruptEnable(value);
        }
        break;
    case FCR: writeFifoControl(value); break;
    case LCR:
        lcr_ = value;
        if (!(lcr_ & LCR_DLAB)) applyLineFormatIfChanged();
        break;
    case MCR: writeModemControl(value); break;
    case SCR: scr_ = value; break;
    default:  // LSR and MSR are not written
        break;
    }
    updateInterrupt();
}

// --- the register accesses with more to them than a field ---

std::uint8_t Uart16550::takeReceivedByte() {
    if (receiveFifo_.empty()) return 0;
    const std::uint8_t value = receiveFifo_.pop();
    // While bytes are left the receive interrupt stays pending as it was.
    if (receiveFifo_.empty()) return lastReceivedByteTaken(value);
    return value;
}

std::uint8_t Uart16550::lastReceivedByteTaken(std::uint8_t value) {
    updateInterrupt();
    return value;
}

std::uint8_t Uart16550::interruptIdentification() {
    std::uint8_t value = pendingInterrupt();
    if (value == IIR_THRI) {
        thrInterrupt_ = false;  // reading IIR ends it
        updateInterrupt();
    }
    if (fcr_ & FCR_ENABLE) value |= IIR_FIFO_ON;
    return value;
}

// In loopback the byte comes back as received; otherwise it waits in the
// transmit FIFO for the link (a write to a full FIFO is lost, as on the chip).
void Uart16550::transmitByte(std::uint8_t value) {
    thrInterrupt_ = false;
    if (mcr_ & MCR_LOOP) {
        if (receiveFifo_.size() < receiveCapacity()) receiveFifo_.push(value);
    } else if (transmitFifo_.size() < ((fcr_ & FCR_ENABLE) ? transmitCapacity : 1)) {
        transmitFifo_.push_back(value);
        flushTransmitter();
    }
    if ((ier_ & IER_ETBEI) && transmitFifo_.empty()) thrInterrupt_ = true;
}

void Uart16550::writeInterruptEnable(std::uint8_t value) {
    // Enabling the THR interrupt with THR empty raises it at once.
    if ((value & IER_ETBEI) && !(ier_ & IER_ETBEI) && transmitFifo_.empty()) thrInterrupt_ = true;
    ier_ = value & uart::IER_MASK;
}

void Uart16550::writeFifoControl(std::uint8_t value) {
    const bool toggled = ((fcr_ ^ value) & FCR_ENABLE) != 0;
    if (toggled || (value & FCR_CLEAR_RECEIVE)) receiveFifo_.clear();
    if (toggled || (value & FCR_CLEAR_TRANSMIT)) transmitFifo_.clear();
    fcr_ = value & uart::FCR_KEPT;  // the clear bits do not stay set
}

void Uart16550::writeModemControl(std::uint8_t value) {
    // In loopback the chip holds its modem outputs inactive: the link sees
    // DTR and RTS off until loopback ends.
    auto lines = [](std::uint8_t mcr) { return (mcr & MCR_LOOP) ? 0 : mcr & (MCR_DTR | MCR_RTS); };
    const int old = lines(mcr_);
    mcr_ = value & uart::MCR_MASK;
    if (const int now = lines(mcr_); now != old) link_->setModemLines(now & MCR_DTR, now & MCR_RTS);
}

std::uint8_t Uart16550::modemStatusValue() {
    if (mcr_ & MCR_LOOP) {
        // Loopback: the outputs come back as the inputs.
        return static_cast<std::uint8_t>(((mcr_ & MCR_RTS) ? MSR_CTS : 0) | ((mcr_ & MCR_DTR) ? MSR_DSR : 0) |
                                         ((mcr_ & MCR_OUT1) ? MSR_RI : 0) | ((mcr_ & MCR_OUT2) ? MSR_DCD : 0));
    }
    followCarrier();
    const ModemStatus status = link_->modemStatus();
    const auto value = static_cast<std::uint8_t>((status.cts ? MSR_CTS : 0) | (status.dsr ? MSR_DSR : 0) |
                                                 (dcd_ ? MSR_DCD : 0) | msrDelta_);
    // Reading MSR clears its delta bits; a loss is now known to the driver.
    msrDelta_ = 0;
    if (lossState_ == LossState::unread) lossState_ = LossState::read;
    return value;
}

std::uint8_t Uart16550::lineStatus() {
    if (!transmitFifo_.empty()) return lineStatusAfterSending();
    return static_cast<std::uint8_t>((receiveFifo_.empty() ? 0 : LSR_DR) | LSR_THRE | LSR_TEMT);
}

std::uint8_t Uart16550::lineStatusAfterSending() {
    sendWaitingBytes();
    std::uint8_t value = receiveFifo_.empty() ? 0 : LSR_DR;
    if (transmitFifo_.empty()) value |= LSR_THRE | LSR_TEMT;
    return value;
}

void Uart16550::driveLine(bool high) {
    lineHigh_ = high;
    if (pic_) pic_->setLine(irq_, this, high);
}

void Uart16550::sendWaitingBytes() {
    while (!transmitFifo_.empty() && link_->send(transmitFifo_.front())) transmitFifo_.pop_front();
    if (transmitFifo_.empty() && (ier_ & IER_ETBEI)) thrInterrupt_ = true;
    updateInterrupt();
}

void Uart16550::applyLineFormatIfChanged() {
    auto divisor = static_cast<std::uint16_t>(dlm_ << 8 | dll_);
    auto format = static_cast<std::uint8_t>(lcr_ & uart::LCR_FORMAT);
    if (divisor == divisorApplied_ && format == lcrApplied_) return;
    divisorApplied_ = divisor;
    lcrApplied_ = format;
    link_->applyLineFormat(divisor, format);
}

void Uart16550::service(PcMachine& machine) {
    if (!link_) return;
    link_->service();
    flushTransmitter();
    pace(machine);
    followCarrier();
    receiveFromLink(machine);
    updateInterrupt();
    if (pic_) pic_->deliver(machine);
    forwardEvents(machine);
}

void Uart16550::pace(const PcMachine& machine) {
    if (machine.passes() != passesSeen_) {
        passesSeen_ = machine.passes();
        if (lossState_ == LossState::read) lossState_ = LossState::none;
        holding_ = machine.lastPassAfterWait() && takenSinceGrant_ > 0;
        if (!holding_) grant(drainPointAllowance);
    }
    if (machine.programRunning()) holding_ = true;
    if (machine.ticks() != ticksSeen_) {
        ticksSeen_ = machine.ticks();
        if (holding_) grant(fifoSize);
    }
}

void Uart16550::grant(std::size_t bytes) {
    allowance_ = bytes;
    takenSinceGrant_ = 0;
}

void Uart16550::followCarrier() {
    if (const std::uint32_t losses = link_->losses(); losses != lossesSeen_) {
        lossesSeen_ = losses;
        lossState_ = LossState::unread;
    }
    const bool dcd = lossState_ == LossState::none && link_->carrier();
    if (dcd != dcd_) msrDelta_ |= MSR_DDCD;
    dcd_ = dcd;
}

bool Uart16550::mayReceive() const {
    return !(mcr_ & MCR_LOOP) && lossState_ == LossState::none && allowance_ > 0 &&
           receiveFifo_.size() < receiveCapacity();
}

// At most the allowance, a FIFO's worth at a time; the handler empties the
// FIFO into the ring buffer after each fill.
// The carrier is followed after every receive: a link counts a loss when
// it has handed over the last byte before it.
void Uart16550::receiveFromLink(PcMachine& machine) {
    std::array<std::uint8_t, fifoSize> chunk;
    while (mayReceive()) {
        const std::size_t room = std::min(receiveCapacity() - receiveFifo_.size(), allowance_);
        const std::size_t got = link_->receive(chunk.data(), room);
        if (got == 0) {
            followCarrier();
            break;
        }
        receiveFifo_.append(chunk.data(), got);
        allowance_ -= got;
        takenSinceGrant_ += got;
        updateInterrupt();
        if (pic_) pic_->deliver(machine);
        followCarrier();
    }
}

void Uart16550::forwardEvents(PcMachine& machine) {
    if (!link_->hasEvents()) return;
    for (LinkEvent& event : link_->takeEvents()) {
        event.port = comNumber_;
        machine.postLinkEvent(std::move(event));
    }
}

void Uart16550::collectWaitHandles(std::vector<WaitHandle>& out) const {
    if (!link_) return;
    std::size_t first = out.size();
    link_->collectWaitHandles(out);
    // While no byte may be taken (the FIFO full, the allowance used up, a
    // loss not yet seen) waking for input would only spin.
    if (mayReceive()) return;
    for (std::size_t i = first; i < out.size(); ++i) out[i].readable = false;
    std::erase_if(out, [](const WaitHandle& handle) { return !handle.readable && !handle.writable; });
}

std::optional<ServiceClock::time_point> Uart16550::nextServiceTime() const {
    if (!link_) return std::nullopt;
    auto due = link_->nextServiceTime();
    if (!transmitFifo_.empty()) {
        auto retry = ServiceClock::now() + sendRetry;
        if (!due || retry < *due) due = retry;
    }
    // While the loop is held, the next FIFO's worth comes with the next tick.
    if (holding_ && allowance_ == 0) {
        auto tick = ServiceClock::now() + tickPeriod;
        if (!due || tick < *due) due = tick;
    }
    return due;
}

}  // namespace molven::platform
