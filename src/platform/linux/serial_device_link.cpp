/*
 * Moves bytes between a UART and a terminal descriptor, and carries the link through loss and
 * reopening. `open` and `service` both hand a fresh descriptor to `adopt`, which probes it and
 * applies the stored line format and modem lines. Input passes through one staging block, which
 * `receive` empties before it reads again. A failed read or write ends in `lose`, which closes the
 * descriptor at once but leaves the announcement to `completeLoss`, run when the block is empty.
 * From then on `service` and `nextServiceTime` work from the same retry time.
 */
#include "platform/linux/serial_device_link.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

namespace molven::platform {

namespace {
constexpr auto retryPause = std::chrono::seconds(2);
// Device numbers of pty slaves: the Unix 98 ones and the old BSD ones.
constexpr unsigned firstPtySlaveMajor = 136;
constexpr unsigned lastPtySlaveMajor = 143;
constexpr unsigned bsdPtySlaveMajor = 3;

// Asks the open descriptor, not the path, so a symbolic link to a pty is recognised too. When
// fstat fails the answer is false, and the link then counts as a device to be reopened.
bool isPtySlave(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
    unsigned kind = major(status.st_rdev);
    return kind == bsdPtySlaveMajor || (kind >= firstPtySlaveMajor && kind <= lastPtySlaveMajor);
}

struct SpeedRow {
    std::uint32_t bitsPerSecond;
    speed_t code;
};
constexpr std::array<SpeedRow, 12> speeds{{{110, B110},
                                           {150, B150},
                                           {300, B300},
                                           {600, B600},
                                           {1200, B1200},
                                           {2400, B2400},
                                           {4800, B4800},
                                           {9600, B9600},
                                           {19200, B19200},
                                           {38400, B38400},
                                           {57600, B57600},
                                           {115200, B115200}}};
}  // namespace

// The rows rise in speed and only a strictly smaller distance replaces the best, so a tie goes to
// the slower speed: divisor 4 wants 28800, which is 9600 away from both 19200 and 38400, and gives
// B19200. Divisor 0 counts as 1, which avoids dividing by zero.
speed_t speedFor(std::uint16_t divisor) {
    double wanted = 115200.0 / (divisor == 0 ? 1 : divisor);
    const SpeedRow* best = &speeds[0];
    for (const SpeedRow& row : speeds) {
        if (std::abs(row.bitsPerSecond - wanted) < std::abs(best->bitsPerSecond - wanted)) best = &row;
    }
    return best->code;
}

termios termiosFor(std::uint16_t divisor, std::uint8_t lineControl) {
    termios t{};
    cfmakeraw(&t);
    static constexpr std::array<tcflag_t, 4> sizes{CS5, CS6, CS7, CS8};
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    // The low two bits pick 5 to 8 data bits. A value of 0x1A gives CS7 here and even parity
    // below, as 0x08 is set and 0x10 keeps PARODD out. CLOCAL makes the driver ignore the carrier
    // line.
    t.c_cflag |= sizes[lineControl & 0x03] | CREAD | CLOCAL;
    if (lineControl & 0x04) t.c_cflag |= CSTOPB;
    if (lineControl & 0x08) {
        t.c_cflag |= PARENB;
        if (!(lineControl & 0x10)) t.c_cflag |= PARODD;
    }
    // The driver runs RTS and CTS itself; received bytes come as they are.
    t.c_iflag = IGNBRK;
    // With the descriptor non-blocking, VMIN 1 makes a read with nothing
    // waiting fail with EAGAIN, so that a read of 0 bytes always means the
    // other side has gone (with VMIN 0 both read as 0).
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speedFor(divisor));
    cfsetospeed(&t, speedFor(divisor));
    return t;
}

std::unique_ptr<SerialDeviceLink> SerialDeviceLink::open(const std::string& path) {
    // O_NOCTTY keeps the device from becoming the process's controlling terminal; O_NONBLOCK also
    // keeps the open itself from waiting for a carrier.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (!isatty(fd)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SerialDeviceLink>(new SerialDeviceLink(path, fd));
}

SerialDeviceLink::SerialDeviceLink(std::string path, int fd) : path_(std::move(path)) { adopt(fd); }

SerialDeviceLink::~SerialDeviceLink() {
    if (fd_ >= 0) ::close(fd_);
}

void SerialDeviceLink::adopt(int fd) {
    fd_ = fd;
    int lines = 0;
    hasModemLines_ = ioctl(fd_, TIOCMGET, &lines) == 0;
    // Kept after the descriptor is closed, because `completeLoss` and `service` ask for it when
    // `fd_` is already -1.
    isPty_ = isPtySlave(fd_);
    applySettings();
    applyModemLines();
}

