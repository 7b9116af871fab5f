// A telnet cluster node on 127.0.0.1 that a test scripts, on a thread of
// its own, for tests of the real program against a node.
//
// It takes each connection the program makes and behaves as a cluster
// node does: it offers a few telnet options (DO TTYPE, WILL SGA, WILL
// ECHO) and copes with the answers, asks "login: ", takes the call up to
// CR LF, greets and sends its prompt. It edits nothing: a BS (08h) or DEL
// (7Fh), a Ctrl-C or an ESC is just one more byte of what it received.
//
// What the program sends after the line with the call is recorded as it
// came, byte for byte, with telnet's commands taken out (IAC IAC counts as
// one FFh byte); the commands are kept apart, as received. The test tells
// the node to send bytes at any moment; they go out on the open
// connection, or on the next one.
//
// Every wait is bounded; the thread ends when the node object goes.
#pragma once

#include "support/hex_bytes.h"

#include "support/loopback.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace molven::testing {

// Bytes as a C string literal would write them: "sh/d\r\n", "\x03".
inline std::string printableBytes(std::string_view bytes) {
    std::string out = "\"";
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\a') out += "\\a";
        else if (c == '"' || c == '\\') out += std::string("\\") + c;
        else if (b >= 0x20 && b < 0x7F) out += c;
        else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            out += escaped;
        }
    }
    return out + "\"";
}

class ScriptedNode {
public:
    using Clock = std::chrono::steady_clock;

    // The node's own call, in its greeting and prompt.
    static constexpr std::string_view nodeCall = "GB7TST";

    ScriptedNode() {
        listener_ = loopbackListener(port_);
        if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedNode() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }
    ScriptedNode(const ScriptedNode&) = delete;
    ScriptedNode& operator=(const ScriptedNode&) = delete;

    bool listening() const { return listener_ >= 0; }
    // Where the program reaches the node: "127.0.0.1:PORT".
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::uint16_t port() const { return port_; }

    // The prompt the node sends after the login, as dxspider sends it.
    static std::string prompt(std::string_view call) {
        return std::string(call) + " de " + std::string(nodeCall) + " 25-Dec-2026 1022Z dxspider >\r\n";
    }

    // Closes the open connection, as a node that goes away does; the next
    // one is taken as before.
    void hangUp() { hangUp_ = true; }

    // Sends `bytes` as they are (no IAC doubling), as soon as a connection is open.
    void send(std::string_view bytes) {
        std::lock_guard lock(mutex_);
        outbox_.append(bytes);
    }

    // What the program sent after the line with its call, telnet commands
    // taken out; over every connection, in order.
    std::string received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // The telnet commands the program sent (IAC ...), as received.
    std::string negotiation() const {
        std::lock_guard lock(mutex_);
        return negotiation_;
    }
    // The call the program gave at the last login; empty before one.
    std::string call() const {
        std::lock_guard lock(mutex_);
        return call_;
    }
    int logins() const {
        std::lock_guard lock(mutex_);
        return logins_;
    }

    // Waits until `done` holds for the bytes received; false when `limit` passed first.
    bool waitUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return done(received_); });
    }
    // Waits until the bytes received contain `text`.
    bool waitForReceived(std::string_view text, std::chrono::milliseconds limit) const {
        return waitUntil([&](const std::string& got) { return got.find(text) != std::string::npos; }, limit);
    }

