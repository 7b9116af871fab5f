/*
 * Checks that a UART divisor and line control byte turn into the matching termios speed, character
 * size, stop bits and parity, and that the raw-mode settings are the same for every combination in
 * the table.
 */
#include "platform/linux/serial_device_link.h"

#include <gtest/gtest.h>

namespace molven::platform {
namespace {

TEST(TermiosFor, LineFormatAndSpeed) {
    struct Case {
        std::uint16_t divisor;
        std::uint8_t lcr;
        speed_t speed;
        tcflag_t size;
        bool twoStops, parity, odd;
    };
    // The speed is 115200 / divisor: 12 gives 9600, and 1047 gives about 110. FFFFh would be under
    // 2 baud and is expected as B110. In the control byte 1Eh (11110b), the low bits 10b mean 7
    // data bits, then come two stop bits, parity on, and even parity.
    const Case cases[] = {
        {1047, 0x03, B110, CS8, false, false, false}, {768, 0x03, B150, CS8, false, false, false},
        {384, 0x02, B300, CS7, false, false, false},  {192, 0x07, B600, CS8, true, false, false},
        {96, 0x0A, B1200, CS7, false, true, true},    {48, 0x1B, B2400, CS8, false, true, false},
        {24, 0x1E, B4800, CS7, true, true, false},    {12, 0x03, B9600, CS8, false, false, false},
        {6, 0x0F, B19200, CS8, true, true, true},     {3, 0x03, B38400, CS8, false, false, false},
        {1, 0x00, B115200, CS5, false, false, false}, {0xFFFF, 0x01, B110, CS6, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.divisor) + " " + std::to_string(c.lcr));
        termios t = termiosFor(c.divisor, c.lcr);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        // CSIZE is a field of several bits, so it is compared whole and not tested for nonzero.
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
        EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity);
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
        // Raw: no echo, no line editing, no signals, no output processing,
        // no flow control of its own; the receiver on, modem control ignored.
        EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_NE(t.c_cflag & CREAD, 0u);
        EXPECT_NE(t.c_cflag & CLOCAL, 0u);
        // With VMIN 1 and VTIME 0 a blocking read waits for one byte, without a timeout.
        EXPECT_EQ(t.c_cc[VMIN], 1);
        EXPECT_EQ(t.c_cc[VTIME], 0);
    }
}

}  // namespace
}  // namespace molven::platform
