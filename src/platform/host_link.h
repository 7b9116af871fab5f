// What a COM port of the emulated PC is wired to on the host: a serial
// device, a pty, a TCP cluster node or the built-in demo node.
//
// The emulated UART (uart16550.h) owns one link and talks to it in bytes.
// Line settings and modem lines are passed on as the driver programs them;
// a link without such things ignores them. Reading is the link's own
// business: a link that cannot signal RTS to its far end (a pty, TCP)
// stops taking input while RTS is off, so that the far end is held back.
#pragma once

#include "platform/pc_machine.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace molven::platform {

struct ModemStatus {
    bool cts = true;
    bool dsr = true;
};

class HostLink {
public:
    virtual ~HostLink() = default;

    // Moves up to `room` received bytes into `out`; returns how many.
    virtual std::size_t receive(std::uint8_t* out, std::size_t room) = 0;
    // Takes one byte to send; false when the link cannot take it now.
    virtual bool send(std::uint8_t byte) = 0;

    // The divisor latch (115200 / divisor bit/s) and the line control
    // register's format bits (word length, stop bits, parity).
    virtual void applyLineFormat(std::uint16_t divisor, std::uint8_t lineControl) {
        (void)divisor;
        (void)lineControl;
    }
    virtual void setModemLines(bool dtr, bool rts) {
        (void)dtr;
        (void)rts;
    }
    // Links without modem lines report CTS and DSR on.
    virtual ModemStatus modemStatus() { return {}; }

    // Timed work of the link itself (reconnecting, keeping a session,
    // generating traffic); called at every delivery point.
    virtual void service() {}
    virtual void collectWaitHandles(std::vector<WaitHandle>& out) const { (void)out; }
    // When `service` next has timed work to do; empty when only input
    // (a descriptor of `collectWaitHandles`) or the program can start any.
    virtual std::optional<ServiceClock::time_point> nextServiceTime() const { return std::nullopt; }
};

}  // namespace molven::platform
