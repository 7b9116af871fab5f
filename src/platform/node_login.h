// The automatic login to a cluster node, for links that reach a node
// (TCP, the demo node): watches what the node sends and answers.
//
// When the node asks for the call sign ("login:", "Please enter your
// call:") the operator's call is sent; when it asks for a password during
// the login and one was given, the password is sent; at the first prompt after that (a line
// ending in ">"), or 15 seconds after the call was sent, the after-login
// commands follow. `restart` begins again for a new connection.
//
// The password is never passed on: should the node echo it, what follows
// the password is held back until the end of the first line with text in
// it (two seconds at most) and every copy of the password in it is replaced
// by asterisks before the driver sees it. At most 1024 bytes are held: a
// node that sends more without a line end has them passed on as they come,
// masked the same way, keeping back only what may begin a copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace molven::platform {

struct LoginOptions {
    std::string call;      // empty: the operator logs in himself
    std::string password;  // empty: none is sent
    std::vector<std::string> afterLogin;
};

class NodeLogin {
public:
    explicit NodeLogin(LoginOptions options) : options_(std::move(options)) {}
    ~NodeLogin();
    NodeLogin(const NodeLogin&) = delete;
    NodeLogin& operator=(const NodeLogin&) = delete;

    void restart();
    // Takes bytes received from the node; returns the bytes to pass on.
    std::string receive(std::string_view bytes, std::uint64_t nowMs);
    // Timed steps: the after-login commands' fallback, the release of a
    // held line; returns bytes to pass on.
    std::string tick(std::uint64_t nowMs);
    // When `tick` next has a step to take; empty when none is pending.
    std::optional<std::uint64_t> nextTickMs() const;
    // Lines to send to the node, each ended by CR; empty when none.
    std::string takeAnswer();

    bool loggedIn() const { return state_ == State::done; }

private:
    enum class State { waitingForLogin, callSent, done };
    void lookAtTail(std::uint64_t nowMs);
    void sendLine(const std::string& line) { answer_ += line + "\r"; }
    void sendAfterLogin();
    // Holds `c`; returns what is passed on.
    std::string hold(char c);
    std::string releaseHeld();
    std::string releaseMasked(std::size_t keep);

    LoginOptions options_;
    State state_ = State::waitingForLogin;
    bool passwordSent_ = false;
    bool holding_ = false;
    std::uint64_t holdUntilMs_ = 0;
    std::uint64_t callSentMs_ = 0;
    std::string tail_;  // received since the last line end, lower-cased
    std::string held_;
    std::string answer_;
};

}  // namespace molven::platform
