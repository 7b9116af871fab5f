// A COM port wired to the built-in demo node (demo_node.h), which runs on
// the host's clock. The node's login is answered like a real node's, with
// the operator's call (N0CALL when none was given) and the after-login
// commands. RTS off holds the node back, and so do XOFF and XON, which
// never reach the node (the demo node is no wire). After "bye" the node
// drops the session: the link reports the loss once the session's last
// bytes are handed over, and logs in again a few seconds later, as it
// would after losing a real node.
#pragma once

#include "platform/demo_node.h"
#include "platform/host_link.h"
#include "platform/node_login.h"

#include <chrono>
#include <random>
#include <string>

namespace molven::platform {

class DemoLink final : public HostLink {
public:
    // `callsFile`: a MASTER.SCP of real call signs; built-in calls when absent.
    DemoLink(LoginOptions login, const std::string& callsFile);

    std::size_t receive(std::uint8_t* out, std::size_t room) override;
    bool send(std::uint8_t byte) override;
    void setModemLines(bool dtr, bool rts) override;
    void service() override;
    std::optional<ServiceClock::time_point> nextServiceTime() const override;
    bool carrier() const override { return up_; }
    std::uint32_t losses() const override { return losses_; }
    std::string name() const override { return "demo"; }
    // The demo node is a cluster node: it edits nothing.
    LinkTraits traits() const override { return {.lineMode = true, .utf8 = true, .holdsUnread = true}; }

private:
    using Clock = std::chrono::steady_clock;
    std::uint64_t nowMs() const;
    static DateTime utcNow();
    void collect();
    void lookForTheEnd();

    std::mt19937 random_;
    DemoNode node_;
    NodeLogin login_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point reconnectAt_{};
    bool waitingToReconnect_ = false;
    bool rts_ = true;
    bool xoff_ = false;
    bool up_ = true;
    std::uint32_t losses_ = 0;
    std::string pending_;
    std::size_t pendingAt_ = 0;
};

}  // namespace molven::platform
