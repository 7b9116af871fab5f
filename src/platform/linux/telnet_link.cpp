#include "platform/linux/telnet_link.h"

#include "base/control_chars.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace molven::platform {

namespace {
constexpr std::chrono::milliseconds firstPause{1000};
constexpr std::chrono::milliseconds longestPause{60000};
constexpr auto connectTimeout = std::chrono::seconds(15);
constexpr auto stableConnection = std::chrono::minutes(1);
// A list of nodes: at most this many attempts within the window; after
// the long stay on a later node, the first is tried again once the
// session has been quiet for a while.
constexpr std::size_t attemptsPerWindow = 3;
constexpr auto attemptWindow = std::chrono::minutes(1);
constexpr auto longStayOnLaterNode = std::chrono::hours(1);
constexpr auto quietSession = std::chrono::minutes(1);
// The socket is read in blocks of this size, while less than half a block
// waits to be handed over.
constexpr std::size_t readBlock = 4096;
constexpr std::size_t readLevel = readBlock / 2;
// The bounds of the link's buffers. What one block can bring (the block,
// the login's held line) stays far below the incoming bound; only a node
// that makes libtelnet multiply its bytes reaches it.
constexpr std::size_t incomingLimit = 16384;
// The background name lookup has no descriptor to wake on; it is looked at this often.
constexpr auto lookupPoll = std::chrono::milliseconds(50);
constexpr std::size_t outgoingLimit = 16384;
// What one connection may make the link answer in all: a real node
// negotiates a handful of options once.
constexpr std::size_t answerLimit = 8192;
constexpr std::uint8_t xon = base::ascii::DC1;
constexpr std::uint8_t xoff = base::ascii::DC3;

const telnet_telopt_t telnetOptions[] = {
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DONT},
    {-1, 0, 0},
};

// libtelnet 0.21 does not fill in the error code of its warnings (the
// field holds whatever its stack held, not always a value of the enum), so
// it is never read; the message names the overflow.
bool overflowed(const telnet_event_t::error_t& error) {
    return error.msg && std::strstr(error.msg, "buffer size limit");
}

LinkEvent::State failedConnect(int error) {
    return error == ECONNREFUSED ? LinkEvent::State::refused : LinkEvent::State::notReached;
}
}  // namespace

TelnetLink::TelnetLink(Options options) : options_(std::move(options)), login_(options_.login) {
    if (!options_.clock) options_.clock = coarseSteadyNow;
    nodes_.push_back({options_.host, options_.port});
    nodes_.insert(nodes_.end(), options_.moreNodes.begin(), options_.moreNodes.end());
    start_ = now();
    // The password now lives in the login only.
    std::fill(options_.login.password.begin(), options_.login.password.end(), '\0');
    options_.login.password.clear();
    if (options_.connectedSocket < 0) {
        startResolve();
        return;
    }
    fd_ = options_.connectedSocket;
    onConnected();
}

TelnetLink::~TelnetLink() {
    closeConnection();
    if (lookupInFlight_ && gai_cancel(&lookup_->request) == EAI_NOTCANCELED) {
        // The resolver's thread still uses the request. Waiting for it could
        // hold the exit up for as long as an unreachable name server takes;
        // the few bytes are left to it instead, as the program is ending.
        static_cast<void>(lookup_.release());
        return;
    }
    if (lookup_->request.ar_result) freeaddrinfo(lookup_->request.ar_result);
}

std::string TelnetLink::name() const {
    const NodeAddress& node = nodes_[current_];
    const bool literalV6 = node.host.find(':') != std::string::npos;
    return (literalV6 ? "[" + node.host + "]" : node.host) + ":" + std::to_string(node.port);
}

std::uint64_t TelnetLink::nowMs() const { return millisecondsAt(now()); }

std::uint64_t TelnetLink::millisecondsAt(Clock::time_point at) const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(at - start_).count());
}

// On a list, the next node is tried at once until every node failed in
// turn; then comes the pause, and the list begins again at its first node.
void TelnetLink::scheduleRetry(LinkEvent::State why, std::string reason) {
    state_ = State::waiting;
    const bool nextAtOnce = nodes_.size() > 1 && ++failedInRound_ < nodes_.size();
    const std::chrono::milliseconds wait =
        std::max(nextAtOnce ? std::chrono::milliseconds(0) : pause_, attemptLimitWait());
    retryAt_ = now() + wait;
    report(why, wait, std::move(reason));
    if (nextAtOnce) {
        current_ = (current_ + 1) % nodes_.size();
        return;
    }
    pause_ = std::min(pause_ * 2, longestPause);
    current_ = 0;
    failedInRound_ = 0;
}

