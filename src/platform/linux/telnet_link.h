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
// libtelnet answers the node's option negotiation: SGA both ways, TTYPE
// ("DUMB"); ECHO is refused, because the program echoes what the operator
// types itself. Telnet's own bytes never reach the UART. From the node,
// CR NUL arrives as CR and CR LF as CR LF; to the node, a CR is sent as
// CR LF, the end of a typed line.
//
// RTS off stops reading the socket (and handing over what was read), so
// TCP holds the node back as RTS/CTS holds back a modem. The login is
// answered by `NodeLogin` on every connection; after ten minutes with
// nothing sent, one CR keeps the session.
#pragma once

#include "platform/host_link.h"
#include "platform/node_login.h"

#include <netdb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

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
        // timed steps); a test gives a clock that it moves.
        std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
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

    bool connected() const { return state_ == State::connected; }
    // The pause before the next attempt, after a failure.
    std::chrono::milliseconds currentPause() const { return pause_; }
    int connectionsMade() const { return connectionsMade_; }

private:
    using Clock = std::chrono::steady_clock;
    enum class State { waiting, resolving, connecting, connected };

    void startResolve();
    void tryNextAddress();
    void onConnected();
    void drop();
    void readSocket();
    void flushOutgoing();
    void sendToNode(std::uint8_t byte);
    void sendAnswers();
    void passOn(const std::string& bytes);
    void onData(const char* data, std::size_t size);
    static void onEvent(telnet_t* telnet, telnet_event_t* event, void* self);
    Clock::time_point now() const { return options_.clock(); }
    std::uint64_t nowMs() const;

    Options options_;
    NodeLogin login_;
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
    telnet_t* telnet_ = nullptr;
    bool rts_ = true;
    bool lastReceivedCr_ = false;
    bool lastSentCr_ = false;
    bool failed_ = false;  // a send failed; the connection is dropped when safe
    std::deque<std::uint8_t> incoming_;
    std::string outgoing_;
    int connectionsMade_ = 0;
};

}  // namespace molven::platform
