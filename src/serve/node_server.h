// The node server: MOLVEN's one node session re-served to the station's
// other programs (a logger, a panadapter, a second MOLVEN), which connect
// to it as to a cluster node.
//
// This is the server's logic, without sockets: each client is a session
// that takes the bytes its socket brought and holds the bytes its socket
// is to send; the sockets (platform/linux/serve_sockets.h) move them.
//
// A client is asked "login: "; whatever call it answers is taken (with a
// password set, "password: " is asked too, compared in constant time;
// three wrong answers end the connection). From then on it gets every
// line the node sends, whole lines only (a line still coming when it logs
// in comes whole), the node's bytes as they came, in telnet's network
// virtual terminal form: IAC doubled, a line's end as CR LF, a CR alone as
// CR NUL. Every option a client asks for is refused (libtelnet answers
// from an empty option table).
//
// A line a client sends (cut to 250 bytes, its control characters left
// out) goes to the node as a typed command, at most 20 lines a second per
// client, the clients in turn. Not passed on: everything in read-only
// mode (the client is told once), the commands that end or change the
// operator's own session (bye, quit, set/..., unset/...: the client is
// told), and lines sent while the node link is down (the client is told
// once when the link goes down, and stays connected).
//
// At most 8 clients. A client whose queue passes 256 kB is not reading:
// it is dropped, so that the node's lines never wait for it. Each client
// that logs in, leaves or is dropped is a change of state for the
// operator's spot window (`LinkEvent`, with port 0).
#pragma once

#include "platform/platform.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct telnet_t;
union telnet_event_t;

namespace molven::serve {

using ClientId = std::uint32_t;
using Clock = std::chrono::steady_clock;

struct ServeOptions {
    std::string password;  // empty: none is asked
    bool readOnly = false;
};

// Whether a client's line would end or change the operator's own node
// session: bye, quit, set/..., unset/... in any case.
bool isSessionCommand(std::string_view line);
// Equal texts, in a time that depends on the length of `expected` only.
bool samePassword(std::string_view given, std::string_view expected);

class NodeServer {
public:
    static constexpr std::size_t maxClients = 8;
    static constexpr std::size_t queueLimit = std::size_t{256} * 1024;
    static constexpr std::size_t clientLineLimit = 250;
    // A node "line" longer than this never ends: it is dropped whole.
    static constexpr std::size_t nodeLineLimit = 8192;
    static constexpr auto commandGap = std::chrono::milliseconds(50);  // 20 lines a second
    // A client with this many lines waiting is not read until they went.
    static constexpr std::size_t commandsWaitingLimit = 64;
    static constexpr int passwordTries = 3;

    explicit NodeServer(ServeOptions options);
    ~NodeServer();
    NodeServer(const NodeServer&) = delete;
    NodeServer& operator=(const NodeServer&) = delete;

    // --- the clients' side ---
    // A client connected from `name` ("127.0.0.1:51234"); empty when the
    // server is full, and the client is then sent `refusal()` and closed.
    std::optional<ClientId> open(std::string name);
    static std::string_view refusal();
    void receive(ClientId id, std::string_view bytes);
    // The client's connection is gone (closed by it, failed, or closed
    // after `finished`).
    void closed(ClientId id);
    // What waits to go to the client, and how much of it went.
    std::string_view output(ClientId id) const;
    void sent(ClientId id, std::size_t count);
    // The connection is to be closed: what was to be sent went, or the
    // client was dropped.
    bool finished(ClientId id) const;
    bool wantsInput(ClientId id) const;
    std::size_t clientCount() const { return sessions_.size(); }

    // --- the node's side ---
    // Bytes the node sent, as the program receives them.
    void nodeBytes(const std::uint8_t* data, std::size_t size);
    void nodeState(bool up);
    // One node session ended: a line it left unfinished is dropped.
    void nodeSessionEnded();
    bool hasCommands() const { return commandsWaiting_ > 0; }
    // The next client line due for the node (without its line end).
    std::optional<std::string> takeCommand(Clock::time_point now);
    std::optional<Clock::time_point> nextCommandTime() const;

    // Clients that logged in, left or were dropped, oldest first.
    std::vector<platform::LinkEvent> takeEvents();

private:
    struct Session;
    static void onClientEvent(::telnet_t* telnet, ::telnet_event_t* event, void* user);
    static void onEncoded(::telnet_t* telnet, ::telnet_event_t* event, void* user);

    Session* find(ClientId id) const;
    void clientText(Session& session, const char* data, std::size_t size);
    void lineDone(Session& session);
    void takeCall(Session& session);
    void takePassword(Session& session);
    void takeCommandLine(Session& session);
    void becomeReady(Session& session);
    // The session takes no more input; its connection is closed once
    // what it was sent went.
    void endSession(Session& session);
    // Own text to one client (its line ends as CR LF).
    void tell(Session& session, std::string_view text);
    void queue(Session& session, std::string_view bytes);
    void nodeLine(std::string_view ending);
    void post(platform::LinkEvent::State state, const Session& session);

    ServeOptions options_;
    std::map<ClientId, std::unique_ptr<Session>> sessions_;
    ClientId nextId_ = 1;
    std::size_t readyCount_ = 0;
    std::size_t commandsWaiting_ = 0;
    ClientId lastServed_ = 0;  // the clients' lines are taken in turn from after this one
    bool nodeUp_ = false;
    // The node's line being received, and how its end is being read.
    std::string partial_;
    bool pendingCr_ = false;
    bool overlong_ = false;
    // One line in telnet's form, made once for every client.
    telnet_t* encoder_ = nullptr;
    std::string encoded_;
    std::vector<platform::LinkEvent> events_;
};

}  // namespace molven::serve
