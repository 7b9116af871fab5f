// A COM port wired to a cluster node over TCP, spoken as a telnet client.
//
// The connection is made in the background (name lookup with
// getaddrinfo_a, non-blocking connect), so the program goes on while it is
// made; until then, and while it is down, bytes sent are dropped as on a
// line with nobody at the far end. A dropped or refused connection is made
// again by itself after a pause that doubles from one second up to a
// minute; a connection that lasted a minute starts the pauses again from
// one second.
//
// libtelnet answers the node's option negotiation from its option table,
// by the rules of RFC 1143, which answer each option once per change of
// its state: SGA both ways, TTYPE ("DUMB"); ECHO is refused, because the
// program echoes what the operator types itself. Telnet's own bytes never
// reach the UART. From the node, CR NUL arrives as CR and CR LF as CR LF;
// to the node, a CR is sent as CR LF, the end of a typed line.
//
// The socket is read one block at a time, and only while little of what
// was read waits to be handed over, so TCP holds a fast node back. RTS off
// stops reading the socket and handing over what was read, as RTS/CTS
// holds back a modem. A TCP link is no wire: XOFF and XON given to it hold
// and resume that reading in the same way, as a terminal server does, and
// are never sent to the node. The login (and on a partner link the node's
// pings) is answered by `NodeLogin` on every connection; after ten minutes
// with nothing sent, one CR keeps the session.
//
// Every buffer of the link is bounded: what waits to be handed over, what
// waits to be sent (the operator's bytes and the answers to the node's
// negotiation), the answers of one connection in all, the login's held
// line, and libtelnet's subnegotiation buffer (a warning from libtelnet).
// A node that brings one of them to its bound (negotiating without end,
// never reading what it is sent) is cut off: the connection is closed and
// made again after the growing pause.
//
// When a connection ends, what it brought is handed over first; then the
// carrier goes off, the loss counts and the pause begins. The connection,
// its loss, a failed try and the pause before the next are reported; a
// loss the node brought about (it closed or reset the connection) carries
// the reason it gave just before, if any (`CloseReason`, fed with what is
// handed over, so never with a password that the login masked).
//
// A list of nodes (`moreNodes` after the first): when the node in use is
// lost, refused or not reached, the next one is tried at once; once every
// node of the list failed in turn, the growing pause follows and the list
// is tried again from its first node. After an hour on a later node, the
// first is tried again as soon as the session has been quiet for a
// minute. Over the whole list there are at most three attempts a minute,
// so that no node is hammered while all are down. The link's name, in
// its changes of state, is the node tried or in use.
#pragma once

#include "platform/host_link.h"
#include "platform/linux/coarse_clock.h"
#include "platform/linux/node_address.h"
#include "platform/node_login.h"

#include <netdb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <libtelnet.h>

namespace molven::platform {

class TelnetLink final : public HostLink {
public:
    struct Options {
        std::string host;
        std::uint16_t port = 0;
        LoginOptions login;
        // One CR is sent after this long with nothing sent.
        std::chrono::milliseconds keepSessionAfter = std::chrono::minutes(10);
        // Where the link reads the time (pauses, timeouts, the login's
        // timed steps, all of a second and more); a test gives a clock
        // that it moves.
        std::function<std::chrono::steady_clock::time_point()> clock = coarseSteadyNow;
        // A socket already connected to the node, which the link takes
        // over instead of looking up `host` (a fuzz target's socket pair);
        // once that connection is lost, the link connects to `host` as usual.
        int connectedSocket = -1;
        // The nodes tried after `host:port`, in order.
        std::vector<NodeAddress> moreNodes = {};
    };

    explicit TelnetLink(Options options);
    ~TelnetLink() override;
    TelnetLink(const TelnetLink&) = delete;
    TelnetLink& operator=(const TelnetLink&) = delete;

    std::size_t receive(std::uint8_t* out, std::size_t room) override;
    bool send(std::uint8_t byte) override;
    void setModemLines(bool dtr, bool rts) override;
    void service() override;
    void collectWaitHandles(std::vector<WaitHandle>& out) const override;
    std::optional<ServiceClock::time_point> nextServiceTime() const override;

