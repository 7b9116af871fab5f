// Any conversation with a node, through the automatic login.
//
// The input is a script for the node: plain bytes are what the node sends,
// and the bytes F0h to FFh stand for real prompts, an echo of what the
// login answered, the passing of time, the end of a read and a new
// connection (see `events`). The first byte chooses the options, the second
// the password. The script runs twice: once in the reads it names, once a
// byte at a time with the same clock, as a link might split it.
//
// Checked on both runs: every byte of the node reaches the screen
// unchanged, in order, except copies of the password after the login sent
// it, which may become asterisks; only bytes held when the connection ends
// are lost. Every copy of the password that the node echoes in the first
// line with text after the password was sent, within two seconds, reaches
// the screen masked. The password goes out at most once per connection and
// never after the login is done, the call and the commands at most once,
// and both runs send the node the same bytes.
#include "fuzz_support.h"

#include "platform/node_login.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using molven::fuzz::check;
using molven::platform::LoginOptions;
using molven::platform::NodeLogin;

constexpr std::uint64_t holdLimitMs = 2000;
constexpr std::string_view call = "N0CALL";

enum class Event { text, echo, wait, endRead, reconnect, literal };
struct Piece {
    Event event;
    std::string_view text;  // the node's bytes for `text`
    std::uint64_t waitMs;   // for `wait`
};
constexpr Piece events[16] = {
    {Event::text, "login: ", 0},
    {Event::text, "Please enter your call: ", 0},
    {Event::text, "password: ", 0},
    {Event::text, "\r\n", 0},
    {Event::echo, "", 0},
    {Event::text, "N0CALL de GB7MOL 21-Dec-2026 0123Z dxspider >\r\n", 0},
    {Event::wait, "", 100},
    {Event::wait, "", 1900},
    {Event::wait, "", 16000},
    {Event::endRead, "", 0},
    {Event::reconnect, "", 0},
    {Event::text, "Password:", 0},
    {Event::text, "Hello, this is GB7MOL in Molvenham\r\n", 0},
    {Event::text, "call sign: ", 0},
    {Event::text, "\t", 0},
    {Event::literal, "", 0},
};

// One connection as the node and the screen saw it.
struct Connection {
    std::string input;                 // the node's bytes
    std::vector<std::uint64_t> times;  // when each of them arrived
    std::string shown;                 // what the login passed on
    std::string answers;               // what it sent to the node
};

struct Step {
    enum Kind { receive, tick, reconnect } kind;
    std::string bytes;
    std::uint64_t nowMs;
};

LoginOptions optionsOf(const std::uint8_t* data, std::size_t size) {
    LoginOptions options;
    if (size < 2) return options;
    if (!(data[0] & 1)) options.call = call;
    const std::string_view commands[] = {"set/page 0", "sh/dx 10", "unset/beep"};
    for (std::size_t k = 0; k < static_cast<std::size_t>((data[0] >> 2) & 3); ++k)
        options.afterLogin.emplace_back(commands[k]);
    if (data[0] & 2) return options;
    // Printable characters without blanks and asterisks, unlike the call.
    const std::size_t length = data[1] % 17;
    options.password = length == 0 ? "Geheim42" : "";
    for (std::size_t k = 0; k < length && 2 + k < size; ++k) {
        const char c = static_cast<char>(33 + data[2 + k] % 93);
        options.password += c == '*' ? '+' : c;
    }
    if (options.password.empty() || options.password == call) options.password += '!';
    return options;
}

// The first run: the node follows the script, in the reads it names, and
// records each step for the second run.
class ScriptedNode {
public:
    explicit ScriptedNode(const LoginOptions& options) : login_(options), connections_(1) {}

