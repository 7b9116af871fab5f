// The built-in demo node: a busy cluster node of today, as a generator of
// the bytes it sends and a reader of the lines typed at it.
//
// The node asks "login: ", greets the call it is given and then sends its
// traffic at a realistic pace with bursts: user-format "DX de " lines
// (ending "Z", BEL, BEL, CR, LF while beeps are on), "WWV de " lines with
// and without a bell in front, "To ALL de " and "To LOCAL de "
// announcements, talk lines, and the node frames PC11, PC23 and PC12, some
// as this node originates them (ending with the hop count) and some as it
// relays them (ending "^~"). Every line ends CR LF. Typed commands are
// answered: help, sh/dx, sh/wwv, dx, set/beep, unset/beep, bye; each answer
// ends with the prompt, a whole line ending " >".
//
// Time and chance come from the caller (a millisecond count, the UTC date
// and time, a random source), so the generator is deterministic in tests.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace molven::platform {

class DemoNode {
public:
    // A number from 0 to range - 1.
    using Random = std::function<std::uint32_t(std::uint32_t range)>;

    static constexpr std::string_view nodeCall = "DEMO-NODE";

    DemoNode(std::vector<std::string> calls, Random random);

    // The call signs of a MASTER.SCP file (one per line, "#" comments);
    // empty when the file cannot be read.
    static std::vector<std::string> loadCalls(const std::string& path);

    // A new session: the node greets with its login prompt.
    void connect(std::uint64_t nowMs);
    // One byte typed by the user.
    void type(std::uint8_t byte, const DateTime& utc);
    // Generates the traffic that is due by `nowMs`.
    void advance(std::uint64_t nowMs, const DateTime& utc);
    // When `advance` next has traffic to make; empty outside a session.
    std::optional<std::uint64_t> nextEventMs() const;
    // The bytes the node has sent since the last call.
    std::string takeOutput();

    bool loggedIn() const { return !user_.empty(); }
    // True once the user said bye; the session then ends.
    bool sessionEnded() const { return ended_; }

    // The line makers, public for tests.
    struct Spot {
        std::string frequency;  // kHz with one decimal
        std::string dx;
        std::string comment;
        std::string spotter;
        DateTime time;
    };
    std::string dxLine(const Spot& spot) const;
    std::string spotFrame(const Spot& spot, bool relayed) const;
    Spot makeSpot(const DateTime& utc);

private:
    struct Wwv {
        int sfi, a, k;
        std::string remark, call;
        DateTime time;
    };

    void emitTraffic(const DateTime& utc);
    void logIn(const std::string& line, const DateTime& utc);
    void runCommand(const std::string& line, const DateTime& utc);
    void spotFromUser(const std::string& rest, const DateTime& utc);
    void showDx(int count);
    void showWwv(int count);
    void prompt(const DateTime& utc);
    void remember(const Spot& spot);
    void send(std::string_view text) { output_ += text; }
    std::string bells() const { return beep_ ? "\a\a\r\n" : "\r\n"; }

    std::string pick(const std::vector<std::string>& list);
    std::string pick(std::initializer_list<std::string_view> list);
    std::string callSign(std::size_t maxLength);
    Wwv makeWwv(const DateTime& utc);
    std::string wwvLine(const Wwv& wwv, bool bellFirst) const;
    std::string wwvFrame(const Wwv& wwv, bool relayed) const;
    std::string frameEnd(bool relayed);

    std::vector<std::string> calls_;
    Random random_;
    std::string output_;
    std::string typed_;
    std::string user_;
    bool beep_ = true;
    bool ended_ = false;
    bool started_ = false;
    std::uint64_t nextEventMs_ = 0;
    int burstLeft_ = 0;
    std::deque<Spot> recentSpots_;
    std::deque<Wwv> recentWwv_;
};

// "22-Dec-2026"
std::string clusterDate(const DateTime& time);
// "0339Z"
std::string clusterTime(const DateTime& time);

}  // namespace molven::platform
