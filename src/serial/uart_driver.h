// The serial link to the cluster node: the UART driver with its ring
// buffer, flow control and polled sending.
//
// The driver programs an 8250/16450/16550 UART and the 8259 interrupt
// controller through the platform's port I/O, interrupt vectors and
// interrupt flag, and nothing else. Received bytes are taken by the
// receive handler (installed on the port's interrupt vector) into a ring
// buffer of 4096 slots, numbered 1 to 4096; the main loop takes them one at
// a time. In the handshake modes "H" (RTS/CTS) and "S" (XON/XOFF) the node
// is stopped when 3840 bytes wait and resumed only when the buffer is empty.
//
// The handler runs with interrupts disabled; readByte disables them around
// its update of the ring buffer, so the two never meet half way.
#pragma once

#include "config/configuration.h"
#include "config/message_table.h"
#include "core/fatal.h"
#include "platform/platform.h"

#include <array>
#include <cstdint>

namespace molven::serial {

// UART registers, as offsets from the port's base address.
inline constexpr std::uint16_t RBR = 0;  // read: receive buffer (DLAB = 0)
inline constexpr std::uint16_t THR = 0;  // write: transmit holding register (DLAB = 0)
inline constexpr std::uint16_t DLL = 0;  // read/write: divisor latch low byte (DLAB = 1)
inline constexpr std::uint16_t IER = 1;  // read/write: interrupt enable (DLAB = 0)
inline constexpr std::uint16_t DLM = 1;  // read/write: divisor latch high byte (DLAB = 1)
inline constexpr std::uint16_t IIR = 2;  // read: interrupt identification
inline constexpr std::uint16_t FCR = 2;  // write: FIFO control
inline constexpr std::uint16_t LCR = 3;  // read/write: line control
inline constexpr std::uint16_t MCR = 4;  // read/write: modem control
inline constexpr std::uint16_t LSR = 5;  // read: line status
inline constexpr std::uint16_t MSR = 6;  // read: modem status

inline constexpr std::uint8_t LCR_DLAB = 0x80;  // LCR: divisor latch access
inline constexpr std::uint8_t LCR_STB = 0x04;   // LCR: two stop bits
inline constexpr std::uint8_t LCR_PEN = 0x08;   // LCR: parity enable
inline constexpr std::uint8_t LCR_EPS = 0x10;   // LCR: even parity select
inline constexpr std::uint8_t LSR_DR = 0x01;    // LSR: received data ready
inline constexpr std::uint8_t LSR_THRE = 0x20;  // LSR: transmit holding register empty
inline constexpr std::uint8_t LSR_TEMT = 0x40;  // LSR: transmitter empty
inline constexpr std::uint8_t MSR_CTS = 0x10;   // MSR: clear to send
inline constexpr std::uint8_t MSR_DSR = 0x20;   // MSR: data set ready
inline constexpr std::uint8_t MCR_DTR = 0x01;   // MCR: data terminal ready
inline constexpr std::uint8_t MCR_RTS = 0x02;   // MCR: request to send
inline constexpr std::uint8_t MCR_OUT2 = 0x08;  // MCR: OUT2, gates the IRQ line on the PC
inline constexpr std::uint8_t IER_ERBFI = 0x01;  // IER: received data interrupt
inline constexpr std::uint8_t FCR_FIFO_TRIGGER8 = 0x81;  // FCR: FIFO on, receive trigger 8 bytes
inline constexpr std::uint8_t FCR_CLEAR_TRANSMIT = 0x04;  // FCR: empty the transmit FIFO
inline constexpr std::uint8_t IIR_LINE_STATUS = 0x06;  // IIR bits: receiver line status
inline constexpr std::uint8_t IIR_RECEIVED = 0x04;     // IIR bit: received data (or timeout)

// 8259 interrupt controllers.
inline constexpr std::uint16_t PIC1_COMMAND = 0x20;  // master: write OCW2
inline constexpr std::uint16_t PIC2_COMMAND = 0xA0;  // slave: write OCW2
inline constexpr std::uint8_t PIC_SPECIFIC_EOI = 0x60;     // OCW2: + line
inline constexpr std::uint8_t PIC_PRIORITY_AT_OPEN = 0xC1;   // OCW2: IRQ 1 lowest
inline constexpr std::uint8_t PIC_PRIORITY_AT_CLOSE = 0xC7;  // OCW2: IRQ 7 lowest

inline constexpr std::uint8_t XON = 17;
inline constexpr std::uint8_t XOFF = 19;

inline constexpr int ringBufferSize = 4096;
inline constexpr int highWaterMark = 3840;
inline constexpr int resumeLevel = 0;
inline constexpr int divisorBase = 115200;
inline constexpr int flushDrainLimit = 160;
inline constexpr int flushInterruptPasses = 10;

// One row of the port table.
struct PortEntry {
    std::uint16_t base;
    std::uint8_t irq;
};
// Ports 1 to 4 (COM1 to COM4); element 0 is unused.
inline constexpr std::array<PortEntry, 5> portTable{{{0, 0}, {0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};

// The IRQ tables, indexed by IRQ 1 to 15.
struct IrqEntry {
    std::uint8_t vector;
    std::uint8_t maskBit;
    std::uint16_t commandPort;  // the mask register is commandPort + 1
};
constexpr IrqEntry irqEntry(int irq) {
    if (irq < 8) return {static_cast<std::uint8_t>(0x08 + irq), static_cast<std::uint8_t>(1u << irq), PIC1_COMMAND};
    return {static_cast<std::uint8_t>(0x70 + (irq - 8)), static_cast<std::uint8_t>(1u << (irq - 8)), PIC2_COMMAND};
}
static_assert(irqEntry(4).vector == 0x0C && irqEntry(3).maskBit == 0x08 && irqEntry(11).commandPort == 0xA0);

// 115200 / speed rounded to the nearest whole number, halves away from zero.
std::uint16_t divisorFor(double speed);
// The LCR value of a line format: word length, stop bits and parity.
std::uint8_t lineFormatFor(std::uint8_t dataBits, std::uint8_t stopBits, char parityLetter);

class SerialPort {
public:
    SerialPort(platform::Platform& platform, const config::Settings& settings, const config::MessageTable& messages);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Start-up: checks the configured port, opens it and sends Ctrl-C, CR.
    core::StartResult openConfiguredPort();

    bool probePort(std::uint8_t port);
    void openPort(std::uint8_t port, double speed, std::uint8_t dataBits, char parityLetter, std::uint8_t stopBits,
                  char handshakeLetter);
    std::uint16_t bytesAvailable() const { return byteCount_; }
    std::uint8_t readByte();
    void sendByte(std::uint8_t b);
    void closePort();

    // Read-only views for the rest of the program and for tests.
    bool portOpen() const { return portOpen_; }
    bool sendAllowed() const { return sendAllowed_; }
    bool receiveRunning() const { return receiveRunning_; }
    char handshakeLetter() const { return handshakeLetter_; }
    char parityLetter() const { return parityLetter_; }
    std::uint16_t headIndex() const { return headIndex_; }
    std::uint16_t tailIndex() const { return tailIndex_; }

private:
    std::uint16_t base() const { return portTable[currentPort_].base; }
    std::uint8_t irq() const { return portTable[currentPort_].irq; }
    std::uint8_t in(std::uint16_t offset) { return platform_.inByte(static_cast<std::uint16_t>(base() + offset)); }
    void out(std::uint16_t offset, std::uint8_t value) {
        platform_.outByte(static_cast<std::uint16_t>(base() + offset), value);
    }

    // The steps of openPort: the UART's registers as found, the interrupt
    // vector and controller mask, then divisor, format, FIFO, IER and MCR.
    void saveUartState();
    void hookInterrupt();
    void programLine();
    void flushUart();
    void endOfInterrupt();
    void putIntoRing(std::uint8_t b);
    void setRts();
    void clearRts();
    void plainReceiveHandler();
    void flowReceiveHandler();
    // Waits, bounded, until the transmitter is empty; false when it stayed full.
    bool waitForTransmitter();

    platform::Platform& platform_;
    const config::Settings& settings_;
    const config::MessageTable& messages_;

    bool portOpen_ = false;
    std::uint8_t currentPort_ = 0;
    double lineSpeed_ = 0;
    std::uint8_t dataBits_ = 0;
    char parityLetter_ = 0;
    std::uint8_t stopBits_ = 0;
    char handshakeLetter_ = 'K';
    bool hardwareHandshake_ = false;
    bool softwareHandshake_ = false;

    std::array<std::uint8_t, ringBufferSize> ringBuffer_{};  // slot n is ringBuffer_[n - 1]
    std::uint16_t headIndex_ = 1;
    std::uint16_t tailIndex_ = 1;
    std::uint16_t byteCount_ = 0;
    bool sendAllowed_ = true;
    bool receiveRunning_ = true;
    int controllerIndex_ = 1;

    std::uint8_t savedLcr_ = 0;
    std::uint8_t savedMcr_ = 0;
    std::uint8_t savedIer_ = 0;
    std::uint8_t savedDll_ = 0;
    std::uint8_t savedDlm_ = 0;
    std::uint8_t savedMask_ = 0;
    platform::InterruptHandler savedVector_;
};

}  // namespace molven::serial