    void run(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] < 0xF0) {
                chunk_ += static_cast<char>(data[i]);
                continue;
            }
            const Piece& piece = events[data[i] - 0xF0];
            if (piece.event == Event::literal && i + 1 < size) chunk_ += static_cast<char>(data[++i]);
            play(piece);
        }
        play({Event::wait, "", 100000});
    }

    const std::vector<Step>& steps() const { return steps_; }
    const std::vector<Connection>& connections() const { return connections_; }

private:
    void play(const Piece& piece) {
        switch (piece.event) {
        case Event::text: chunk_ += piece.text; break;
        case Event::echo:
            endRead();
            chunk_ += echo();
            break;
        case Event::wait:
            endRead();
            tick(piece.waitMs);
            break;
        case Event::endRead: endRead(); break;
        case Event::reconnect: reconnect(); break;
        case Event::literal: break;
        }
    }

    void endRead() {
        if (chunk_.empty()) return;
        Connection& c = connections_.back();
        c.input += chunk_;
        c.times.insert(c.times.end(), chunk_.size(), nowMs_);
        c.shown += login_.receive(chunk_, nowMs_);
        takeAnswer();
        steps_.push_back({Step::receive, std::move(chunk_), nowMs_});
        chunk_.clear();
    }

    void tick(std::uint64_t waitMs) {
        nowMs_ += waitMs;
        connections_.back().shown += login_.tick(nowMs_);
        takeAnswer();
        steps_.push_back({Step::tick, "", nowMs_});
    }

    void reconnect() {
        endRead();
        login_.restart();
        connections_.emplace_back();
        steps_.push_back({Step::reconnect, "", nowMs_});
    }

    void takeAnswer() {
        const std::string answer = login_.takeAnswer();
        connections_.back().answers += answer;
        unechoed_ += answer;
    }

    // A node with echo on repeats each line it was sent, with CR LF.
    std::string echo() {
        std::string text;
        for (char c : unechoed_) text += c == '\r' ? std::string("\r\n") : std::string(1, c);
        unechoed_.clear();
        return text;
    }

    NodeLogin login_;
    std::vector<Connection> connections_;
    std::vector<Step> steps_;
    std::string chunk_;
    std::string unechoed_;
    std::uint64_t nowMs_ = 1000;
};

// Where and when the password went out in one connection of the second run.
struct PasswordSent {
    std::size_t afterByte = std::string::npos;  // index into the input
    std::uint64_t atMs = 0;
};

// The second run: the same steps a byte at a time. Checks what is sent
// to the node, answer by answer.
class BytewiseRun {
public:
    explicit BytewiseRun(const LoginOptions& options) : options_(options), login_(options), connections_(1) {}

    void replay(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            if (step.kind == Step::receive) {
                for (char c : step.bytes) receiveOne(c, step.nowMs);
            } else if (step.kind == Step::tick) {
                connections_.back().shown += login_.tick(step.nowMs);
                takeAnswer(std::string::npos, step.nowMs);
            } else {
                login_.restart();
                connections_.emplace_back();
                sent_.emplace_back();
                afterLoginSent_ = callSent_ = false;
            }
        }
    }

    const std::vector<Connection>& connections() const { return connections_; }
    const std::vector<PasswordSent>& passwordSent() const { return sent_; }

private:
    void receiveOne(char c, std::uint64_t nowMs) {
        Connection& connection = connections_.back();
        connection.input += c;
        connection.times.push_back(nowMs);
        const bool wasLoggedIn = login_.loggedIn();
        connection.shown += login_.receive(std::string_view(&c, 1), nowMs);
        check(!wasLoggedIn || login_.loggedIn());
        takeAnswer(connection.input.size() - 1, nowMs, wasLoggedIn);
    }

    void takeAnswer(std::size_t atByte, std::uint64_t nowMs, bool wasLoggedIn = true) {
        const std::string answer = login_.takeAnswer();
        if (answer.empty()) return;
        connections_.back().answers += answer;
        if (answer == options_.password + "\r") {
            // Once per connection, during the login, on a byte of the node.
            check(!wasLoggedIn && atByte != std::string::npos && sent_.back().afterByte == std::string::npos);
            sent_.back() = {atByte, nowMs};
        } else if (!options_.call.empty() && answer == options_.call + "\r") {
            check(!callSent_ && !wasLoggedIn);
            callSent_ = true;
        } else {
            std::string commands;
            for (const std::string& line : options_.afterLogin) commands += line + "\r";
            check(answer == commands && !afterLoginSent_ && login_.loggedIn());
            afterLoginSent_ = true;
        }
    }

    const LoginOptions& options_;
    NodeLogin login_;
    std::vector<Connection> connections_;
    std::vector<PasswordSent> sent_{1};
    bool callSent_ = false;
    bool afterLoginSent_ = false;
};

