/*
 * Sits between the program and the host link it wraps, copying received bytes to the server and
 * sending the server's client lines out on the link. receive, send and service all run followLink,
 * which reports losses and carrier to the server. Client lines leave only from service, one at a
 * time through pending_.
 */
#include "serve/served_link.h"

#include "base/control_chars.h"

#include <algorithm>
#include <utility>

namespace molven::serve {

ServedLink::ServedLink(std::unique_ptr<platform::HostLink> link, std::shared_ptr<NodeServer> server)
    : link_(std::move(link)), server_(std::move(server)) {
    // Losses counted before the wrapping are the baseline, so followLink does not report them as
    // an ended session.
    lossesSeen_ = link_->losses();
    server_->nodeState(link_->carrier());
}

std::size_t ServedLink::receive(std::uint8_t* out, std::size_t room) {
    const std::size_t got = link_->receive(out, room);
    // The bytes go in before followLink: if it finds the session ended, the server drops the
    // unfinished line they left.
    if (got > 0) server_->nodeBytes(out, got);
    followLink();
    return got;
}

// XON and XOFF are the flow control of the line, not typed text.
bool ServedLink::send(std::uint8_t byte) {
    const bool taken = link_->send(byte);
    if (taken && byte != base::ascii::DC1 && byte != base::ascii::DC3) operatorMidLine_ = byte != '\r' && byte != '\n';
    followLink();
    return taken;
}

void ServedLink::service() {
    link_->service();
    followLink();
    sendClientLines();
}

void ServedLink::followLink() {
    if (link_->hasEvents()) relayEvents(*link_);
    if (const std::uint32_t losses = link_->losses(); losses != lossesSeen_) {
        lossesSeen_ = losses;
        server_->nodeSessionEnded();
    }
    server_->nodeState(link_->carrier());
}

void ServedLink::sendClientLines() {
    while (link_->carrier()) {
        if (pending_.empty()) {
            if (operatorMidLine_ || !server_->hasCommands()) return;
            auto line = server_->takeCommand(platform::ServiceClock::now());
            if (!line) return;
            pending_ = std::move(*line) + '\r';
        }
        std::size_t sent = 0;
        while (sent < pending_.size() && link_->send(static_cast<std::uint8_t>(pending_[sent]))) ++sent;
        pending_.erase(0, sent);
        if (!pending_.empty()) return;  // the link takes the rest later
    }
    pending_.clear();  // the node went: what a client sent goes with it
}

std::optional<platform::ServiceClock::time_point> ServedLink::nextServiceTime() const {
    auto due = link_->nextServiceTime();
    // A line held back by the operator's typing gives no time here, or a time already past would
    // keep coming back with nothing sent.
    if (auto command = server_->nextCommandTime(); command && !operatorMidLine_ && (!due || *command < *due))
        due = command;
    return due;
}

}  // namespace molven::serve