    bool carrier() const override { return up_; }
    std::uint32_t losses() const override { return losses_; }
    std::string name() const override;
    LinkTraits traits() const override { return {.lineMode = true, .utf8 = true, .holdsUnread = true}; }

    bool connected() const { return state_ == State::connected; }
    // The pause before the next attempt, after a failure.
    std::chrono::milliseconds currentPause() const { return pause_; }
    int connectionsMade() const { return connectionsMade_; }
    // Which node of the list is in use or tried next, from 0.
    std::size_t currentNode() const { return current_; }

private:
    using Clock = std::chrono::steady_clock;
    // `lost`: the connection is closed, what it brought is still being
    // handed over; the loss counts and the pause begins after that.
    enum class State { waiting, resolving, connecting, connected, lost };
    enum class Failure { none, broken, flooded };

    void startResolve();
    // The wait before another attempt keeps the list within its attempts a minute.
    std::chrono::milliseconds attemptLimitWait() const;
    // After an hour on a later node, a quiet session gives way to the first.
    bool mayReturnToFirstNode(Clock::time_point now) const;
    // The steps of `service` in each state that has some.
    void serviceLookup();
    void serviceConnect(Clock::time_point now);
    void serviceSession(Clock::time_point now);
    void tryNextAddress();
    void onConnected();
    // Waits `pause_` before the next try, told to the operator as `why`
    // and the node's `reason`.
    void scheduleRetry(LinkEvent::State why, std::string reason = {});
    void closeConnection();
    void lose(LinkEvent::State why);
    void completeLoss();
    void returnToFirstNode();
    void readSocket();
    void flushOutgoing();
    void sendToNode(std::uint8_t byte);
    void sendAnswers();
    void passOn(std::string_view bytes);
    void queueOutgoing(const char* data, std::size_t size);
    void onData(const char* data, std::size_t size);
    static void onEvent(telnet_t* telnet, telnet_event_t* event, void* self);
    Clock::time_point now() const { return options_.clock(); }
    std::uint64_t nowMs() const;
    // Milliseconds since the link was made, as the login and the close
    // reason count them.
    std::uint64_t millisecondsAt(Clock::time_point at) const;

    Options options_;
    std::vector<NodeAddress> nodes_;  // the first node, then `moreNodes`
    std::size_t current_ = 0;
    std::size_t failedInRound_ = 0;           // nodes failed in turn since the last connection
    std::deque<Clock::time_point> attempts_;  // the list's last attempts, oldest first
    Clock::time_point lastTraffic_{};         // the session's last byte either way
    NodeLogin login_;
    CloseReason closeReason_;
    State state_ = State::waiting;
    Clock::time_point retryAt_{};
    Clock::time_point connectDeadline_{};
    Clock::time_point connectedAt_{};
    Clock::time_point lastSent_{};
    std::chrono::milliseconds pause_{1000};
    Clock::time_point start_{};

    // A name lookup and everything the resolver's thread writes or reads;
    // on the heap so that an exit need not wait for an unreachable name
    // server (the request is then left to the resolver).
    struct Lookup {
        gaicb request{};
        addrinfo hints{};
        std::string name;
        std::string service;
    };
    std::unique_ptr<Lookup> lookup_ = std::make_unique<Lookup>();
    bool lookupInFlight_ = false;
    addrinfo* nextAddress_ = nullptr;

    int fd_ = -1;
    int connectError_ = 0;  // why the last attempt to connect failed
    telnet_t* telnet_ = nullptr;
    bool rts_ = true;
    bool xoff_ = false;  // held by an XOFF until the next XON
    bool lastReceivedCr_ = false;
    bool lastSentCr_ = false;
    // Set where the connection cannot be closed at once (inside libtelnet's
    // callbacks); it is closed when safe.
    Failure failure_ = Failure::none;
    bool inRecv_ = false;       // libtelnet is parsing what the node sent
    std::size_t answered_ = 0;  // bytes sent in answer to the node on this connection
    LinkEvent::State lossReason_ = LinkEvent::State::lost;
    std::string lossText_;  // the node's reason for the loss, if it gave one
    bool up_ = false;
    std::uint32_t losses_ = 0;
    StagingArea incoming_;
    std::string outgoing_;
    int connectionsMade_ = 0;
};

}  // namespace molven::platform
