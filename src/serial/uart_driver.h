// The serial link to the cluster node: the UART driver with its ring
// buffer, flow control and polled sending.
//
// The driver programs an 8250/16450/16550 UART and the 8259 interrupt
// controller through the platform's port I/O, interrupt vectors and
// interrupt flag, and nothing else. Received bytes are taken by the
// receive handler (installed on the port's interrupt vector) into a ring
// buffer of 4096 slots, numbered 1 to 4096; the main loop takes them one at
// a time (readByte) or all that wait in one go (readBytes, exactly as many
// readByte calls one after the other would take them). In the handshake
// modes "H" (RTS/CTS) and "S" (XON/XOFF) the node is stopped when 3840
// bytes wait and resumed only when the buffer is empty.
//
// The handler runs with interrupts disabled; readByte and readBytes disable
// them around their update of the ring buffer, so the two never meet half
// way. readBytes copies the bytes out: what it has taken may be decoded
// while the handler runs again (a record's bell, a notice), and the slots
// it freed are then the handler's to fill.
//
// A link that keeps what is not taken from it (a pty, a TCP node, the
// demo node: LinkTraits::holdsUnread) is never read into a full ring: the
// handler then leaves the bytes in the UART and turns its receive
// interrupt off, so that the UART takes no more from the link and the
// bytes wait there, however long a screen holds the main loop; the first
// read that makes room turns it on again. On a serial device the ring
// takes every byte, the newest in the oldest's slot when it is full, as a
// wire does not wait.
//
// The handlers read the UART in runs (Platform::inBytesWhileReady), the
// same reads as byte by byte; a run ends where the ring may reach its
// high-water mark, so that the node is stopped right after the byte that
// reaches it.
//
// A loss of the node's carrier (MSR: DCD changed and is off) is noted at
// every read of MSR, whoever reads it (sendByte in mode "H", the flush),
// and kept until the main loop takes it: the UART holds the next session's
// bytes back until then, so the main loop can throw away a record the loss
// cut before they arrive.
#pragma once

#include "base/control_chars.h"
#include "base/start_result.h"
#include "config/configuration.h"
#include "config/message_table.h"
#include "platform/platform.h"
#include "platform/uart_registers.h"

#include <array>
#include <cstdint>
#include <span>

namespace molven::serial {

using namespace platform::uart;

inline constexpr std::uint8_t XON = base::ascii::DC1;
inline constexpr std::uint8_t XOFF = base::ascii::DC3;

inline constexpr int ringBufferSize = 4096;
inline constexpr int highWaterMark = 3840;
inline constexpr int resumeLevel = 0;
inline constexpr int divisorBase = 115200;
inline constexpr int flushDrainLimit = 160;
inline constexpr int flushInterruptPasses = 10;
// The most bytes a handler takes from the UART in one run: its FIFO.
inline constexpr std::size_t receiveRun = 16;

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
    base::StartResult openConfiguredPort();

    bool probePort(std::uint8_t port);
    void openPort(std::uint8_t port, double speed, std::uint8_t dataBits, char parityLetter, std::uint8_t stopBits,
                  char handshakeLetter);
    std::uint16_t bytesAvailable() const { return byteCount_; }
    std::uint8_t readByte();
    // Takes the oldest waiting bytes, as many as `out` holds, into `out`;
    // how many it took (0 when none wait). The resume of readByte is
    // decided as the last waiting byte is taken.
    std::size_t readBytes(std::span<std::uint8_t> out);
    void sendByte(std::uint8_t b);
    void closePort();
    // Whether the carrier was lost since the last call.
    bool takeCarrierLoss();
    // Whether the node's carrier is there now (MSR DCD): a connection up,
    // a device present.
    bool carrierPresent();

    // Read-only views for the rest of the program and for tests.
    bool portOpen() const { return portOpen_; }
    bool sendAllowed() const { return sendAllowed_; }
    bool receiveRunning() const { return receiveRunning_; }
    // Whether the receive interrupt is off because the ring is full.
    bool receiverHeld() const { return receiverHeld_; }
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
    void putRunIntoRing(const std::uint8_t* bytes, std::size_t count);
    // Puts a run into the ring, in mode "S" without XON and XOFF, which
    // say whether sending is allowed; whether the run's last byte was kept.
    bool keepRun(const std::uint8_t* bytes, std::size_t count);
    void setRts();
    void clearRts();
    // The node, held at the high-water mark, is let go once nothing waits.
    void resumeWhenEmpty();
    // How many bytes the next run may take: up to the high-water mark, and
    // on a link that holds unread bytes no more than the ring has room for
    // (0: the receiver is held instead).
    std::size_t nextRunLength() const;
    void holdReceiver();
    // After a read: the ring has room again for a held receiver.
    void releaseReceiver();
    // Takes what the UART holds into the ring, in runs; in the handshake
    // modes it stops the node at the high-water mark.
    void receiveHandler();
    // MSR, with a carrier loss it shows noted.
    std::uint8_t readModemStatus();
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
    bool carrierLost_ = false;
    bool holdWhenFull_ = false;
    bool receiverHeld_ = false;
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