// A single node keeps its own pauses; a list of nodes is held to its
// attempts a minute over all of them.
std::chrono::milliseconds TelnetLink::attemptLimitWait() const {
    if (nodes_.size() < 2 || attempts_.size() < attemptsPerWindow) return std::chrono::milliseconds(0);
    const auto free = attempts_[attempts_.size() - attemptsPerWindow] + attemptWindow;
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(free - now()), std::chrono::milliseconds(0));
}

bool TelnetLink::mayReturnToFirstNode(Clock::time_point now) const {
    return current_ > 0 && now - connectedAt_ >= longStayOnLaterNode && now - lastTraffic_ >= quietSession &&
           incoming_.empty() && outgoing_.empty();
}

void TelnetLink::startResolve() {
    attempts_.push_back(now());
    if (attempts_.size() > attemptsPerWindow) attempts_.pop_front();
    Lookup& lookup = *lookup_;
    lookup.name = nodes_[current_].host;
    lookup.service = std::to_string(nodes_[current_].port);
    if (lookup.request.ar_result) freeaddrinfo(lookup.request.ar_result);
    lookup.request = gaicb{};
    lookup.hints = addrinfo{};
    lookup.hints.ai_family = AF_UNSPEC;
    lookup.hints.ai_socktype = SOCK_STREAM;
    lookup.request.ar_name = lookup.name.c_str();
    lookup.request.ar_service = lookup.service.c_str();
    lookup.request.ar_request = &lookup.hints;
    gaicb* list[] = {&lookup.request};
    nextAddress_ = nullptr;
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
        scheduleRetry(LinkEvent::State::nameUnknown);
        return;
    }
    lookupInFlight_ = true;
    state_ = State::resolving;
}

void TelnetLink::tryNextAddress() {
    while (nextAddress_) {
        addrinfo* address = nextAddress_;
        nextAddress_ = nextAddress_->ai_next;
        int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, address->ai_addr, address->ai_addrlen) == 0 || errno == EINPROGRESS) {
            fd_ = fd;
            state_ = State::connecting;
            connectDeadline_ = now() + connectTimeout;
            return;
        }
        connectError_ = errno;
        close(fd);
    }
    // Every address failed: wait, then look the name up again.
    scheduleRetry(failedConnect(connectError_));
}

void TelnetLink::onConnected() {
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    telnet_ = telnet_init(telnetOptions, &TelnetLink::onEvent, 0, this);
    state_ = State::connected;
    connectedAt_ = now();
    lastSent_ = connectedAt_;
    lastTraffic_ = connectedAt_;
    failedInRound_ = 0;
    lastReceivedCr_ = false;
    lastSentCr_ = false;
    failure_ = Failure::none;
    answered_ = 0;
    incoming_.clear();
    outgoing_.clear();
    login_.restart();
    closeReason_.restart();
    ++connectionsMade_;
    up_ = true;
    report(LinkEvent::State::up);
}

void TelnetLink::closeConnection() {
    if (telnet_) telnet_free(telnet_);
    telnet_ = nullptr;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    outgoing_.clear();
}

// The node's session is over. What it brought before is still handed
// over; the loss counts once that is done.
void TelnetLink::lose(LinkEvent::State why) {
    if (state_ == State::connected && now() - connectedAt_ >= stableConnection) pause_ = firstPause;
    closeConnection();
    state_ = State::lost;
    lossReason_ = why;
    // Only a close of the node's own has its reason; the program cuts a
    // flooding node off whatever it said.
    lossText_ = why == LinkEvent::State::lost ? closeReason_.reasonForClose(nowMs()) : std::string();
    if (incoming_.empty()) completeLoss();
}

// The session on a later node ends by the program's choice, quietly, and
// the first node is tried; should it still be down, the list goes on from
// there at once.
void TelnetLink::returnToFirstNode() {
    closeConnection();
    up_ = false;
    ++losses_;
    state_ = State::waiting;
    const auto wait = attemptLimitWait();
    retryAt_ = now() + wait;
    report(LinkEvent::State::lost, wait, "back to the first node");
    current_ = 0;
    failedInRound_ = 0;
}

