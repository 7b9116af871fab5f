#include "platform/linux/demo_link.h"

#include "base/control_chars.h"

#include <ctime>

namespace molven::platform {

namespace {
constexpr auto reconnectPause = std::chrono::seconds(5);
// The node waits while this much is not yet taken.
constexpr std::size_t pendingLimit = 8192;

LoginOptions withDefaultCall(LoginOptions login) {
    if (login.call.empty()) login.call = "N0CALL";
    return login;
}
}  // namespace

DemoLink::DemoLink(LoginOptions login, const std::string& callsFile)
    : random_(static_cast<std::mt19937::result_type>(Clock::now().time_since_epoch().count())),
      node_(DemoNode::loadCalls(callsFile),
            [this](std::uint32_t range) {
                return range == 0 ? 0u : std::uniform_int_distribution<std::uint32_t>(0, range - 1)(random_);
            }),
      login_(withDefaultCall(std::move(login))) {
    node_.connect(nowMs());
    collect();
}

std::uint64_t DemoLink::nowMs() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
}

DateTime DemoLink::utcNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return dateTimeOf(tm);
}

void DemoLink::collect() {
    // The node's output passes the login, whose answers the node reads.
    for (int round = 0; round < 4; ++round) {
        std::string output = node_.takeOutput();
        if (pendingAt_ > 0 && (pendingAt_ == pending_.size() || pendingAt_ >= pendingLimit)) {
            pending_.erase(0, pendingAt_);
            pendingAt_ = 0;
        }
        pending_ += login_.receive(output, nowMs());
        std::string answer = login_.takeAnswer();
        if (answer.empty()) break;
        for (char c : answer) node_.type(static_cast<std::uint8_t>(c), utcNow());
    }
    lookForTheEnd();
}

// The session has ended once its last bytes are taken.
void DemoLink::lookForTheEnd() {
    if (!node_.sessionEnded() || waitingToReconnect_ || pendingAt_ < pending_.size()) return;
    waitingToReconnect_ = true;
    reconnectAt_ = Clock::now() + reconnectPause;
    up_ = false;
    ++losses_;
    report(LinkEvent::State::lost, reconnectPause);
}

std::size_t DemoLink::receive(std::uint8_t* out, std::size_t room) {
    if (!rts_ || xoff_) return 0;
    std::size_t n = 0;
    while (n < room && pendingAt_ < pending_.size()) out[n++] = static_cast<std::uint8_t>(pending_[pendingAt_++]);
    lookForTheEnd();
    return n;
}

bool DemoLink::send(std::uint8_t byte) {
    if (byte == base::ascii::DC1 || byte == base::ascii::DC3) {
        xoff_ = byte == base::ascii::DC3;  // XOFF holds the node back, XON lets it go on
        return true;
    }
    node_.type(byte, utcNow());
    collect();
    return true;
}

void DemoLink::setModemLines(bool dtr, bool rts) {
    (void)dtr;
    rts_ = rts;
}

// The node's next line, the login's next timed step or the reconnection,
// whichever comes first; the node makes no traffic while it is held back
// (RTS off, or what it made not yet taken).
std::optional<ServiceClock::time_point> DemoLink::nextServiceTime() const {
    std::optional<std::uint64_t> dueMs = login_.nextTickMs();
    const bool running = rts_ && pending_.size() - pendingAt_ < pendingLimit;
    if (auto event = node_.nextEventMs(); event && running && (!dueMs || *event < *dueMs)) dueMs = event;
    std::optional<ServiceClock::time_point> due;
    if (dueMs) due = start_ + std::chrono::milliseconds(*dueMs);
    if (waitingToReconnect_ && (!due || reconnectAt_ < *due)) due = reconnectAt_;
    return due;
}

void DemoLink::service() {
    if (waitingToReconnect_ && Clock::now() >= reconnectAt_) {
        waitingToReconnect_ = false;
        login_.restart();
        node_.connect(nowMs());
        up_ = true;
        report(LinkEvent::State::up);
    }
    if (rts_ && pending_.size() - pendingAt_ < pendingLimit) node_.advance(nowMs(), utcNow());
    pending_ += login_.tick(nowMs());
    collect();
}

}  // namespace molven::platform