// The input bytes that lie in a copy of the password sent after `from`.
std::vector<bool> inPasswordCopy(const std::string& input, const std::string& password, std::size_t from) {
    std::vector<bool> marked(input.size(), false);
    if (password.empty() || from == std::string::npos) return marked;
    for (std::size_t at = input.find(password, from + 1); at != std::string::npos; at = input.find(password, at + 1))
        for (std::size_t k = 0; k < password.size(); ++k) marked[at + k] = true;
    return marked;
}

// Each shown byte is the node's byte, or an asterisk over a password copy.
void checkPassedOn(const Connection& c, const std::string& password, const PasswordSent& sent, bool last) {
    check(c.shown.size() <= c.input.size());
    if (c.shown.size() < c.input.size())
        check(!last && sent.afterByte != std::string::npos && c.shown.size() > sent.afterByte);
    const std::vector<bool> maskable = inPasswordCopy(c.input, password, sent.afterByte);
    for (std::size_t i = 0; i < c.shown.size(); ++i)
        check(c.shown[i] == c.input[i] || (c.shown[i] == '*' && maskable[i]));
}

// The node's bytes from the password's question to the end of the first
// line with text in it, as far as they came within two seconds.
std::string_view echoWindow(const Connection& c, const PasswordSent& sent) {
    if (sent.afterByte == std::string::npos) return {};
    const std::size_t from = sent.afterByte + 1;
    std::size_t end = from;
    bool text = false;
    for (; end < c.input.size() && c.times[end] < sent.atMs + holdLimitMs; ++end) {
        const char b = c.input[end];
        if ((b == '\r' || b == '\n') && text) {
            ++end;
            break;
        }
        if (b != ' ' && b != '\t' && b != '\r' && b != '\n') text = true;
    }
    const std::string_view shown(c.shown);
    return from >= shown.size() ? std::string_view() : shown.substr(from, end - from);
}

void checkConnections(const std::vector<Connection>& run, const std::vector<PasswordSent>& sent,
                      const std::string& password) {
    check(run.size() == sent.size());
    for (std::size_t k = 0; k < run.size(); ++k) {
        checkPassedOn(run[k], password, sent[k], k + 1 == run.size());
        if (!password.empty()) check(echoWindow(run[k], sent[k]).find(password) == std::string_view::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LoginOptions options = optionsOf(data, size);
    const std::size_t scriptStart = size < 2 ? size : 2 + data[1] % 17;
    if (scriptStart >= size) return 0;
    ScriptedNode node(options);
    node.run(data + scriptStart, size - scriptStart);
    BytewiseRun bytewise(options);
    bytewise.replay(node.steps());

    const auto& inReads = node.connections();
    const auto& byBytes = bytewise.connections();
    check(inReads.size() == byBytes.size());
    for (std::size_t k = 0; k < inReads.size(); ++k) {
        check(inReads[k].input == byBytes[k].input && inReads[k].answers == byBytes[k].answers);
    }
    checkConnections(inReads, bytewise.passwordSent(), options.password);
    checkConnections(byBytes, bytewise.passwordSent(), options.password);
    return 0;
}
