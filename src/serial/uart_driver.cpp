#include "serial/uart_driver.h"

#include "base/ascii.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace molven::serial {

namespace {
// Polls of LSR before the wait for the transmitter starts to sleep, and
// the sleeps of 1 ms after which a byte is given up (about a second).
constexpr int transmitterSpins = 64;
constexpr int transmitterWaitMs = 1000;

std::uint16_t advance(std::uint16_t index) {
    return index == ringBufferSize ? 1 : static_cast<std::uint16_t>(index + 1);
}
}  // namespace

std::uint16_t divisorFor(double speed) {
    // A speed of 0 (no SPEED line) or below 2 bit/s would divide by zero or
    // overflow the 16-bit latch; the slowest divisor is used then.
    if (!(speed >= 2.0)) return 0xFFFF;
    double divisor = std::round(divisorBase / speed);  // halves away from zero
    if (divisor < 1) return 1;
    return static_cast<std::uint16_t>(divisor);
}

std::uint8_t lineFormatFor(std::uint8_t dataBits, std::uint8_t stopBits, char parityLetter) {
    // Word length in bits 0-1 only: data bits outside 5..8 (0 when the
    // configuration has no DATABITS line) must not reach DLAB.
    auto format = static_cast<std::uint8_t>((dataBits - 5) & LCR_WLS);
    if (stopBits == 2) format |= LCR_STB;
    char parity = base::upperAscii(parityLetter);
    if (parity == 'U') format |= LCR_PEN;
    if (parity == 'G') format |= LCR_PEN | LCR_EPS;
    return format;
}

SerialPort::SerialPort(platform::Platform& platform, const config::Settings& settings,
                       const config::MessageTable& messages)
    : platform_(platform), settings_(settings), messages_(messages) {}

SerialPort::~SerialPort() {
    // The vector must not keep a handler into a destroyed object.
    closePort();
}

base::StartResult SerialPort::openConfiguredPort() {
    if (!probePort(settings_.port)) {
        return base::FatalLine{"*** COM" + std::to_string(settings_.port) + " " +
                               messages_.entry(config::Message::portSilent) + " !"};
    }
    openPort(settings_.port, static_cast<double>(settings_.speed), settings_.dataBits, settings_.parity,
             settings_.stopBits, settings_.handshake);
    sendByte(3);
    sendByte(13);
    return std::nullopt;
}

bool SerialPort::probePort(std::uint8_t port) {
    if (port < 1 || port > 4) return false;
    const std::uint16_t portBase = portTable[port].base;
    std::uint8_t lsr = platform_.inByte(portBase + LSR);
    if ((lsr & (LSR_THRE | LSR_TEMT)) != (LSR_THRE | LSR_TEMT) || lsr == 0xFF) return false;
    platform_.outByte(portBase + FCR, 0x00);
    std::uint8_t iir = platform_.inByte(portBase + IIR);
    platform_.outByte(portBase + FCR, FCR_FIFO_TRIGGER8);
    return iir <= 7;
}

void SerialPort::openPort(std::uint8_t port, double speed, std::uint8_t dataBits, char parityLetter,
                          std::uint8_t stopBits, char handshakeLetter) {
    if (portOpen_) return;
    if (!probePort(port)) return;

    currentPort_ = port;
    lineSpeed_ = speed;
    dataBits_ = dataBits;
    parityLetter_ = base::upperAscii(parityLetter);
    stopBits_ = stopBits;
    handshakeLetter_ = base::upperAscii(handshakeLetter);
    headIndex_ = 1;
    tailIndex_ = 1;
    byteCount_ = 0;
    sendAllowed_ = true;
    receiveRunning_ = true;
    carrierLost_ = false;
    receiverHeld_ = false;
    controllerIndex_ = irq() < 8 ? 1 : 2;
    if (handshakeLetter_ != 'K' && handshakeLetter_ != 'H' && handshakeLetter_ != 'S') handshakeLetter_ = 'K';
    hardwareHandshake_ = handshakeLetter_ == 'H';
    softwareHandshake_ = handshakeLetter_ == 'S';

    saveUartState();
    holdWhenFull_ = platform_.linkTraits(port).holdsUnread;
    hookInterrupt();
    programLine();
    if (softwareHandshake_) sendByte(XON);
    portOpen_ = true;
}

void SerialPort::saveUartState() {
    savedLcr_ = in(LCR);
    savedMcr_ = in(MCR);
    savedIer_ = in(IER);
    out(LCR, in(LCR) | LCR_DLAB);
    savedDll_ = in(DLL);
    savedDlm_ = in(DLM);
    out(LCR, savedLcr_);
}

void SerialPort::hookInterrupt() {
    const IrqEntry entry = irqEntry(irq());
    platform_.disableInterrupts();
    savedVector_ = platform_.interruptVector(entry.vector);
    savedMask_ = platform_.inByte(entry.commandPort + 1);
    platform_.setInterruptVector(entry.vector, [this] { receiveHandler(); });
    platform_.outByte(entry.commandPort + 1, static_cast<std::uint8_t>(savedMask_ & ~entry.maskBit));
    // IRQ 1 lowest: the serial lines are served before the timer and the keyboard.
    platform_.outByte(PIC1_COMMAND, PIC_PRIORITY_AT_OPEN);
    platform_.enableInterrupts();
}