private:
    static constexpr char IAC = '\xFF';
    static constexpr char SB = '\xFA';
    static constexpr char SE = '\xF0';
    static constexpr char WILL = '\xFB';
    static constexpr char WONT = '\xFC';
    static constexpr char DO = '\xFD';
    static constexpr char DONT = '\xFE';
    static constexpr char ECHO = '\x01';
    static constexpr char SGA = '\x03';
    static constexpr char TTYPE = '\x18';

    // Where the telnet reader stands within the bytes received.
    enum class Telnet { data, iac, verb, sb, sbIac };

    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            session(fd);
            close(fd);
        }
    }

    // One connection, until the program closes it or the test ends.
    void session(int fd) {
        Session s;
        if (!writeAll(fd, std::string{IAC, DO, TTYPE, IAC, WILL, SGA, IAC, WILL, ECHO} + "login: ")) return;
        while (!stop_) {
            if (hangUp_.exchange(false)) return;
            if (!flushOutbox(fd)) return;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            char buffer[4096];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            for (ssize_t i = 0; i < got; ++i) take(s, buffer[i]);
            if (!s.reply.empty() && !writeAll(fd, std::exchange(s.reply, {}))) return;
        }
    }

    struct Session {
        bool loggedIn = false;
        std::string loginLine;
        Telnet telnet = Telnet::data;
        std::string command;  // the telnet command being read
        std::string reply;    // what the node answers, sent after this block
    };

    // One byte from the program, through the telnet reader.
    void take(Session& s, char c) {
        switch (s.telnet) {
        case Telnet::data:
            if (c == IAC) {
                s.telnet = Telnet::iac;
                s.command = std::string(1, c);
            } else {
                takeData(s, c);
            }
            return;
        case Telnet::iac:
            s.command += c;
            if (c == IAC) {
                s.telnet = Telnet::data;
                takeData(s, c);
            } else if (c == SB) {
                s.telnet = Telnet::sb;
            } else if (c == WILL || c == WONT || c == DO || c == DONT) {
                s.telnet = Telnet::verb;
            } else {
                endCommand(s);
            }
            return;
        case Telnet::verb:
            s.command += c;
            endCommand(s);
            return;
        case Telnet::sb:
            s.command += c;
            if (c == IAC) s.telnet = Telnet::sbIac;
            return;
        case Telnet::sbIac:
            s.command += c;
            if (c == SE) endCommand(s);
            else s.telnet = Telnet::sb;
            return;
        }
    }

    // A whole telnet command: kept, and answered as a node answers.
    void endCommand(Session& s) {
        s.telnet = Telnet::data;
        {
            std::lock_guard lock(mutex_);
            negotiation_ += s.command;
        }
        if (s.command == std::string{IAC, WILL, TTYPE}) s.reply += std::string{IAC, SB, TTYPE, '\x01', IAC, SE};
        if (s.command == std::string{IAC, DONT, ECHO}) s.reply += std::string{IAC, WONT, ECHO};
        changed_.notify_all();
    }

    void takeData(Session& s, char c) {
        if (s.loggedIn) {
            {
                std::lock_guard lock(mutex_);
                received_ += c;
            }
            changed_.notify_all();
            return;
        }
        s.loginLine += c;
        if (!s.loginLine.ends_with("\r\n")) return;
        // The call is the first line with a letter or digit in it; anything
        // before (a CR sent before the question came) is passed over.
        std::string call;
        for (char k : s.loginLine) {
            if (std::isalnum(static_cast<unsigned char>(k)) || k == '/' || k == '-') call += k;
        }
        s.loginLine.clear();
        if (call.empty()) return;
        s.loggedIn = true;
        {
            std::lock_guard lock(mutex_);
            call_ = call;
            ++logins_;
        }
        s.reply += "Hello " + call + ", this is " + std::string(nodeCall) + " in Testville\r\n" + prompt(call);
        changed_.notify_all();
    }

    bool flushOutbox(int fd) {
        std::string bytes;
        {
            std::lock_guard lock(mutex_);
            bytes = std::exchange(outbox_, {});
        }
        return bytes.empty() || writeAll(fd, bytes);
    }

    // Writes all of `bytes` within two seconds; false when the program went or the test ends.
    bool writeAll(int fd, const std::string& bytes) const {
        const auto end = Clock::now() + std::chrono::seconds(2);
        for (std::size_t at = 0; at < bytes.size();) {
            if (stop_ || Clock::now() > end) return false;
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const ssize_t put = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && errno == EAGAIN) continue;
            if (put <= 0) return false;
            at += static_cast<std::size_t>(put);
        }
        return true;
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hangUp_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string outbox_;
    std::string received_;
    std::string negotiation_;
    std::string call_;
    int logins_ = 0;
    std::thread thread_;
};

}  // namespace molven::testing