void TelnetLink::completeLoss() {
    up_ = false;
    ++losses_;
    scheduleRetry(lossReason_, std::exchange(lossText_, {}));
}

void TelnetLink::onEvent(telnet_t* telnet, telnet_event_t* event, void* self) {
    auto* link = static_cast<TelnetLink*>(self);
    switch (event->type) {
    case TELNET_EV_DATA: link->onData(event->data.buffer, event->data.size); break;
    case TELNET_EV_SEND: link->queueOutgoing(event->data.buffer, event->data.size); break;
    case TELNET_EV_TTYPE:
        if (event->ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(telnet, "DUMB");
        break;
    case TELNET_EV_WARNING:
        // libtelnet drops a subnegotiation that outgrows its buffer and goes
        // on; the node that sent it is cut off.
        if (overflowed(event->error)) link->failure_ = Failure::flooded;
        break;
    case TELNET_EV_ERROR: link->failure_ = Failure::flooded; break;
    default: break;
    }
}

void TelnetLink::queueOutgoing(const char* data, std::size_t size) {
    if (inRecv_) answered_ += size;
    if (outgoing_.size() + size > outgoingLimit || answered_ > answerLimit) {
        failure_ = Failure::flooded;
        return;
    }
    outgoing_.append(data, size);
}

void TelnetLink::onData(const char* data, std::size_t size) {
    // CR NUL is a CR on its own: the text between NULs goes whole, and a
    // NUL only when no CR came right before it.
    const bool afterCr = lastReceivedCr_;
    if (size > 0) lastReceivedCr_ = data[size - 1] == '\r';
    std::string_view text(data, size);
    std::string joined;
    if (const auto* nul = static_cast<const char*>(std::memchr(data, '\0', size))) {
        joined.reserve(size);
        for (std::size_t at = 0; at < size;) {
            nul = static_cast<const char*>(std::memchr(data + at, '\0', size - at));
            const std::size_t end = nul ? static_cast<std::size_t>(nul - data) : size;
            joined.append(data + at, end - at);
            if (!nul) break;
            if (!(end > 0 ? data[end - 1] == '\r' : afterCr)) joined.push_back('\0');
            at = end + 1;
        }
        text = joined;
    }
    if (login_.passesThrough()) {
        passOn(text);
        return;
    }
    passOn(login_.receive(text, nowMs()));
    sendAnswers();
}

void TelnetLink::passOn(std::string_view bytes) {
    if (incoming_.size() + bytes.size() > incomingLimit) {
        failure_ = Failure::flooded;
        return;
    }
    if (bytes.empty()) return;
    incoming_.append(bytes.data(), bytes.size());
    closeReason_.receive(bytes, nowMs());
}

void TelnetLink::sendToNode(std::uint8_t byte) {
    // A LF right after a CR is already sent: the CR went as CR LF.
    if (byte == '\n' && lastSentCr_) {
        lastSentCr_ = false;
        return;
    }
    lastSentCr_ = byte == '\r';
    static const char crLf[] = {'\r', '\n'};
    if (byte == '\r') {
        telnet_send(telnet_, crLf, 2);
    } else {
        char c = static_cast<char>(byte);
        telnet_send(telnet_, &c, 1);
    }
    lastSent_ = now();
    lastTraffic_ = lastSent_;
}

void TelnetLink::sendAnswers() {
    std::string answer = login_.takeAnswer();
    for (char c : answer) sendToNode(static_cast<std::uint8_t>(c));
    std::fill(answer.begin(), answer.end(), '\0');
    flushOutgoing();
}

// One block at most: a node that sends without end (data or negotiation)
// never holds the program here.
void TelnetLink::readSocket() {
    if (fd_ < 0 || failure_ != Failure::none || !rts_ || xoff_ || incoming_.size() >= readLevel) return;
    char buffer[readBlock];
    ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got > 0) {
        lastTraffic_ = now();
        inRecv_ = true;
        telnet_recv(telnet_, buffer, static_cast<std::size_t>(got));
        inRecv_ = false;
        return;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    failure_ = Failure::broken;  // closed or reset by the node
}

void TelnetLink::flushOutgoing() {
    while (fd_ >= 0 && failure_ == Failure::none && !outgoing_.empty()) {
        ssize_t put = ::send(fd_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
        if (put > 0) {
            outgoing_.erase(0, static_cast<std::size_t>(put));
            continue;
        }
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        // Closed by the caller, never here: this may run inside libtelnet's
        // own event callback, while the telnet object is in use.
        failure_ = Failure::broken;
        return;
    }
}

std::size_t TelnetLink::receive(std::uint8_t* out, std::size_t room) {
    if (!rts_ || xoff_) return 0;
    std::size_t n = incoming_.take(out, room);
    if (state_ == State::lost && incoming_.empty()) completeLoss();
    return n;
}

bool TelnetLink::send(std::uint8_t byte) {
    if (byte == xon || byte == xoff) {
        xoff_ = byte == xoff;
        return true;
    }
    if (state_ != State::connected) return true;  // nobody at the far end: dropped
    if (outgoing_.size() >= outgoingLimit) {
        flushOutgoing();
        // The node has read nothing for a long time: it is cut off, and the
        // byte goes nowhere, so that the program never waits for it.
        if (outgoing_.size() >= outgoingLimit) failure_ = Failure::flooded;
    }
    if (failure_ == Failure::none) {
        sendToNode(byte);
        flushOutgoing();
    }
    if (failure_ != Failure::none)
        lose(failure_ == Failure::flooded ? LinkEvent::State::flooded : LinkEvent::State::lost);
    return true;
}

void TelnetLink::setModemLines(bool dtr, bool rts) {
    (void)dtr;
    rts_ = rts;
}

void TelnetLink::service() {
    auto now = options_.clock();
    switch (state_) {
    case State::waiting:
        if (now >= retryAt_) startResolve();
        break;
    case State::resolving: serviceLookup(); break;
    case State::connecting: serviceConnect(now); break;
    case State::connected: serviceSession(now); break;
    case State::lost: break;
    }
}

void TelnetLink::serviceLookup() {
    int status = gai_error(&lookup_->request);
    if (status == EAI_INPROGRESS) return;
    lookupInFlight_ = false;
    if (status != 0) {
        scheduleRetry(LinkEvent::State::nameUnknown);
        return;
    }
    // The list stays until the next lookup; the attempts walk it.
    nextAddress_ = lookup_->request.ar_result;
    tryNextAddress();
}

void TelnetLink::serviceConnect(Clock::time_point now) {
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0) {
        if (now >= connectDeadline_) {
            close(fd_);
            fd_ = -1;
            connectError_ = ETIMEDOUT;
            tryNextAddress();
        }
        return;
    }
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error == 0) {
        onConnected();
        return;
    }
    close(fd_);
    fd_ = -1;
    connectError_ = error;
    tryNextAddress();
}

