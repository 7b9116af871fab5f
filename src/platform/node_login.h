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
//
// On a partner link (every after-login command a node frame, which is how
// a node logs in to its partner) the node pings its partner from time to
// time ("PC51^to^from^1^") and cuts the link when the pings go unanswered.
// Each ping to the login's call (in any case) is answered with the reply
// ("PC51^from^call^0^"), once, at the end of its line (CR, LF or "~"),
// however the reads split it; the ping itself is passed on as received.
// A user link never answers a ping. Of a line, only a ping's worth is
// kept: a longer one is no ping.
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

// Whether `line` begins as a node frame: "PC", two digits, "^".
bool isNodeFrame(std::string_view line);

class NodeLogin {
public:
    explicit NodeLogin(LoginOptions options);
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
    // Whether `receive` would pass every byte on as it came and do nothing
    // else: logged in, nothing held, no partner pings to watch for.
    bool passesThrough() const { return state_ == State::done && !holding_ && !partnerLink_; }

private:
    enum class State { waitingForLogin, callSent, done };
    void lookAtTail(std::uint64_t nowMs);
    // What the node sends after a line of ours begins a line of its own.
    void sendLine(const std::string& line);
    void sendAfterLogin();
    // Holds `c`; returns what is passed on.
    std::string hold(char c);
    std::string releaseHeld();
    std::string releaseMasked(std::size_t keep);
    // Follows the node's frames, to answer its pings.
    void watchFrame(char c);
    void answerPing();

    LoginOptions options_;
    State state_ = State::waitingForLogin;
    bool passwordSent_ = false;
    bool holding_ = false;
    std::uint64_t holdUntilMs_ = 0;
    std::uint64_t callSentMs_ = 0;
    std::string tail_;  // received since the last line end, lower-cased
    std::string held_;
    std::string answer_;
    bool partnerLink_ = false;
    // The line since the last CR, LF or "~", as received, while it may be
    // a ping; `frameTooLong_` once it is longer than one.
    std::string frame_;
    bool frameTooLong_ = false;
};

// Why the node closed a connection, in its own words, for the operator:
// the reason field of a disconnect frame ("PC39^call^reason^..."), which
// counts however long the node takes to close after it; else the node's
// last line of text, when the close comes within `windowMs` of it. The
// lines that say nothing of a close leave the last line as it was: blank
// lines, records (spot, WWV, WCY and announcement lines), the prompt (a
// line ending in ">") and node frames but the disconnect frame. A frame
// line also ends at "~".
//
// What is kept is bounded: control bytes are dropped, each other
// character beyond ASCII becomes "?", blanks around the text go, and a
// reason is cut to `longest` characters.
class CloseReason {
public:
    static constexpr std::uint64_t windowMs = 5000;
    static constexpr std::size_t longest = 80;

    // A new connection: nothing said yet.
    void restart();
    // Bytes the node sent (after the login's masking), at `nowMs`.
    void receive(std::string_view bytes, std::uint64_t nowMs);
    // The node closed the connection at `nowMs`: its reason, empty when it
    // gave none. A line without its end counts, as of its last byte.
    std::string reasonForClose(std::uint64_t nowMs);

private:
    void endLine(std::uint64_t nowMs);

    std::string line_;  // the line being received, cleaned, bounded
    std::uint64_t lastByteMs_ = 0;
    std::string lastLine_;
    std::uint64_t lastLineMs_ = 0;
    std::string frameReason_;
};

}  // namespace molven::platform
