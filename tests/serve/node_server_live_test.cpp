// The whole program on the fake platform, its COM1 on a real link (a
// scripted node on 127.0.0.1) shared through the node server, whose
// sockets wait in the program's waits; scripted clients connect to it as
// other programs of the station would.
#include "platform/linux/serve_sockets.h"
#include "serve/served_link.h"

// Before live_program.h, whose termios.h makes ECHO a macro.
#include "support/scripted_node.h"

#include "support/live_program.h"
#include "support/scripted_client.h"
#include "support/spot_burst.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace molven::serve {
namespace {

using testing::LiveProgram;
using testing::ScriptedClient;
using testing::ScriptedNode;
using testing::spotLine;

platform::Uart16550::LinkFactory servedBy(platform::Uart16550::LinkFactory open, std::shared_ptr<NodeServer> server) {
    return [open = std::move(open), server = std::move(server)]() -> std::unique_ptr<platform::HostLink> {
        return std::make_unique<ServedLink>(open(), server);
    };
}

platform::Uart16550::LinkFactory telnetTo(const ScriptedNode& node) {
    return [port = node.port()]() -> std::unique_ptr<platform::HostLink> {
        return std::make_unique<platform::TelnetLink>(
            platform::TelnetLink::Options{"127.0.0.1", port, {"N0CALL", {}, {}}});
    };
}

// The program with its COM1 link shared and the server listening on a
// port of the system's choice.
struct ServedProgram {
    explicit ServedProgram(platform::Uart16550::LinkFactory link, ServeOptions options = {})
        : server(std::make_shared<NodeServer>(std::move(options))), live(servedBy(std::move(link), server), 'K') {
        std::string error;
        sockets = platform::ServeSockets::listen("127.0.0.1", 0, server, error);
        EXPECT_TRUE(sockets) << error;
        if (sockets) live.fake.machine().attach(sockets);
    }
    std::uint16_t port() const { return sockets ? sockets->port() : 0; }
    bool shows(const std::string& text) const {
        const ui::SpotList& list = live.program->spotList();
        for (int i = 1; i <= list.spotLineCount(); ++i) {
            std::string line;
            for (std::size_t k = 0; k < 160; k += 2) line.push_back(static_cast<char>(list.line(i)[k]));
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    bool runUntilReceived(const ScriptedClient& client, std::string_view text, double seconds = 5.0) {
        return live.runUntil([&] { return client.received().find(text) != std::string::npos; }, seconds);
    }
    // A client that reads, logged in as `call`.
    std::unique_ptr<ScriptedClient> logIn(std::string_view call) {
        auto client = std::make_unique<ScriptedClient>(port());
        EXPECT_TRUE(runUntilReceived(*client, "login: "));
        client->send(std::string(call) + "\r\n");
        EXPECT_TRUE(runUntilReceived(*client, "Hello " + std::string(call)));
        return client;
    }

    std::shared_ptr<NodeServer> server;
    LiveProgram live;
    std::shared_ptr<platform::ServeSockets> sockets;
};

// What the client gets after its greeting.
std::string afterGreeting(const std::string& received) {
    const auto greeting = received.find("the node's lines follow.\r\n");
    return greeting == std::string::npos ? std::string() : received.substr(greeting + 26);
}

// A client logs in, gets the node's lines after that whole and as they
// came, and its command reaches the node; bye does not, and the client is
// told. The operator sees the client come and go.
TEST(NodeServerLive, LinesToTheClientAndItsCommandsToTheNode) {
    ScriptedNode node;
    ServedProgram served(telnetTo(node));
    ASSERT_TRUE(served.live.start());
    ASSERT_TRUE(served.live.runUntil([&] { return node.logins() == 1; }, 5.0));
    auto client = served.logIn("G4ABC");
    EXPECT_TRUE(served.live.runUntil([&] { return served.shows("*** Client 127.0.0.1:"); }, 5.0));
    EXPECT_TRUE(served.shows(" connected as G4ABC"));
    node.send(spotLine(1) + spotLine(2).substr(0, 30));
    node.send(spotLine(2).substr(30) + "\a\a\r\n");
    ASSERT_TRUE(served.runUntilReceived(*client, "\a\a\r\n\a\a\r\n"));
    EXPECT_EQ(testing::printableBytes(afterGreeting(client->received())),
              testing::printableBytes(spotLine(1) + spotLine(2) + "\a\a\r\n"));
    EXPECT_EQ(served.live.recordsLogged(), 2u);

    client->send("sh/dx 5\r\nbye\r\nsh/wwv\r\n");
    ASSERT_TRUE(served.live.runUntil([&] { return node.received().find("sh/wwv\r\n") != std::string::npos; }, 5.0));
    EXPECT_EQ(testing::printableBytes(node.received()), testing::printableBytes("sh/dx 5\r\nsh/wwv\r\n"));
    EXPECT_NE(client->received().find("*** Not sent: bye"), std::string::npos);
    client.reset();
    EXPECT_TRUE(served.live.runUntil([&] { return served.shows("(G4ABC) left"); }, 5.0));
}

// A 2 MB burst while one client reads only every few milliseconds and
// another not at all: the first gets every line, the second is dropped,
// and MOLVEN logs every spot, in order.
TEST(NodeServerLive, BurstWhileOneClientReadsSlowlyAndOneNotAtAll) {
    testing::Node node(testing::Node::Kind::tcp);
    ServedProgram served(node.link());
    ASSERT_TRUE(served.live.start());
    ScriptedClient slow(served.port(), ScriptedClient::Reading::everyFewMilliseconds);
    ScriptedClient never(served.port(), ScriptedClient::Reading::never);
    ASSERT_TRUE(served.runUntilReceived(slow, "login: "));
    slow.send("G4SLO\r\n");
    never.send("G4NOT\r\n");
    ASSERT_TRUE(served.live.runUntil(
        [&] { return served.shows("connected as G4SLO") && served.shows("connected as G4NOT"); }, 5.0));
    const std::string burst = testing::spotBurst(2000000);
    const std::size_t count = testing::spotsIn(burst.size());
    node.send({burst});
    ASSERT_TRUE(served.live.runUntilLogged(count, 120.0)) << served.live.recordsLogged() << " of " << count;
    EXPECT_TRUE(testing::allInOrder(testing::loggedSpotNumbers(served.live.folder), count));
    ASSERT_TRUE(served.live.runUntil([&] { return afterGreeting(slow.received()).size() >= burst.size(); }, 30.0));
    EXPECT_TRUE(afterGreeting(slow.received()) == burst) << "the slow client did not get the burst whole";
    // The spots pushed the line of the drop out of the scroll-back: the
    // client that read nothing finds its connection closed, a part of the
    // burst in it.
    EXPECT_EQ(served.server->clientCount(), 1u);
    never.startReading();
    ASSERT_TRUE(served.live.runUntil([&] { return never.closedByServer(); }, 5.0));
    EXPECT_LT(afterGreeting(never.received()).size(), burst.size() / 2);
    EXPECT_TRUE(burst.starts_with(afterGreeting(never.received())));
}

// COM1 on a list of two nodes; the first goes mid-session. The client
// stays connected, is told once that the link is down, and gets the
// second node's lines (its login question and greeting as one line, as
// the node sent them).
TEST(NodeServerLive, ClientsStayAcrossTheSwitchToTheNextNode) {
    ScriptedNode first;
    ScriptedNode second;
    ServedProgram served([&]() -> std::unique_ptr<platform::HostLink> {
        platform::TelnetLink::Options options{"127.0.0.1", first.port(), {"N0CALL", {}, {}}};
        options.moreNodes = {{"127.0.0.1", second.port()}};
        return std::make_unique<platform::TelnetLink>(options);
    });
    ASSERT_TRUE(served.live.start());
    ASSERT_TRUE(served.live.runUntil([&] { return first.logins() == 1; }, 5.0));
    auto client = served.logIn("G4ABC");
    first.send("DX de K1AAA:      7010.1  DL1ABC       first node  1022Z\r\n");
    ASSERT_TRUE(served.runUntilReceived(*client, "first node"));
    first.hangUp();
    ASSERT_TRUE(served.live.runUntil([&] { return second.logins() == 1; }, 5.0));
    second.send("DX de K1AAA:      7010.1  DL1ABC       second node 1023Z\r\n");
    ASSERT_TRUE(served.runUntilReceived(*client, "second node"));
    const std::string received = afterGreeting(client->received());
    EXPECT_EQ(testing::printableBytes(received),
              testing::printableBytes(
                  "DX de K1AAA:      7010.1  DL1ABC       first node  1022Z\r\n"
                  "*** The node link is down; you stay connected.\r\n" +
                  ScriptedNode::prompt("N0CALL").insert(0, "login: Hello N0CALL, this is GB7TST in Testville\r\n") +
                  "DX de K1AAA:      7010.1  DL1ABC       second node 1023Z\r\n"));
    EXPECT_EQ(served.server->clientCount(), 1u);
}

// Eight clients are served; a ninth is told so and closed.
TEST(NodeServerLive, NineClientsAreOneTooMany) {
    ScriptedNode node;
    ServedProgram served(telnetTo(node));
    ASSERT_TRUE(served.live.start());
    std::vector<std::unique_ptr<ScriptedClient>> clients;
    for (int i = 0; i < 8; ++i) clients.push_back(served.logIn("G4AB" + std::to_string(i)));
    ScriptedClient ninth(served.port());
    ASSERT_TRUE(served.live.runUntil([&] { return ninth.closedByServer(); }, 5.0));
    EXPECT_EQ(ninth.received(), NodeServer::refusal());
    node.send("DX de K1AAA:      7010.1  DL1ABC       to all      1022Z\r\n");
    for (const auto& client : clients) EXPECT_TRUE(served.runUntilReceived(*client, "to all"));
}

}  // namespace
}  // namespace molven::serve
