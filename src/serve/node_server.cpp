/*
 * Passes the lines of one node to several telnet clients and gathers the lines they type as
 * commands for it, without touching a socket. Client bytes enter through receive, pass libtelnet's
 * event callback and become lines, which the session's stage takes as call, password or command.
 * Node bytes are joined into whole lines, encoded once and added to the queue of each ready
 * client; the caller fetches a queue with output and reports what went out with sent. A session
 * that ends is only marked done: it stays in the map until closed is called, so finished, output
 * and sent still work on it.
 */
#include "serve/node_server.h"

#include "base/ascii.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include <libtelnet.h>

namespace molven::serve {

namespace {
// No option is taken up: libtelnet refuses every one a client asks for.
const telnet_telopt_t noOptions[] = {{-1, 0, 0}};

// The call shown for a client: its answer's first word, printable ASCII,
// upper-cased, at most 12 characters.
constexpr std::size_t callLimit = 12;

constexpr std::string_view loginPrompt = "login: ";
constexpr std::string_view passwordPrompt = "password: ";
// The length is given because a view built from the bare literal would stop at the NUL and hold
// the CR alone.
constexpr std::string_view crNul{"\r\0", 2};
constexpr std::string_view tooMany = "*** MOLVEN serves 8 clients at most; try again later.\r\n";

// Leading spaces are skipped and the first word ends at the next space: "  ab1 test" gives "AB1".
// Characters outside printable ASCII are left out and do not count towards the limit. The result
// is empty for a blank line, on which takeCall prompts again.
std::string callOf(std::string_view answer) {
    std::string call;
    std::size_t at = 0;
    while (at < answer.size() && answer[at] == ' ') ++at;
    for (; at < answer.size() && answer[at] != ' ' && call.size() < callLimit; ++at) {
        const auto c = static_cast<unsigned char>(answer[at]);
        if (c > 0x20 && c < 0x7F) call.push_back(base::upperAscii(static_cast<char>(c)));
    }
    return call;
}

// clear() alone only sets the length to 0, so the characters are overwritten first.
void wipe(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}
}  // namespace

// Looks at the first word only, in upper case: "set/page 20" gives "SET/PAGE" and matches, while
// "settle" does not. Without a space, find returns npos and the min takes the whole line.
bool isSessionCommand(std::string_view line) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    std::string word;
    for (char c : line.substr(0, std::min(line.find(' '), line.size()))) word.push_back(base::upperAscii(c));
    return word == "BYE" || word == "QUIT" || word == "SET" || word == "UNSET" || word.starts_with("SET/") ||
           word.starts_with("UNSET/");
}

// Runs through all of the expected password without stopping at a difference, so the number of
// passes does not tell where the first one is. Differences are collected by OR: "abc" against
// "abd" leaves 0x63 ^ 0x64 = 0x07, no match. A short answer is read as if padded with 0, but the
// length test has already set a bit that nothing clears.
bool samePassword(std::string_view given, std::string_view expected) {
    unsigned difference = given.size() == expected.size() ? 0U : 1U;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto wanted = static_cast<unsigned char>(expected[i]);
        const auto got = static_cast<unsigned char>(i < given.size() ? given[i] : 0);
        difference |= static_cast<unsigned>(wanted ^ got);
    }
    return difference == 0;
}

// One client, from open to closed. Its stage moves from call, through password if one is
// configured, to ready; done is final. libtelnet holds a plain pointer to the session, so the
// object must not move while its telnet_t lives.
struct NodeServer::Session {
    enum class Stage { call, password, ready, done };
    NodeServer* server = nullptr;
    ClientId id = 0;
    std::string name;
    Stage stage = Stage::call;
    telnet_t* telnet = nullptr;
    std::string out;  // to the client; `outTaken` of it sent
    std::size_t outTaken = 0;
    std::string line;  // the client's line being typed
    // Kept across calls, as the LF or NUL after a CR may come with the next bytes received.
    bool afterCr = false;
    std::string call;
    int wrongPasswords = 0;
    std::deque<std::string> commands;
    // The earliest time at which takeCommand may take this client's next command.
    Clock::time_point nextCommand{};
    bool toldReadOnly = false;
    // Set once the client knows of the present outage; cleared when the link comes up, so the next
    // outage is told again.
    bool toldDown = false;
    bool dropped = false;
    bool announced = false;  // logged in, told to the operator
    ~Session() {
        if (telnet) telnet_free(telnet);
        wipe(line);
    }
};

