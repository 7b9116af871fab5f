// A COM port's host link shared with the node server's clients: every
// byte the node sends passes to the server as the program receives it
// (after the link's own telnet layer and login, before the emulated
// UART), and the clients' lines go to the node as if typed in terminal
// mode: the line's bytes, then CR. The program's own lines (link states,
// alerts) never pass here, so no client gets them.
//
// A client's line never goes into the middle of one the operator is
// typing: it waits until the operator's last byte sent ended a line.
// Everything else is the wrapped link's own; its changes of state are
// passed on, and tell the server whether the node is there.
#pragma once

#include "platform/host_link.h"
#include "serve/node_server.h"

#include <cstdint>
#include <memory>
#include <string>

namespace molven::serve {

class ServedLink final : public platform::HostLink {
public:
    ServedLink(std::unique_ptr<platform::HostLink> link, std::shared_ptr<NodeServer> server);

    std::size_t receive(std::uint8_t* out, std::size_t room) override;
    bool send(std::uint8_t byte) override;
    void applyLineFormat(std::uint16_t divisor, std::uint8_t lineControl) override {
        link_->applyLineFormat(divisor, lineControl);
    }
    void setModemLines(bool dtr, bool rts) override { link_->setModemLines(dtr, rts); }
    platform::ModemStatus modemStatus() override { return link_->modemStatus(); }
    bool carrier() const override { return link_->carrier(); }
    std::uint32_t losses() const override { return link_->losses(); }
    std::string name() const override { return link_->name(); }
    platform::LinkTraits traits() const override { return link_->traits(); }
    void service() override;
    void collectWaitHandles(std::vector<platform::WaitHandle>& out) const override { link_->collectWaitHandles(out); }
    std::optional<platform::ServiceClock::time_point> nextServiceTime() const override;

private:
    // The wrapped link's changes: its events, its carrier, its sessions.
    void followLink();
    // Sends what waits of a client's line; takes the next when due.
    void sendClientLines();

    std::unique_ptr<platform::HostLink> link_;
    std::shared_ptr<NodeServer> server_;
    std::uint32_t lossesSeen_ = 0;
    bool operatorMidLine_ = false;
    std::string pending_;  // a client's line on its way to the node
};

}  // namespace molven::serve
