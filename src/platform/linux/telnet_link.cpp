#include "platform/linux/telnet_link.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace molven::platform {

namespace {
constexpr std::chrono::milliseconds firstPause{1000};
constexpr std::chrono::milliseconds longestPause{60000};
constexpr auto connectTimeout = std::chrono::seconds(15);
constexpr auto stableConnection = std::chrono::minutes(1);
// Read from the socket only while less than this waits to be handed over.
constexpr std::size_t incomingLimit = 4096;
// The background name lookup has no descriptor to wake on; it is looked at this often.
constexpr auto lookupPoll = std::chrono::milliseconds(50);
constexpr std::size_t outgoingLimit = 16384;

const telnet_telopt_t telnetOptions[] = {
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DONT},
    {-1, 0, 0},
};
}  // namespace

TelnetLink::TelnetLink(Options options) : options_(std::move(options)), login_(options_.login) {
    if (!options_.clock) options_.clock = Clock::now;
    start_ = now();
    // The password now lives in the login only.
    std::fill(options_.login.password.begin(), options_.login.password.end(), '\0');
    options_.login.password.clear();
    lookup_->name = options_.host;
    lookup_->service = std::to_string(options_.port);
    startResolve();
}

TelnetLink::~TelnetLink() {
    drop();
    if (lookupInFlight_ && gai_cancel(&lookup_->request) == EAI_NOTCANCELED) {
        // The resolver's thread still uses the request. Waiting for it could
        // hold the exit up for as long as an unreachable name server takes;
        // the few bytes are left to it instead, as the program is ending.
        static_cast<void>(lookup_.release());
        return;
    }
    if (lookup_->request.ar_result) freeaddrinfo(lookup_->request.ar_result);
}

std::uint64_t TelnetLink::nowMs() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now() - start_).count());
}

void TelnetLink::startResolve() {
    Lookup& lookup = *lookup_;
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
        state_ = State::waiting;
        retryAt_ = now() + pause_;
        pause_ = std::min(pause_ * 2, longestPause);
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
        close(fd);
    }
    // Every address failed: wait, then look the name up again.
    state_ = State::waiting;
    retryAt_ = now() + pause_;
    pause_ = std::min(pause_ * 2, longestPause);
}

void TelnetLink::onConnected() {
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    telnet_ = telnet_init(telnetOptions, &TelnetLink::onEvent, 0, this);
    state_ = State::connected;
    connectedAt_ = now();
    lastSent_ = connectedAt_;
    lastReceivedCr_ = false;
    lastSentCr_ = false;
    failed_ = false;
    incoming_.clear();
    outgoing_.clear();
    login_.restart();
    ++connectionsMade_;
}

void TelnetLink::drop() {
    if (telnet_) telnet_free(telnet_);
    telnet_ = nullptr;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    outgoing_.clear();
    if (state_ == State::connected && now() - connectedAt_ >= stableConnection) pause_ = firstPause;
    state_ = State::waiting;
    retryAt_ = now() + pause_;
    pause_ = std::min(pause_ * 2, longestPause);
}

void TelnetLink::onEvent(telnet_t* telnet, telnet_event_t* event, void* self) {
    auto* link = static_cast<TelnetLink*>(self);
    switch (event->type) {
    case TELNET_EV_DATA:
        link->onData(event->data.buffer, event->data.size);
        break;
    case TELNET_EV_SEND:
        link->outgoing_.append(event->data.buffer, event->data.size);
        break;
    case TELNET_EV_TTYPE:
        if (event->ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(telnet, "DUMB");
        break;
    default:
        break;
    }
}

void TelnetLink::onData(const char* data, std::size_t size) {
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        char c = data[i];
        // CR NUL is a CR on its own.
        bool padding = lastReceivedCr_ && c == '\0';
        lastReceivedCr_ = c == '\r';
        if (!padding) text.push_back(c);
    }
    passOn(login_.receive(text, nowMs()));
    sendAnswers();
}