void SerialPort::programLine() {
    const std::uint16_t divisor = divisorFor(lineSpeed_);
    const std::uint8_t format = lineFormatFor(dataBits_, stopBits_, parityLetter_);
    flushUart();
    out(LCR, in(LCR) | LCR_DLAB);
    out(DLL, static_cast<std::uint8_t>(divisor & 0xFF));
    out(DLM, static_cast<std::uint8_t>(divisor >> 8));
    out(LCR, format);
    out(FCR, FCR_FIFO_TRIGGER8);
    out(IER, IER_ERBFI);
    out(MCR, MCR_DTR | MCR_RTS | MCR_OUT2);
}

void SerialPort::flushUart() {
    if (!probePort(currentPort_)) return;
    for (int reads = 0; reads < flushDrainLimit && in(LSR) != (LSR_THRE | LSR_TEMT); ++reads) in(RBR);
    std::uint8_t ier = in(IER);
    out(IER, 0x00);
    for (int pass = 0; pass < flushInterruptPasses && in(IIR) == IIR_MSI; ++pass) {
        if ((in(IIR)&IIR_LINE_STATUS) == IIR_LINE_STATUS) {
            in(LSR);
            endOfInterrupt();
        }
        if ((in(IIR)&IIR_RECEIVED) != 0) {
            in(RBR);
            endOfInterrupt();
        }
        if (in(IIR) == IIR_MSI) {
            readModemStatus();
            endOfInterrupt();
        }
    }
    out(IER, ier);
}

void SerialPort::endOfInterrupt() {
    if (controllerIndex_ == 2) {
        platform_.outByte(PIC2_COMMAND, static_cast<std::uint8_t>(PIC_SPECIFIC_EOI + (irq() & 7)));
        platform_.outByte(PIC1_COMMAND, PIC_SPECIFIC_EOI + 2);
    } else {
        platform_.outByte(PIC1_COMMAND, static_cast<std::uint8_t>(PIC_SPECIFIC_EOI + irq()));
    }
}

void SerialPort::putIntoRing(std::uint8_t b) {
    ringBuffer_[headIndex_ - 1] = b;
    headIndex_ = advance(headIndex_);
    ++byteCount_;
    if (byteCount_ > ringBufferSize) {
        // Full: the new byte took the oldest byte's slot.
        tailIndex_ = advance(tailIndex_);
        byteCount_ = ringBufferSize;
    }
}

void SerialPort::putRunIntoRing(const std::uint8_t* bytes, std::size_t count) {
    if (byteCount_ + count > ringBufferSize) {
        // Some take the oldest bytes' slots: one at a time.
        for (std::size_t i = 0; i < count; ++i) putIntoRing(bytes[i]);
        return;
    }
    const std::size_t first = std::min<std::size_t>(count, ringBufferSize - (headIndex_ - 1));
    std::memcpy(ringBuffer_.data() + (headIndex_ - 1), bytes, first);
    std::memcpy(ringBuffer_.data(), bytes + first, count - first);
    headIndex_ = static_cast<std::uint16_t>((headIndex_ - 1 + count) % ringBufferSize + 1);
    byteCount_ = static_cast<std::uint16_t>(byteCount_ + count);
}

void SerialPort::setRts() { out(MCR, in(MCR) | MCR_RTS); }

void SerialPort::clearRts() { out(MCR, in(MCR) & static_cast<std::uint8_t>(~MCR_RTS)); }

std::size_t SerialPort::nextRunLength() const {
    std::size_t length = receiveRun;
    if (holdWhenFull_) length = std::min<std::size_t>(length, ringBufferSize - byteCount_);
    if (hardwareHandshake_ || softwareHandshake_) {
        // Past the mark every byte stops the node again, as it comes.
        length = std::min<std::size_t>(length, byteCount_ < highWaterMark ? highWaterMark - byteCount_ : 1);
    }
    return length;
}

void SerialPort::holdReceiver() {
    out(IER, 0x00);
    receiverHeld_ = true;
}

void SerialPort::releaseReceiver() {
    if (!receiverHeld_ || byteCount_ >= ringBufferSize) return;
    receiverHeld_ = false;
    out(IER, IER_ERBFI);
}

bool SerialPort::keepRun(const std::uint8_t* bytes, std::size_t count) {
    if (!softwareHandshake_) {
        putRunIntoRing(bytes, count);
        return count > 0;
    }
    bool lastKept = false;
    for (std::size_t i = 0; i < count; ++i) {
        lastKept = bytes[i] != XOFF && bytes[i] != XON;
        if (lastKept) {
            putIntoRing(bytes[i]);
        } else {
            sendAllowed_ = bytes[i] == XON;
        }
    }
    return lastKept;
}

