// A COM port wired to a serial device or a pty of the host, by path.
//
// The device is opened raw and non-blocking. The UART's divisor and line
// format become its termios settings (built by `termiosFor`, a pure
// function); DTR and RTS become its modem lines and CTS and DSR are read
// from them. A device without modem lines (a pty answers TIOCM* with
// ENOTTY) reports CTS and DSR on, and there RTS off stops reading it, so
// that the writer on the other side is held back by the full pty.
//
// The device is read in blocks into a staging area, one read when the area
// is empty, and RTS off stops reading it and handing over what was read.
// Bytes sent go out as they are, XON and XOFF too (a serial line is a
// wire); a byte the device cannot take at once (its far end reads
// nothing) is dropped, as a wire would carry it to nobody, so that the
// program never waits for it.
//
// A device that goes away (an adapter pulled out, the pty's other side
// closed) leaves the port quiet: bytes sent are dropped, CTS and DSR read
// off, the carrier is off and a loss is counted once what was read before
// has been handed over. A device is opened again every few seconds, so
// that an adapter plugged back in is taken up; a pty never is, because a
// pty whose other side closed is gone for good and its number goes to the
// next pty made, the terminal of some other program. The loss and the
// device's return are reported; a device that opened at the start is up
// from the start and reports nothing then.
#pragma once

#include "platform/host_link.h"

#include <termios.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace molven::platform {

// The termios settings of a raw line at 115200 / divisor bit/s with the
// word length, stop bits and parity of a line control register value.
termios termiosFor(std::uint16_t divisor, std::uint8_t lineControl);
// The nearest standard speed to 115200 / divisor bit/s.
speed_t speedFor(std::uint16_t divisor);

class SerialDeviceLink final : public HostLink {
public:
    // Null when the path cannot be opened or is not a terminal device.
    static std::unique_ptr<SerialDeviceLink> open(const std::string& path);
    ~SerialDeviceLink() override;
    SerialDeviceLink(const SerialDeviceLink&) = delete;
    SerialDeviceLink& operator=(const SerialDeviceLink&) = delete;

    std::size_t receive(std::uint8_t* out, std::size_t room) override;
    bool send(std::uint8_t byte) override;
    void applyLineFormat(std::uint16_t divisor, std::uint8_t lineControl) override;
    void setModemLines(bool dtr, bool rts) override;
    ModemStatus modemStatus() override;
    void service() override;
    void collectWaitHandles(std::vector<WaitHandle>& out) const override;
    std::optional<ServiceClock::time_point> nextServiceTime() const override;

    bool carrier() const override { return up_; }
    std::uint32_t losses() const override { return losses_; }
    std::string name() const override { return path_; }
    // A pty keeps what is not read in its buffer, and its writer waits.
    LinkTraits traits() const override { return {.holdsUnread = isPty_}; }

    bool hasModemLines() const { return hasModemLines_; }
    bool connected() const { return fd_ >= 0; }

private:
    using Clock = std::chrono::steady_clock;
    SerialDeviceLink(std::string path, int fd);
    void adopt(int fd);
    void readBlock();
    void lose();
    void completeLoss();
    void applySettings();
    void applyModemLines();

    std::string path_;
    int fd_ = -1;
    bool hasModemLines_ = false;
    bool isPty_ = false;
    std::uint16_t divisor_ = 12;
    std::uint8_t lineControl_ = 0x03;
    bool dtr_ = false;
    bool rts_ = false;
    Clock::time_point retryAt_{};
    std::array<std::uint8_t, 4096> block_{};
    std::size_t blockAt_ = 0;
    std::size_t blockEnd_ = 0;
    bool up_ = true;
    bool lossPending_ = false;  // gone; what it brought is still being handed over
    std::uint32_t losses_ = 0;
};

}  // namespace molven::platform