void TelnetLink::serviceSession(Clock::time_point now) {
    readSocket();
    if (failure_ == Failure::none) {
        // The login's timed steps, when one is due; what it answers to
        // the node's text is sent as that text is read.
        if (const auto step = login_.nextTickMs(); step && millisecondsAt(now) >= *step) {
            passOn(login_.tick(millisecondsAt(now)));
            sendAnswers();
        }
        if (now - lastSent_ >= options_.keepSessionAfter) sendToNode('\r');
        flushOutgoing();
        if (failure_ == Failure::none && mayReturnToFirstNode(now)) {
            returnToFirstNode();
            return;
        }
    }
    if (failure_ != Failure::none) {
        lose(failure_ == Failure::flooded ? LinkEvent::State::flooded : LinkEvent::State::lost);
    }
}

void TelnetLink::collectWaitHandles(std::vector<WaitHandle>& out) const {
    if (fd_ < 0) return;
    bool readable = state_ == State::connected && rts_ && !xoff_ && incoming_.size() < readLevel;
    bool writable = state_ == State::connecting || !outgoing_.empty();
    if (readable || writable) out.push_back({fd_, readable, writable});
}

// Input and a connection being made wake through the socket; the rest is
// timed: the next attempt, the lookup, the connection's deadline, the
// CR that keeps the session and the login's steps.
std::optional<ServiceClock::time_point> TelnetLink::nextServiceTime() const {
    switch (state_) {
    case State::waiting: return retryAt_;
    case State::resolving: return now() + lookupPoll;
    case State::connecting: return connectDeadline_;
    case State::connected: {
        Clock::time_point due = lastSent_ + options_.keepSessionAfter;
        if (auto step = login_.nextTickMs()) due = std::min(due, start_ + std::chrono::milliseconds(*step));
        return due;
    }
    case State::lost:  // what is left is handed over when the UART takes it
        break;
    }
    return std::nullopt;
}

}  // namespace molven::platform