void SerialDeviceLink::lose() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    lossPending_ = true;
    // After a failed read the block is already empty and the loss completes here. After a failed
    // send it may still hold bytes, and `receive` completes the loss when the last is taken.
    if (blockAt_ == blockEnd_) completeLoss();
}

void SerialDeviceLink::completeLoss() {
    lossPending_ = false;
    up_ = false;
    ++losses_;
    retryAt_ = Clock::now() + retryPause;
    report(LinkEvent::State::lost, isPty_ ? std::chrono::milliseconds{} : retryPause);
}

void SerialDeviceLink::applySettings() {
    if (fd_ < 0) return;
    termios t = termiosFor(divisor_, lineControl_);
    tcsetattr(fd_, TCSANOW, &t);
}

void SerialDeviceLink::applyModemLines() {
    if (fd_ < 0 || !hasModemLines_) return;
    int lines = 0;
    // TIOCMSET writes the whole set of lines, so the current ones are read first and only DTR and
    // RTS are changed.
    if (ioctl(fd_, TIOCMGET, &lines) != 0) return;
    lines = dtr_ ? (lines | TIOCM_DTR) : (lines & ~TIOCM_DTR);
    lines = rts_ ? (lines | TIOCM_RTS) : (lines & ~TIOCM_RTS);
    ioctl(fd_, TIOCMSET, &lines);
}

void SerialDeviceLink::readBlock() {
    ssize_t got = ::read(fd_, block_.data(), block_.size());
    if (got > 0) {
        blockAt_ = 0;
        blockEnd_ = static_cast<std::size_t>(got);
        return;
    }
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) lose();  // the other side has gone
}

std::size_t SerialDeviceLink::receive(std::uint8_t* out, std::size_t room) {
    if (room == 0 || !rts_) return 0;
    // A read refills the block from index 0, so it must wait until the block is empty. With 10
    // bytes staged and room for 4, three calls return 4, 4 and 2, and only the next one reads
    // again.
    if (blockAt_ == blockEnd_ && fd_ >= 0) readBlock();
    const std::size_t n = std::min(room, blockEnd_ - blockAt_);
    std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(blockAt_), n, out);
    blockAt_ += n;
    if (lossPending_ && blockAt_ == blockEnd_) completeLoss();
    return n;
}

bool SerialDeviceLink::send(std::uint8_t byte) {
    if (fd_ < 0) return true;  // nobody on the line: the byte goes nowhere
    ssize_t put = ::write(fd_, &byte, 1);
    if (put == 1 || (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))) return true;
    lose();
    return true;
}

void SerialDeviceLink::applyLineFormat(std::uint16_t divisor, std::uint8_t lineControl) {
    divisor_ = divisor;
    lineControl_ = lineControl;
    applySettings();
}

void SerialDeviceLink::setModemLines(bool dtr, bool rts) {
    dtr_ = dtr;
    rts_ = rts;
    applyModemLines();
}

ModemStatus SerialDeviceLink::modemStatus() {
    if (fd_ < 0) return {false, false};
    if (!hasModemLines_) return {true, true};
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) != 0) return {false, false};
    return {(lines & TIOCM_CTS) != 0, (lines & TIOCM_DSR) != 0};
}

// Tries to open a device that has gone, again and again, quietly; reports
// when it is back.
void SerialDeviceLink::service() {
    // Waiting for `lossPending_` to clear keeps the old bytes and the loss report ahead of the
    // device's return.
    if (fd_ >= 0 || isPty_ || lossPending_ || Clock::now() < retryAt_) return;
    int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !isatty(fd)) {
        if (fd >= 0) ::close(fd);
        retryAt_ = Clock::now() + retryPause;
        return;
    }
    adopt(fd);
    up_ = true;
    report(LinkEvent::State::up);
}

// A device that went away is looked for again after its pause.
std::optional<ServiceClock::time_point> SerialDeviceLink::nextServiceTime() const {
    if (fd_ >= 0 || isPty_ || lossPending_) return std::nullopt;
    return retryAt_;
}

void SerialDeviceLink::collectWaitHandles(std::vector<WaitHandle>& out) const {
    // While RTS is off or staged bytes remain, `receive` would not read the descriptor, so waiting
    // on it would be woken by input that nobody takes.
    if (fd_ >= 0 && rts_ && blockAt_ == blockEnd_) out.push_back({fd_, true, false});
}

}  // namespace molven::platform