// This telnet state belongs to no client. It encodes each node line a single time for all of them.
NodeServer::NodeServer(ServeOptions options) : options_(std::move(options)) {
    encoder_ = telnet_init(noOptions, &NodeServer::onEncoded, 0, this);
}

NodeServer::~NodeServer() {
    sessions_.clear();
    if (encoder_) telnet_free(encoder_);
    wipe(options_.password);
}

std::string_view NodeServer::refusal() { return tooMany; }

NodeServer::Session* NodeServer::find(ClientId id) const {
    auto at = sessions_.find(id);
    return at == sessions_.end() ? nullptr : at->second.get();
}

std::optional<ClientId> NodeServer::open(std::string name) {
    if (sessions_.size() >= maxClients) return std::nullopt;
    auto session = std::make_unique<Session>();
    session->server = this;
    session->id = nextId_++;
    session->name = std::move(name);
    // The raw pointer stays valid after the move into the map below, since only the unique_ptr
    // moves and not the session it owns.
    session->telnet = telnet_init(noOptions, &NodeServer::onClientEvent, 0, session.get());
    Session& s = *session;
    sessions_.emplace(s.id, std::move(session));
    // Nothing is written to the client here: libtelnet answers with a SEND event, and
    // onClientEvent puts the bytes into the session's queue.
    telnet_send(s.telnet, loginPrompt.data(), loginPrompt.size());
    return s.id;
}

void NodeServer::onClientEvent(telnet_t*, telnet_event_t* event, void* user) {
    auto& session = *static_cast<Session*>(user);
    switch (event->type) {
    case TELNET_EV_DATA: session.server->clientText(session, event->data.buffer, event->data.size); break;
    case TELNET_EV_SEND: session.server->queue(session, {event->data.buffer, event->data.size}); break;
    // A client that breaks the protocol is done with.
    case TELNET_EV_ERROR: session.server->endSession(session); break;
    default: break;
    }
}

// The user pointer is the server here, not a session. One telnet_send may raise several SEND
// events, so the pieces are appended; nodeLine empties the buffer beforehand.
void NodeServer::onEncoded(telnet_t*, telnet_event_t* event, void* user) {
    if (event->type == TELNET_EV_SEND)
        static_cast<NodeServer*>(user)->encoded_.append(event->data.buffer, event->data.size);
}

void NodeServer::receive(ClientId id, std::string_view bytes) {
    Session* session = find(id);
    if (!session || session->stage == Session::Stage::done) return;
    telnet_recv(session->telnet, bytes.data(), bytes.size());
}

// A line ends at CR (CR LF and CR NUL are one end) or at LF. Control
// characters are no part of a line; the bytes past the limit are cut.
void NodeServer::clientText(Session& session, const char* data, std::size_t size) {
    // The stage is tested for each byte, because a line finished in the middle of the data can end
    // the session.
    for (std::size_t i = 0; i < size && session.stage != Session::Stage::done; ++i) {
        const char c = data[i];
        // The exchange clears the flag on whatever byte comes next, so only the one directly after
        // CR is swallowed: CR LF LF ends two lines, the second empty.
        if (std::exchange(session.afterCr, false) && (c == '\n' || c == '\0')) continue;
        if (c == '\r' || c == '\n') {
            session.afterCr = c == '\r';
            lineDone(session);
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) continue;
        if (session.line.size() < clientLineLimit) session.line.push_back(c);
    }
}

void NodeServer::lineDone(Session& session) {
    switch (session.stage) {
    case Session::Stage::call: takeCall(session); break;
    case Session::Stage::password: takePassword(session); break;
    case Session::Stage::ready: takeCommandLine(session); break;
    case Session::Stage::done: break;
    }
    // Comes after the stage has used the line, which may be a password. The session still exists
    // even if the line ended it, as endSession erases nothing.
    wipe(session.line);
}

void NodeServer::takeCall(Session& session) {
    session.call = callOf(session.line);
    if (session.call.empty()) {
        queue(session, loginPrompt);
        return;
    }
    if (options_.password.empty()) {
        becomeReady(session);
        return;
    }
    session.stage = Session::Stage::password;
    queue(session, passwordPrompt);
}

void NodeServer::takePassword(Session& session) {
    if (samePassword(session.line, options_.password)) {
        becomeReady(session);
        return;
    }
    // Counted before the test, so the answer that brings the count to passwordTries ends the
    // session. The goodbye still reaches the client: finished stays false until the queue is
    // empty.
    if (++session.wrongPasswords >= passwordTries) {
        tell(session, "Wrong password; goodbye.");
        endSession(session);
        return;
    }
    tell(session, "Wrong password.");
    queue(session, passwordPrompt);
}

