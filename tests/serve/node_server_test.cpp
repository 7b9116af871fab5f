// The node server's logic without sockets: what a client is asked, what
// it gets of the node's bytes, which of its lines go to the node and when,
// and the bounds that keep one client from holding the others or the
// program back.
#include "serve/node_server.h"

#include "support/scripted_node.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace molven::serve {
namespace {

using namespace std::chrono_literals;
using State = platform::LinkEvent::State;
using testing::printableBytes;

class ServerFixture : public ::testing::Test {
protected:
    explicit ServerFixture(ServeOptions options = {}) : server(std::move(options)) { server.nodeState(true); }

    // Everything queued for the client, taken as its socket would take it.
    std::string take(ClientId id) {
        std::string bytes(server.output(id));
        server.sent(id, bytes.size());
        return bytes;
    }
    ClientId loggedIn(std::string_view call) {
        const auto id = server.open("127.0.0.1:" + std::to_string(50000 + server.clientCount()));
        EXPECT_TRUE(id);
        EXPECT_EQ(take(*id), "login: ");
        server.receive(*id, std::string(call) + "\r\n");
        take(*id);
        return *id;
    }
    void node(std::string_view bytes) {
        server.nodeBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::vector<std::string> commandsAt(Clock::time_point now) {
        std::vector<std::string> lines;
        while (auto line = server.takeCommand(now)) lines.push_back(*line);
        return lines;
    }

    NodeServer server;
    const Clock::time_point start = Clock::now();
};

using NodeServerLogin = ServerFixture;

// Any call is taken, its first word in upper case; an empty answer is
// asked again. The operator is told of the login and of the leaving.
TEST_F(NodeServerLogin, AnyCallIsTakenAndTheOperatorIsTold) {
    const auto id = server.open("127.0.0.1:51234");
    ASSERT_TRUE(id);
    EXPECT_EQ(take(*id), "login: ");
    server.receive(*id, "\r\n");
    EXPECT_EQ(take(*id), "login: ");
    server.receive(*id, "g4abc-2 tlf\r\n");
    EXPECT_EQ(take(*id), "Hello G4ABC-2, this is MOLVEN: the node's lines follow.\r\n");
    server.closed(*id);
    const auto events = server.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (platform::LinkEvent{0, State::clientConnected, 0, "127.0.0.1:51234", "G4ABC-2"}));
    EXPECT_EQ(events[1], (platform::LinkEvent{0, State::clientLeft, 0, "127.0.0.1:51234", "G4ABC-2"}));
}

// Nothing of the node reaches a client before its login is done.
TEST_F(NodeServerLogin, NodeLinesOnlyAfterTheLogin) {
    const auto id = server.open("127.0.0.1:1");
    take(*id);
    node("DX de K1AAA:      7010.1  DL1ABC       before      1022Z\r\n");
    EXPECT_EQ(take(*id), "");
    server.receive(*id, "G4ABC\r\n");
    take(*id);
    node("DX de K1AAA:      7010.1  DL1ABC       after       1023Z\r\n");
    EXPECT_EQ(take(*id), "DX de K1AAA:      7010.1  DL1ABC       after       1023Z\r\n");
}

// Every option a client asks for is refused (a request made again is
// refused again, as RFC 1143 answers it); telnet's own bytes never reach
// the client's line.
TEST_F(NodeServerLogin, OptionsAreRefusedPolitely) {
    const auto id = server.open("127.0.0.1:4");
    take(*id);
    server.receive(*id,
                   "\xFF\xFD\x01\xFF\xFB\x1F\xFF\xFD\x01G4\xFF\xFB\x18"
                   "ABC\r\n");
    const std::string refusals = "\xFF\xFC\x01\xFF\xFE\x1F\xFF\xFC\x01\xFF\xFE\x18";
    EXPECT_EQ(testing::hexBytes(take(*id)),
              testing::hexBytes(refusals + "Hello G4ABC, this is MOLVEN: the node's lines follow.\r\n"));
}

struct PasswordCase {
    const char* what;
    std::vector<std::string> answers;
    bool in;
    bool closed;
};

class NodeServerPassword : public ServerFixture {
protected:
    NodeServerPassword() : ServerFixture({"s3cret-Pw", false}) {}
};

TEST_F(NodeServerPassword, RightPasswordInThreeWrongOut) {
    const PasswordCase cases[] = {
        {"right at once", {"s3cret-Pw"}, true, false},
        {"wrong, then right", {"s3cret-pw", "s3cret-Pw"}, true, false},
        {"wrong twice, then right", {"", "s3cret-Pw-", "s3cret-Pw"}, true, false},
        {"three wrong", {"x", "s3cret", "s3cret-Pw "}, false, true},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto id = server.open("127.0.0.1:2");
        take(*id);
        server.receive(*id, "G4ABC\r\n");
        EXPECT_EQ(take(*id), "password: ");
        std::string said;
        for (const std::string& answer : c.answers) {
            server.receive(*id, answer + "\r\n");
            said += take(*id);
        }
        EXPECT_EQ(said.find("s3cret"), std::string::npos) << "the password is never echoed";
        EXPECT_EQ(said.find("Hello G4ABC") != std::string::npos, c.in) << printableBytes(said);
        EXPECT_EQ(server.finished(*id), c.closed);
        EXPECT_EQ(server.wantsInput(*id), !c.closed);
        node("DX de K1AAA:      7010.1  DL1ABC       spot        1023Z\r\n");
        EXPECT_EQ(!take(*id).empty(), c.in);
        server.closed(*id);
        const auto events = server.takeEvents();
        EXPECT_EQ(events.size(), c.in ? 2u : 0u) << "only a client that logged in is shown";
    }
}

TEST(SamePassword, EqualTextsOnly) {
    EXPECT_TRUE(samePassword("s3cret", "s3cret"));
    using namespace std::string_view_literals;
    for (std::string_view other : {""sv, "s3cre"sv, "s3crett"sv, "S3cret"sv, "s3cres"sv, "s3cret\0"sv}) {
        SCOPED_TRACE(printableBytes(other));
        EXPECT_FALSE(samePassword(other, "s3cret"));
    }
    EXPECT_FALSE(samePassword("x", ""));
}

using NodeServerLines = ServerFixture;

// The node's bytes in blocks cut anywhere: each client gets whole lines,
// in order, the bytes as they came, in telnet's form.
TEST_F(NodeServerLines, WholeLinesInTelnetForm) {
    const struct {
        const char* what;
        std::vector<std::string> blocks;
        std::string sent;
    } cases[] = {
        {"a line in pieces", {"DX de K1A", "AA: 7010.1 ", "DL1ABC\r", "\n"}, "DX de K1AAA: 7010.1 DL1ABC\r\n"},
        {"two lines in one block, a third begun", {"one\r\ntwo\r\nthr"}, "one\r\ntwo\r\n"},
        {"bells and 8-bit bytes kept", {"\aDX de \x84\xE9\a\r\n"}, "\aDX de \x84\xE9\a\r\n"},
        {"IAC doubled",
         {"a\xFF"
          "b\r\n"},
         "a\xFF\xFF"
         "b\r\n"},
        {"LF alone ends a line as CR LF", {"one\ntwo\n"}, "one\r\ntwo\r\n"},
        {"CR alone ends a line as CR NUL", {"one\rtwo\r", "x"}, std::string("one\r\0two\r\0", 10)},
        {"CR CR LF", {"one\r\r\n"}, std::string("one\r\0\r\n", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.nodeSessionEnded();
        const ClientId id = loggedIn("G4ABC");
        for (const std::string& block : c.blocks) node(block);
        EXPECT_EQ(printableBytes(take(id)), printableBytes(c.sent));
        server.closed(id);
    }
}

// A line being received when a client logs in comes to it whole; a line
// the node's session left unfinished goes to nobody; an endless line is
// dropped whole, and the next line comes as it is.
TEST_F(NodeServerLines, NeverAPartOfALine) {
    node("DX de K1AAA:      7010.1  DL1A");
    const ClientId id = loggedIn("G4ABC");
    node("BC       late        1023Z\r\nDX de K2");
    EXPECT_EQ(take(id), "DX de K1AAA:      7010.1  DL1ABC       late        1023Z\r\n");
    server.nodeSessionEnded();
    node("next session\r\n");
    EXPECT_EQ(take(id), "next session\r\n");
    node(std::string(NodeServer::nodeLineLimit + 10, 'x'));
    node("yyy\r\nafter\r\n");
    EXPECT_EQ(take(id), "after\r\n");
}

// A client that reads nothing is dropped once its queue would pass
// 256 kB; the operator is told; the client that reads gets every line.
TEST_F(NodeServerLines, AClientThatDoesNotReadIsDroppedAtTheBound) {
    const ClientId reader = loggedIn("G4ABC");
    const ClientId sleeper = loggedIn("G4XYZ");
    server.takeEvents();
    const std::string line = std::string(98, 'x') + "\r\n";
    std::size_t got = 0;
    for (int i = 0; i < 4000; ++i) {
        node(line);
        got += take(reader).size();
        if (i < 2600) {
            EXPECT_FALSE(server.finished(sleeper)) << i;
        }
    }
    EXPECT_EQ(got, 4000 * line.size());
    EXPECT_TRUE(server.finished(sleeper));
    EXPECT_LE(server.output(sleeper).size(), NodeServer::queueLimit);
    const auto events = server.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].state, State::clientDropped);
    EXPECT_EQ(events[0].reason, "G4XYZ");
    server.closed(sleeper);
    EXPECT_TRUE(server.takeEvents().empty()) << "a dropped client is not told as leaving too";
}

TEST_F(NodeServerLines, NineClientsAreOneTooMany) {
    std::vector<ClientId> ids;
    for (std::size_t i = 0; i < NodeServer::maxClients; ++i) ids.push_back(loggedIn("G4AB" + std::to_string(i)));
    EXPECT_FALSE(server.open("127.0.0.1:9"));
    EXPECT_NE(NodeServer::refusal().find("8 clients"), std::string_view::npos);
    server.closed(ids.back());
    EXPECT_TRUE(server.open("127.0.0.1:9"));
}

using NodeServerCommands = ServerFixture;

// What goes to the node of a client's lines, and what the client is told.
TEST_F(NodeServerCommands, LinesGoToTheNodeButNotTheOperatorsSessionCommands) {
    const ClientId id = loggedIn("G4ABC");
    const struct {
        std::string sent;
        std::vector<std::string> toNode;
        bool told;
    } cases[] = {
        {"sh/dx 5\r\n", {"sh/dx 5"}, false},
        {std::string("sh/dx\r\0dx 14025 K1AAA\n", 22), {"sh/dx", "dx 14025 K1AAA"}, false},
        {"sh/\x08\x1B[Adx\r\n", {"sh/[Adx"}, false},
        {std::string(300, 'a') + "\r\n", {std::string(NodeServer::clientLineLimit, 'a')}, false},
        {"bye\r\n", {}, true},
        {"  QUIT\r\n", {}, true},
        {"set/nobeep\r\n", {}, true},
        {"unset/dx\r\n", {}, true},
        {"set page 0\r\n", {}, true},
        {"byebye\r\n", {"byebye"}, false},
        {"sh/set\r\n", {"sh/set"}, false},
    };
    auto now = start;
    for (const auto& c : cases) {
        SCOPED_TRACE(printableBytes(c.sent));
        server.receive(id, c.sent);
        now += 1s;
        std::vector<std::string> toNode = commandsAt(now);
        for (const std::string& later : commandsAt(now + NodeServer::commandGap)) toNode.push_back(later);
        EXPECT_EQ(toNode, c.toNode);
        const std::string told = take(id);
        EXPECT_EQ(told.find("*** Not sent") != std::string::npos, c.told) << printableBytes(told);
    }
}

// 20 lines a second per client, the clients in turn.
TEST_F(NodeServerCommands, FastClientsAreSlowedAndTakeTurns) {
    const ClientId a = loggedIn("G4AAA");
    const ClientId b = loggedIn("G4BBB");
    std::string many;
    for (int i = 0; i < 30; ++i) many += "a" + std::to_string(i) + "\r\n";
    server.receive(a, many);
    server.receive(b, "b0\r\nb1\r\n");
    EXPECT_EQ(commandsAt(start), (std::vector<std::string>{"a0", "b0"}));
    EXPECT_EQ(server.nextCommandTime(), start + NodeServer::commandGap);
    EXPECT_EQ(commandsAt(start + 49ms), std::vector<std::string>{});
    EXPECT_EQ(commandsAt(start + 50ms), (std::vector<std::string>{"a1", "b1"}));
    std::size_t inASecond = 2;
    for (auto t = 51ms; t < 1000ms; t += 1ms) inASecond += commandsAt(start + t).size();
    EXPECT_EQ(inASecond, 20u);
}

TEST(NodeServerReadOnly, LinesAreDroppedAndTheClientToldOnce) {
    NodeServer server({{}, true});
    server.nodeState(true);
    const auto id = server.open("127.0.0.1:3");
    server.receive(*id, "G4ABC\r\nsh/dx\r\nsh/wwv\r\n");
    const std::string told(server.output(*id));
    EXPECT_FALSE(server.hasCommands());
    const auto first = told.find("read-only");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(told.find("read-only", first + 1), std::string::npos);
}

// While the link is down the client stays, is told once per outage, and
// its lines are not kept for later.
TEST_F(NodeServerCommands, LinkDownIsToldOnceAndLinesAreNotKept) {
    const ClientId id = loggedIn("G4ABC");
    server.nodeState(false);
    server.nodeState(false);
    server.receive(id, "sh/dx\r\n");
    std::string told = take(id);
    EXPECT_EQ(told, "*** The node link is down; you stay connected.\r\n*** Not sent: the node link is down.\r\n");
    server.nodeState(true);
    EXPECT_FALSE(server.hasCommands());
    EXPECT_FALSE(server.finished(id));
    server.nodeState(false);
    EXPECT_EQ(take(id), "*** The node link is down; you stay connected.\r\n");
}

}  // namespace
}  // namespace molven::serve
