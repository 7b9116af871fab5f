// What a COM port of the emulated PC is wired to on the host: a serial
// device, a pty, a TCP cluster node or the built-in demo node.
//
// The emulated UART (uart16550.h) owns one link and talks to it in bytes.
// Line settings and modem lines are passed on as the driver programs them;
// a link without such things ignores them. Reading is the link's own
// business: a link that cannot signal RTS to its far end (a pty, TCP)
// stops taking input while RTS is off, so that the far end is held back.
//
// A link reads its host in large blocks into a small staging area and
// hands the UART a few bytes at a time from there; it reads again only
// when the UART has taken most of what it holds, so the host is read no
// faster than the logic takes the bytes, and what the far end sends
// beyond that waits on the host (in the socket, in the pty), where TCP or
// the pty holds the far end back.
//
// The far end can go away (a connection closed, a device unplugged): the
// link then reports the carrier off and counts a loss, but only once it
// has handed over every byte received before the loss, and before it
// hands over any byte of a later session, so that the UART can tell the
// logic where one session ends. Each change of state the operator should
// see is reported as a `LinkEvent`.
#pragma once

#include "platform/pc_machine.h"
#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace molven::platform {

struct ModemStatus {
    bool cts = true;
    bool dsr = true;
};

// Bytes read from the host, waiting to be handed to the UART.
class StagingArea {
public:
    std::size_t size() const { return bytes_.size() - taken_; }
    bool empty() const { return size() == 0; }
    void append(const void* data, std::size_t count) {
        if (taken_ > 0) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(taken_));
            taken_ = 0;
        }
        const auto* from = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), from, from + count);
    }
    std::size_t take(std::uint8_t* out, std::size_t room) {
        const std::size_t count = std::min(room, size());
        if (count > 0) std::memcpy(out, bytes_.data() + taken_, count);
        taken_ += count;
        if (taken_ == bytes_.size()) clear();
        return count;
    }
    void clear() {
        bytes_.clear();
        taken_ = 0;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t taken_ = 0;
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
    // Whether the far end is there: a connection up, a device open.
    virtual bool carrier() const { return true; }
    // How often the far end was lost so far (see the top of this file for
    // when the count goes up).
    virtual std::uint32_t losses() const { return 0; }
    // What the link is wired to, for the operator.
    virtual std::string name() const { return {}; }
    // How the far end takes typed text and whether the link keeps what is
    // not taken: a serial line unless the link says otherwise.
    virtual LinkTraits traits() const { return {}; }

    // Timed work of the link itself (reconnecting, keeping a session,
    // generating traffic); called at every delivery point.
    virtual void service() {}
    virtual void collectWaitHandles(std::vector<WaitHandle>& out) const { (void)out; }
    // When `service` next has timed work to do; empty when only input
    // (a descriptor of `collectWaitHandles`) or the program can start any.
    virtual std::optional<ServiceClock::time_point> nextServiceTime() const { return std::nullopt; }

    // The changes of state since the last call, oldest first.
    bool hasEvents() const { return !events_.empty(); }
    std::vector<LinkEvent> takeEvents() { return std::exchange(events_, {}); }

protected:
    // A change of state; `pause` is the time until the next try, zero for
    // none; `reason` is what the node said as it closed, if anything.
    void report(LinkEvent::State state, std::chrono::milliseconds pause = {}, std::string reason = {}) {
        constexpr std::size_t kept = 16;
        if (events_.size() >= kept) events_.erase(events_.begin());
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(pause).count();
        events_.push_back({0, state, static_cast<std::uint16_t>(std::clamp<long long>(seconds, 0, 65535)), name(),
                           std::move(reason)});
    }

    // The changes of state of a link that this one wraps, as its own.
    void relayEvents(HostLink& wrapped) {
        for (LinkEvent& event : wrapped.takeEvents()) events_.push_back(std::move(event));
    }

private:
    std::vector<LinkEvent> events_;
};

}  // namespace molven::platform