void TelnetLink::passOn(const std::string& bytes) { incoming_.insert(incoming_.end(), bytes.begin(), bytes.end()); }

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
}

void TelnetLink::sendAnswers() {
    std::string answer = login_.takeAnswer();
    for (char c : answer) sendToNode(static_cast<std::uint8_t>(c));
    std::fill(answer.begin(), answer.end(), '\0');
    flushOutgoing();
}

void TelnetLink::readSocket() {
    char buffer[2048];
    while (fd_ >= 0 && !failed_ && rts_ && incoming_.size() < incomingLimit) {
        ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        if (got > 0) {
            telnet_recv(telnet_, buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        drop();  // closed or reset by the node
        return;
    }
}

void TelnetLink::flushOutgoing() {
    while (fd_ >= 0 && !failed_ && !outgoing_.empty()) {
        ssize_t put = ::send(fd_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
        if (put > 0) {
            outgoing_.erase(0, static_cast<std::size_t>(put));
            continue;
        }
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        // Dropped by the caller, never here: this may run inside libtelnet's
        // own event callback, while the telnet object is in use.
        failed_ = true;
        return;
    }
}

std::size_t TelnetLink::receive(std::uint8_t* out, std::size_t room) {
    if (!rts_) return 0;
    std::size_t n = 0;
    while (n < room && !incoming_.empty()) {
        out[n++] = incoming_.front();
        incoming_.pop_front();
    }
    return n;
}

bool TelnetLink::send(std::uint8_t byte) {
    if (state_ != State::connected) return true;  // nobody at the far end: dropped
    if (outgoing_.size() >= outgoingLimit) {
        flushOutgoing();
        if (outgoing_.size() >= outgoingLimit) return false;
    }
    sendToNode(byte);
    flushOutgoing();
    if (failed_) drop();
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
    case State::resolving: {
        int status = gai_error(&lookup_->request);
        if (status == EAI_INPROGRESS) break;
        lookupInFlight_ = false;
        if (status != 0) {
            state_ = State::waiting;
            retryAt_ = now + pause_;
            pause_ = std::min(pause_ * 2, longestPause);
            break;
        }
        // The list stays until the next lookup; the attempts walk it.
        nextAddress_ = lookup_->request.ar_result;
        tryNextAddress();
        break;
    }
    case State::connecting: {
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, 0) <= 0) {
            if (now >= connectDeadline_) {
                close(fd_);
                fd_ = -1;
                tryNextAddress();
            }
            break;
        }
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0) {
            onConnected();
        } else {
            close(fd_);
            fd_ = -1;
            tryNextAddress();
        }
        break;
    }
    case State::connected:
        readSocket();
        if (state_ != State::connected) break;
        passOn(login_.tick(nowMs()));
        sendAnswers();
        if (now - lastSent_ >= options_.keepSessionAfter) sendToNode('\r');
        flushOutgoing();
        if (failed_) drop();
        break;
    }
}

void TelnetLink::collectWaitHandles(std::vector<WaitHandle>& out) const {
    if (fd_ < 0) return;
    bool readable = state_ == State::connected && rts_ && incoming_.size() < incomingLimit;
    bool writable = state_ == State::connecting || !outgoing_.empty();
    if (readable || writable) out.push_back({fd_, readable, writable});
}

// Input and a connection being made wake through the socket; the rest is
// timed: the next attempt, the lookup, the connection's deadline, the
// CR that keeps the session and the login's steps.
std::optional<ServiceClock::time_point> TelnetLink::nextServiceTime() const {
    switch (state_) {
    case State::waiting:
        return retryAt_;
    case State::resolving:
        return now() + lookupPoll;
    case State::connecting:
        return connectDeadline_;
    case State::connected: {
        Clock::time_point due = lastSent_ + options_.keepSessionAfter;
        if (auto step = login_.nextTickMs()) due = std::min(due, start_ + std::chrono::milliseconds(*step));
        return due;
    }
    }
    return std::nullopt;
}

}  // namespace molven::platform