void NodeServer::becomeReady(Session& session) {
    // Stage and count are set before anything is told: a tell that overflows the queue ends the
    // session, and endSession takes back the count only from a ready one.
    session.stage = Session::Stage::ready;
    session.announced = true;
    ++readyCount_;
    tell(session, "Hello " + session.call + ", this is MOLVEN: the node's lines follow.");
    if (!nodeUp_) {
        tell(session, "*** The node link is down; you stay connected.");
        session.toldDown = true;
    }
    post(platform::LinkEvent::State::clientConnected, session);
}

void NodeServer::takeCommandLine(Session& session) {
    if (options_.readOnly) {
        if (!std::exchange(session.toldReadOnly, true))
            tell(session, "*** This server is read-only: nothing you send goes to the node.");
        return;
    }
    if (isSessionCommand(session.line)) {
        tell(session, "*** Not sent: bye, quit, set/ and unset/ belong to the operator's own session.");
        return;
    }
    if (!nodeUp_) {
        tell(session, "*** Not sent: the node link is down.");
        return;
    }
    // An empty line is a command too. commandsWaiting_ is the sum over all sessions' queues and
    // must change with each push, pop or removed session.
    session.commands.push_back(session.line);
    ++commandsWaiting_;
}

// Goes through libtelnet, so a byte 255 in the text is doubled. The session may be done on return,
// if its queue was full.
void NodeServer::tell(Session& session, std::string_view text) {
    telnet_send(session.telnet, text.data(), text.size());
    telnet_send(session.telnet, "\r\n", 2);
}

// The queue's bound: a client that reads nothing is dropped here, before
// the bytes are added, so that no client holds more than the bound.
void NodeServer::queue(Session& session, std::string_view bytes) {
    if (session.dropped) return;
    // Only bytes not yet sent count: with 100 in the string and 40 taken, 60 are waiting. Reaching
    // the limit exactly is still allowed.
    if (session.out.size() - session.outTaken + bytes.size() > queueLimit) {
        session.dropped = true;
        endSession(session);
        post(platform::LinkEvent::State::clientDropped, session);
        return;
    }
    session.out.append(bytes);
}

void NodeServer::closed(ClientId id) {
    auto at = sessions_.find(id);
    if (at == sessions_.end()) return;
    Session& session = *at->second;
    // Posted while the session exists, as its name and call go into the event. A dropped client
    // was already reported by queue, and one that never logged in leaves silently.
    if (session.announced && !session.dropped) post(platform::LinkEvent::State::clientLeft, session);
    endSession(session);
    // Commands not yet taken go with the session: of 5 waiting, 2 of them this client's, 3 remain.
    // Left out, the total would never get back to 0.
    commandsWaiting_ -= session.commands.size();
    sessions_.erase(at);
}

// Only marks, since it can run inside a libtelnet callback or in nodeLine's loop over the
// sessions, where freeing the session would pull it from under the caller. A second call changes
// nothing, as the stage is no longer ready.
void NodeServer::endSession(Session& session) {
    if (session.stage == Session::Stage::ready) --readyCount_;
    session.stage = Session::Stage::done;
}

// The view points into the session's queue and holds only until that queue is next changed or the
// session closed. A done session that was not dropped still gives its last bytes.
std::string_view NodeServer::output(ClientId id) const {
    const Session* session = find(id);
    if (!session || session->dropped) return {};
    return std::string_view(session->out).substr(session->outTaken);
}

void NodeServer::sent(ClientId id, std::size_t count) {
    Session* session = find(id);
    if (!session) return;
    session->outTaken = std::min(session->outTaken + count, session->out.size());
    if (session->outTaken == session->out.size()) {
        session->out.clear();
        session->outTaken = 0;
    } else if (session->outTaken >= queueLimit / 4) {
        // The sent part is cut off only once it reaches a quarter of the limit, so that not every
        // small send moves the rest of the string.
        session->out.erase(0, session->outTaken);
        session->outTaken = 0;
    }
}

bool NodeServer::finished(ClientId id) const {
    const Session* session = find(id);
    return !session || (session->stage == Session::Stage::done && (session->dropped || session->out.empty()));
}

// Holds a client back by leaving its bytes unread: the caller is to stop receiving while this is
// false, and takeCommand makes room again.
bool NodeServer::wantsInput(ClientId id) const {
    const Session* session = find(id);
    return session && session->stage != Session::Stage::done && session->commands.size() < commandsWaitingLimit;
}

