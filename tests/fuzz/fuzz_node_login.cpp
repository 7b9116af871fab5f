// Any conversation with a node, through the automatic login.
//
// The input is a script for the node: plain bytes are what the node sends,
// and the bytes F0h to FFh stand for real prompts, an echo of what the
// login answered, the passing of time, the end of a read and a new
// connection (see `events`). The first byte chooses the options, the second
// the password; its bit 4 makes the link a partner link (the after-login
// commands node frames). The script runs twice: once in the reads it
// names, once a byte at a time with the same clock, as a link might split it.
//
// Checked on both runs: every byte of the node reaches the screen
// unchanged, in order, except copies of the password after the login sent
// it, which may become asterisks; only bytes held when the connection ends
// are lost. Every copy of the password that the node echoes in the first
// line with text after the password was sent, within two seconds, reaches
// the screen masked. The password goes out at most once per connection and
// never after the login is done, the call and the commands at most once,
// and both runs send the node the same bytes. A ping reply goes out only
// on a partner link, at the byte that ends a ping to the call, and names
// the ping's caller; a plain ping to the call is always answered. The
// reason the node gave for a close (CloseReason, fed what was passed on)
// is at most 80 printable ASCII characters without blanks around them,
// the same in both runs when both passed the same bytes on.
#include "fuzz_support.h"

#include "platform/node_login.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using molven::fuzz::check;
using molven::platform::CloseReason;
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
    std::string closeReason;           // the node's reason, had it closed at the end
};

// What a link would report of a close: checked to be short and plain.
std::string reasonFor(CloseReason& reason, std::uint64_t nowMs) {
    std::string text = reason.reasonForClose(nowMs);
    check(text.size() <= CloseReason::longest);
    for (char c : text) check(c >= 0x20 && c < 0x7F);
    check(text.empty() || (text.front() != ' ' && text.back() != ' '));
    return text;
}

struct Step {
    // `reason`: the node's reason for a close now is taken.
    enum Kind { receive, tick, reconnect, reason } kind;
    std::string bytes;
    std::uint64_t nowMs;
};

LoginOptions optionsOf(const std::uint8_t* data, std::size_t size) {
    LoginOptions options;
    if (size < 2) return options;
    if (!(data[0] & 1)) options.call = call;
    const std::string_view commands[] = {"set/page 0", "sh/dx 10", "unset/beep"};
    const std::string_view frames[] = {"PC19^1^N0CALL^0^5457^H99^", "PC20^", "PC22^"};
    const bool partner = data[0] & 0x10;
    std::size_t count = static_cast<std::size_t>((data[0] >> 2) & 3);
    if (partner && count == 0) count = 1;
    for (std::size_t k = 0; k < count; ++k) options.afterLogin.emplace_back(partner ? frames[k] : commands[k]);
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
        endRead();
        takeReason();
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
        const std::string shown = login_.receive(chunk_, nowMs_);
        c.shown += shown;
        closeReason_.receive(shown, nowMs_);
        takeAnswer();
        steps_.push_back({Step::receive, std::move(chunk_), nowMs_});
        chunk_.clear();
    }

    void tick(std::uint64_t waitMs) {
        nowMs_ += waitMs;
        const std::string shown = login_.tick(nowMs_);
        connections_.back().shown += shown;
        closeReason_.receive(shown, nowMs_);
        takeAnswer();
        steps_.push_back({Step::tick, "", nowMs_});
    }

    void reconnect() {
        endRead();
        takeReason();
        login_.restart();
        closeReason_.restart();
        connections_.emplace_back();
        steps_.push_back({Step::reconnect, "", nowMs_});
    }

    void takeAnswer() {
        const std::string answer = login_.takeAnswer();
        connections_.back().answers += answer;
        unechoed_ += answer;
    }

    void takeReason() {
        connections_.back().closeReason = reasonFor(closeReason_, nowMs_);
        steps_.push_back({Step::reason, "", nowMs_});
    }

    // A node with echo on repeats each line it was sent, with CR LF.
    std::string echo() {
        std::string text;
        for (char c : unechoed_) text += c == '\r' ? std::string("\r\n") : std::string(1, c);
        unechoed_.clear();
        return text;
    }

    NodeLogin login_;
    CloseReason closeReason_;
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
                const std::string shown = login_.tick(step.nowMs);
                connections_.back().shown += shown;
                closeReason_.receive(shown, step.nowMs);
                std::string answer = login_.takeAnswer();
                if (!answer.empty()) line_.clear();
                takeAnswer(std::string::npos, step.nowMs, true, std::move(answer));
            } else if (step.kind == Step::reason) {
                connections_.back().closeReason = reasonFor(closeReason_, step.nowMs);
            } else {
                login_.restart();
                closeReason_.restart();
                connections_.emplace_back();
                sent_.emplace_back();
                afterLoginSent_ = callSent_ = false;
                line_.clear();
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
        const std::string shown = login_.receive(std::string_view(&c, 1), nowMs);
        connection.shown += shown;
        closeReason_.receive(shown, nowMs);
        check(!wasLoggedIn || login_.loggedIn());
        std::string answer = login_.takeAnswer();
        if (c == '\r' || c == '\n' || c == '~') {
            takePingReply(answer);
            line_.clear();
        } else if (!line_.empty() || (c != ' ' && c != '\t')) {
            line_ += c;
        }
        // What the node sends after a line of the login's begins a new line.
        if (!answer.empty()) line_.clear();
        takeAnswer(connection.input.size() - 1, nowMs, wasLoggedIn, std::move(answer));
    }

    // The reply to a ping comes first in the answer to the byte that ends
    // it. Taken off `answer`; checked against the line it answers.
    void takePingReply(std::string& answer) {
        const std::string& ours = options_.call;
        const std::string head = "PC51^" + ours + "^";
        const bool toUs = line_.size() > head.size() && line_.starts_with("PC51^") &&
                          sameCall(std::string_view(line_).substr(0, head.size()), head);
        const bool plainPing = toUs && line_.substr(head.size()) == "GB7TST^1^";
        if (!answer.starts_with("PC51^")) {
            check(!(partner_ && plainPing));
            return;
        }
        check(partner_ && toUs);
        const std::size_t end = answer.find('\r');
        check(end != std::string::npos);
        const std::string reply = answer.substr(0, end);
        const std::string caller = line_.substr(head.size(), line_.find('^', head.size()) - head.size());
        check(reply == "PC51^" + caller + "^" + ours + "^0^");
        check(line_.substr(head.size() + caller.size()).starts_with("^1"));
        connections_.back().answers += answer.substr(0, end + 1);
        answer.erase(0, end + 1);
    }

    static bool sameCall(std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }

    void takeAnswer(std::size_t atByte, std::uint64_t nowMs, bool wasLoggedIn, std::string answer) {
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
    CloseReason closeReason_;
    // A partner link: the after-login commands are all node frames.
    bool partner_ = !options_.call.empty() && !options_.afterLogin.empty() && options_.afterLogin[0].starts_with("PC");
    // The node's line since the last CR, LF, "~" or line of the login's,
    // without the blanks before it.
    std::string line_;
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
        if (inReads[k].shown == byBytes[k].shown) check(inReads[k].closeReason == byBytes[k].closeReason);
    }
    checkConnections(inReads, bytewise.passwordSent(), options.password);
    checkConnections(byBytes, bytewise.passwordSent(), options.password);
    return 0;
}
