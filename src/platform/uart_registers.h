// The PC's serial hardware as its programmers see it: the 16550 UART's
// registers and bits, named as the data sheet names them, the two 8259
// interrupt controllers' ports and commands, and the four COM ports.
//
// The UART driver programs these registers and the emulated UART answers
// them; both take the names from here. Offsets are from the port's base
// address; "DLAB" means the register is reached with LCR bit 7 set.
#pragma once

#include <array>
#include <cstdint>

namespace molven::platform::uart {

// --- 16550 registers ---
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
inline constexpr std::uint16_t SCR = 7;  // read/write: scratch

inline constexpr std::uint8_t IER_ERBFI = 0x01;  // IER: received data available interrupt
inline constexpr std::uint8_t IER_ETBEI = 0x02;  // IER: transmit holding register empty interrupt
inline constexpr std::uint8_t IER_MASK = 0x0F;   // IER: the four enable bits the chip has (the rest read 0)

inline constexpr std::uint8_t IIR_MSI = 0x00;          // IIR: modem status changed (the lowest priority)
inline constexpr std::uint8_t IIR_NO_INT = 0x01;       // IIR: no interrupt pending
inline constexpr std::uint8_t IIR_THRI = 0x02;         // IIR: transmit holding register empty
inline constexpr std::uint8_t IIR_RECEIVED = 0x04;     // IIR bit: received data (or timeout)
inline constexpr std::uint8_t IIR_LINE_STATUS = 0x06;  // IIR bits: receiver line status
inline constexpr std::uint8_t IIR_RDI = 0x04;          // IIR: received data at the trigger level
inline constexpr std::uint8_t IIR_CTI = 0x0C;          // IIR: character timeout (FIFO below the trigger)
inline constexpr std::uint8_t IIR_FIFO_ON = 0xC0;      // IIR: FIFOs enabled

inline constexpr std::uint8_t FCR_ENABLE = 0x01;          // FCR: FIFOs on
inline constexpr std::uint8_t FCR_CLEAR_RECEIVE = 0x02;   // FCR: empty the receive FIFO
inline constexpr std::uint8_t FCR_CLEAR_TRANSMIT = 0x04;  // FCR: empty the transmit FIFO
inline constexpr std::uint8_t FCR_FIFO_TRIGGER8 = 0x81;   // FCR: FIFOs on, receive trigger 8 bytes
inline constexpr std::uint8_t FCR_KEPT = 0xC9;            // FCR: the bits that stay set (on, DMA mode, trigger)

inline constexpr std::uint8_t LCR_WLS = 0x03;     // LCR: word length select (5 to 8 bits)
inline constexpr std::uint8_t LCR_FORMAT = 0x3F;  // LCR: word length, stop bits and parity
inline constexpr std::uint8_t LCR_STB = 0x04;     // LCR: two stop bits
inline constexpr std::uint8_t LCR_PEN = 0x08;     // LCR: parity enable
inline constexpr std::uint8_t LCR_EPS = 0x10;     // LCR: even parity select
inline constexpr std::uint8_t LCR_DLAB = 0x80;    // LCR: divisor latch access

inline constexpr std::uint8_t MCR_DTR = 0x01;   // MCR: data terminal ready
inline constexpr std::uint8_t MCR_RTS = 0x02;   // MCR: request to send
inline constexpr std::uint8_t MCR_OUT1 = 0x04;  // MCR: OUT1
inline constexpr std::uint8_t MCR_OUT2 = 0x08;  // MCR: OUT2, gates the IRQ line on the PC
inline constexpr std::uint8_t MCR_LOOP = 0x10;  // MCR: loopback
inline constexpr std::uint8_t MCR_MASK = 0x1F;  // MCR: the five bits the chip has (the rest read 0)

inline constexpr std::uint8_t LSR_DR = 0x01;    // LSR: received data ready
inline constexpr std::uint8_t LSR_THRE = 0x20;  // LSR: transmit holding register empty
inline constexpr std::uint8_t LSR_TEMT = 0x40;  // LSR: transmitter empty

inline constexpr std::uint8_t MSR_DDCD = 0x08;  // MSR: data carrier detect changed since MSR was last read
inline constexpr std::uint8_t MSR_CTS = 0x10;   // MSR: clear to send
inline constexpr std::uint8_t MSR_DSR = 0x20;   // MSR: data set ready
inline constexpr std::uint8_t MSR_RI = 0x40;    // MSR: ring indicator
inline constexpr std::uint8_t MSR_DCD = 0x80;   // MSR: data carrier detect

// --- 8259 interrupt controllers ---
inline constexpr std::uint16_t PIC1_COMMAND = 0x20;          // master: ICW1, OCW2, OCW3; +1 ICW2..4 and the mask
inline constexpr std::uint16_t PIC2_COMMAND = 0xA0;          // slave, cascaded on the master's line 2
inline constexpr std::uint8_t PIC_SPECIFIC_EOI = 0x60;       // OCW2: + line
inline constexpr std::uint8_t PIC_PRIORITY_AT_OPEN = 0xC1;   // OCW2: IRQ 1 lowest
inline constexpr std::uint8_t PIC_PRIORITY_AT_CLOSE = 0xC7;  // OCW2: IRQ 7 lowest

// --- the COM ports ---
struct PortEntry {
    std::uint16_t base;
    std::uint8_t irq;
};
// COM1 to COM4 as the PC wires them; element 0 is unused.
inline constexpr std::array<PortEntry, 5> portTable{{{0, 0}, {0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};

// The vector, mask bit and controller of IRQ 1 to 15.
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

}  // namespace molven::platform::uart