// Lines end at LF (a CR before it is part of the end) or at a CR that no
// LF follows. The line being received is held until its end came; only
// then does it go out, so a client never gets a part of a line.
void NodeServer::nodeBytes(const std::uint8_t* data, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') [[likely]] {
            // A CR that no LF follows ended the line before this byte.
            if (pendingCr_) {
                // partial_ holds just the text before the CR, and this byte stays in the run from
                // start for the next line. "ab", CR, "cd", LF thus gives "ab" with CR NUL, then
                // "cd" with CR LF.
                pendingCr_ = false;
                nodeLine(crNul);
            }
            continue;
        }
        partial_.append(text + start, i - start);
        start = i + 1;
        if (c == '\n') {
            pendingCr_ = false;
            nodeLine("\r\n");
        } else if (pendingCr_) {
            nodeLine(crNul);  // CR CR: the first ended a line
        } else {
            pendingCr_ = true;
        }
    }
    partial_.append(text + start, size - start);
    if (partial_.size() > nodeLineLimit) {
        // The flag outlives the dropped text, so that the rest of the line, arriving later, is not
        // sent as a line of its own; nodeLine clears it at the line's end.
        overlong_ = true;
        partial_.clear();
    }
}

// One whole line of the node, with its end in telnet's form, to every
// client that logged in.
void NodeServer::nodeLine(std::string_view ending) {
    // The exchange stands first so that the flag is cleared even when no client is ready.
    if (std::exchange(overlong_, false) || readyCount_ == 0) {
        partial_.clear();
        return;
    }
    encoded_.clear();
    telnet_send(encoder_, partial_.data(), partial_.size());
    // Added after the encoding, as it is already in telnet's form.
    encoded_.append(ending);
    partial_.clear();
    for (auto& [id, session] : sessions_) {
        if (session->stage == Session::Stage::ready) queue(*session, encoded_);
    }
}

void NodeServer::nodeState(bool up) {
    if (up == nodeUp_) return;
    nodeUp_ = up;
    // Clients still logging in are not told here; becomeReady tells them if the link is down by
    // then.
    for (auto& [id, session] : sessions_) {
        if (up) {
            session->toldDown = false;
        } else if (session->stage == Session::Stage::ready && !std::exchange(session->toldDown, true)) {
            tell(*session, "*** The node link is down; you stay connected.");
        }
    }
}

// Forgets an unfinished line, which would otherwise be joined to the first line of the node's next
// session.
void NodeServer::nodeSessionEnded() {
    partial_.clear();
    pendingCr_ = false;
    overlong_ = false;
}

std::optional<std::string> NodeServer::takeCommand(Clock::time_point now) {
    if (commandsWaiting_ == 0) return std::nullopt;
    // The clients in turn, from the one after the last served.
    auto from = sessions_.upper_bound(lastServed_);
    // At most one round over the clients. With ids 2, 5 and 7 and 5 served last, the order is 7,
    // 2, 5; this also works when client 5 has gone.
    for (std::size_t k = 0; k < sessions_.size(); ++k, ++from) {
        if (from == sessions_.end()) from = sessions_.begin();
        Session& session = *from->second;
        if (session.commands.empty() || session.nextCommand > now) continue;
        std::string line = std::move(session.commands.front());
        session.commands.pop_front();
        --commandsWaiting_;
        // nextCommand is not after now at this point, so the next one is due at now + commandGap.
        // Idle time is not saved up for a burst.
        session.nextCommand = std::max(session.nextCommand, now) + commandGap;
        lastServed_ = session.id;
        return line;
    }
    return std::nullopt;
}

// The earliest time any waiting command may go, which may already be past; empty when none waits.
std::optional<Clock::time_point> NodeServer::nextCommandTime() const {
    if (commandsWaiting_ == 0) return std::nullopt;
    std::optional<Clock::time_point> next;
    for (const auto& [id, session] : sessions_) {
        if (!session->commands.empty() && (!next || session->nextCommand < *next)) next = session->nextCommand;
    }
    return next;
}

void NodeServer::post(platform::LinkEvent::State state, const Session& session) {
    events_.push_back({0, state, 0, session.name, session.call});
}

// Hands over the events in the order posted and leaves the list empty, so each is reported once.
std::vector<platform::LinkEvent> NodeServer::takeEvents() { return std::exchange(events_, {}); }

}  // namespace molven::serve