void SerialPort::receiveHandler() {
    in(LSR);  // clears latched line errors; the value is not used
    const bool flowControl = hardwareHandshake_ || softwareHandshake_;
    std::array<std::uint8_t, receiveRun> run;
    for (;;) {
        const std::size_t length = nextRunLength();
        if (length == 0) {
            holdReceiver();
            break;
        }
        const std::size_t got =
            platform_.inBytesWhileReady(base() + LSR, LSR_DR, base() + RBR, std::span(run.data(), length));
        const bool lastKept = keepRun(run.data(), got);
        // Only a run's last byte can reach the mark, and only a byte kept
        // in the ring stops the node (in a handshake mode).
        if (flowControl && lastKept && byteCount_ >= highWaterMark) {
            if (hardwareHandshake_) clearRts();
            if (softwareHandshake_) sendByte(XOFF);
            receiveRunning_ = false;
        }
        if (got < length) break;  // the run ended on LSR without DR
    }
    endOfInterrupt();
    platform_.enableInterrupts();
}

std::uint8_t SerialPort::readByte() {
    platform_.disableInterrupts();
    std::uint8_t b = 0;
    if (byteCount_ > 0) {
        b = ringBuffer_[tailIndex_ - 1];
        tailIndex_ = advance(tailIndex_);
        --byteCount_;
    }
    resumeWhenEmpty();
    releaseReceiver();
    platform_.enableInterrupts();
    return b;
}

std::size_t SerialPort::readBytes(std::span<std::uint8_t> out) {
    platform_.disableInterrupts();
    const std::size_t count = std::min<std::size_t>(byteCount_, out.size());
    // Slot n is ringBuffer_[n - 1]: the oldest bytes up to slot 4096, then
    // from slot 1 on.
    if (count > 0) {
        const std::size_t first = std::min<std::size_t>(count, ringBufferSize - (tailIndex_ - 1));
        std::memcpy(out.data(), ringBuffer_.data() + (tailIndex_ - 1), first);
        if (count > first) std::memcpy(out.data() + first, ringBuffer_.data(), count - first);
        tailIndex_ = static_cast<std::uint16_t>((tailIndex_ - 1 + count) % ringBufferSize + 1);
        byteCount_ = static_cast<std::uint16_t>(byteCount_ - count);
    }
    resumeWhenEmpty();
    releaseReceiver();
    platform_.enableInterrupts();
    return count;
}

void SerialPort::resumeWhenEmpty() {
    if (!receiveRunning_ && byteCount_ == resumeLevel) {
        if (softwareHandshake_) sendByte(XON);
        if (hardwareHandshake_) setRts();
        receiveRunning_ = true;
    }
}

std::uint8_t SerialPort::readModemStatus() {
    const std::uint8_t msr = in(MSR);
    if ((msr & MSR_DDCD) && !(msr & MSR_DCD)) carrierLost_ = true;
    return msr;
}

bool SerialPort::takeCarrierLoss() {
    if (!portOpen_) return false;
    readModemStatus();
    const bool lost = carrierLost_;
    carrierLost_ = false;
    return lost;
}

bool SerialPort::carrierPresent() {
    if (!portOpen_) return false;
    return (readModemStatus() & MSR_DCD) != 0;
}

bool SerialPort::waitForTransmitter() {
    for (int spins = 0; spins < transmitterSpins; ++spins) {
        if (in(LSR)&LSR_TEMT) return true;
    }
    for (int waited = 0; waited < transmitterWaitMs; ++waited) {
        platform_.delay(1);
        if (in(LSR)&LSR_TEMT) return true;
    }
    return false;
}

void SerialPort::sendByte(std::uint8_t b) {
    if (hardwareHandshake_) {
        // One read of MSR for each line, CTS first.
        const bool cts = (readModemStatus() & MSR_CTS) != 0;
        const bool dsr = (readModemStatus() & MSR_DSR) != 0;
        sendAllowed_ = cts && dsr;
    }
    if (!sendAllowed_) return;
    out(THR, b);
    // Bounded: a link that cannot take the byte within about a second
    // loses it, as a byte the handshake forbids is lost, and the program
    // goes on. The byte is taken out of the transmit FIFO, so that it does
    // not reach the node after all, seconds later.
    if (!waitForTransmitter()) out(FCR, FCR_FIFO_TRIGGER8 | FCR_CLEAR_TRANSMIT);
}

void SerialPort::closePort() {
    if (!portOpen_) return;
    out(IER, 0x00);
    out(MCR, 0x00);
    flushUart();
    const IrqEntry entry = irqEntry(irq());
    platform_.disableInterrupts();
    platform_.outByte(entry.commandPort + 1, savedMask_);
    platform_.setInterruptVector(entry.vector, savedVector_);
    platform_.outByte(PIC1_COMMAND, PIC_PRIORITY_AT_CLOSE);
    hardwareHandshake_ = false;
    softwareHandshake_ = false;
    out(LCR, in(LCR) | LCR_DLAB);
    out(DLL, savedDll_);
    out(DLM, savedDlm_);
    out(LCR, savedLcr_);
    out(IER, savedIer_);
    platform_.enableInterrupts();
    flushUart();
    out(MCR, savedMcr_);
    out(FCR, 0x00);
    portOpen_ = false;
}

}  // namespace molven::serial
