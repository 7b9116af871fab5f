// A COM port wired to a list of nodes: the next node is tried at once when
// the one in use goes, and the list as a whole is tried at most three
// times a minute while every node is down.
#include "platform/linux/telnet_link.h"
#include "support/live_port.h"
#include "support/loopback.h"
#include "support/scripted_node.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

namespace molven::serial {
namespace {

using State = platform::LinkEvent::State;

// A port on 127.0.0.1 where nobody listens.
std::uint16_t closedPort() {
    std::uint16_t port = 0;
    const int fd = testing::loopbackListener(port);
    close(fd);
    return port;
}

std::string nameOf(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// The first node goes away mid-session: the link is made to the second
// at once (the loss names the first node and no pause), the second node's
// lines arrive, and the operator is told which node is up.
TEST(NodeList, LossOfTheNodeInUseMovesToTheNextAtOnce) {
    testing::ScriptedNode first;
    testing::ScriptedNode second;
    ASSERT_TRUE(first.listening() && second.listening());
    platform::TelnetLink* telnet = nullptr;
    testing::LivePort live([&]() -> std::unique_ptr<platform::HostLink> {
        platform::TelnetLink::Options options{"127.0.0.1", first.port(), {"N0CALL", {}, {}}};
        options.moreNodes = {{"127.0.0.1", second.port()}};
        auto link = std::make_unique<platform::TelnetLink>(options);
        telnet = link.get();
        return link;
    });
    live.serial.openPort(1, 9600, 8, 'k', 1, 'K');
    std::string text;
    std::vector<platform::LinkEvent> events;
    auto readUntil = [&](std::string_view wanted) {
        return live.pollUntil([&] {
            text += live.readAll();
            while (auto event = live.platform.takeLinkEvent()) events.push_back(*event);
            return text.find(wanted) != std::string::npos;
        });
    };
    ASSERT_TRUE(readUntil(testing::ScriptedNode::prompt("N0CALL")));
    first.send("DX de K1AAA:      7010.1  DL1ABC       from the first node  1022Z\r\n");
    ASSERT_TRUE(readUntil("from the first node"));
    first.hangUp();
    ASSERT_TRUE(live.pollUntil([&] { return second.logins() == 1; }));
    second.send("DX de K1AAA:     14010.1  DL1ABC       from the second node 1023Z\r\n");
    ASSERT_TRUE(readUntil("from the second node"));
    EXPECT_EQ(telnet->currentNode(), 1u);
    EXPECT_EQ(live.carrierLosses, 1);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], (platform::LinkEvent{1, State::up, 0, first.address(), {}}));
    EXPECT_EQ(events[1].state, State::lost);
    EXPECT_EQ(events[1].name, first.address());
    EXPECT_EQ(events[1].retrySeconds, 0);
    EXPECT_EQ(events[2], (platform::LinkEvent{1, State::up, 0, second.address(), {}}));
}

// Both nodes down for five minutes of the link's clock: the second node is
// tried right after the first, then the pauses grow, and no minute holds
// more than three attempts over the list. Each attempt is one refusal.
TEST(NodeList, AtMostThreeAttemptsAMinuteWhileEveryNodeIsDown) {
    using namespace std::chrono_literals;
    using Time = std::chrono::steady_clock::time_point;
    const std::uint16_t a = closedPort();
    const std::uint16_t b = closedPort();
    auto now = std::make_shared<Time>(std::chrono::steady_clock::now());
    const Time start = *now;
    platform::TelnetLink* telnet = nullptr;
    testing::LivePort live([&]() -> std::unique_ptr<platform::HostLink> {
        platform::TelnetLink::Options options{"127.0.0.1", a, {}};
        options.moreNodes = {{"127.0.0.1", b}};
        options.clock = [now] { return *now; };
        auto link = std::make_unique<platform::TelnetLink>(options);
        telnet = link.get();
        return link;
    });
    live.serial.openPort(1, 9600, 8, 'k', 1, 'K');
    std::vector<std::pair<Time, std::string>> attempts;
    live.pollUntil(
        [&] {
            while (auto event = live.platform.takeLinkEvent()) {
                EXPECT_EQ(event->state, State::refused);
                attempts.emplace_back(*now, event->name);
            }
            // The clock moves while the link waits for its next try, not
            // while a name is looked up (in real time).
            if (auto due = telnet->nextServiceTime(); due && *due - *now > 100ms) *now += 250ms;
            return *now - start > 5min;
        },
        30.0);
    ASSERT_GE(attempts.size(), 12u);
    EXPECT_EQ(attempts[0].second, nameOf(a));
    EXPECT_EQ(attempts[1].second, nameOf(b));
    EXPECT_LT(attempts[1].first - attempts[0].first, 1s);
    for (std::size_t i = 0; i + 3 < attempts.size(); ++i) {
        SCOPED_TRACE("attempt " + std::to_string(i + 1));
        EXPECT_GE(attempts[i + 3].first - attempts[i].first, 59s);
    }
}

// After an hour on the second node, a quiet session gives way to the
// first node, which is back; a session with traffic stays where it is.
TEST(NodeList, AfterAnHourOnALaterNodeTheFirstIsTriedWhenQuiet) {
    using namespace std::chrono_literals;
    using Time = std::chrono::steady_clock::time_point;
    testing::ScriptedNode first;
    testing::ScriptedNode second;
    first.hangUp();  // the first node goes at once: the link moves to the second
    auto now = std::make_shared<Time>(std::chrono::steady_clock::now());
    platform::TelnetLink* telnet = nullptr;
    testing::LivePort live([&]() -> std::unique_ptr<platform::HostLink> {
        platform::TelnetLink::Options options{"127.0.0.1", first.port(), {"N0CALL", {}, {}}};
        options.moreNodes = {{"127.0.0.1", second.port()}};
        options.clock = [now] { return *now; };
        auto link = std::make_unique<platform::TelnetLink>(options);
        telnet = link.get();
        return link;
    });
    live.serial.openPort(1, 9600, 8, 'k', 1, 'K');
    ASSERT_TRUE(live.pollUntil([&] {
        live.readAll();
        return second.logins() == 1;
    }));
    EXPECT_EQ(first.logins(), 0);
    // Busy for the hour: a line every 30 s keeps the session.
    for (int i = 0; i < 130; ++i) {
        *now += 30s;
        second.send("DX de K1AAA:      7010.1  DL1ABC       busy\r\n");
        ASSERT_TRUE(live.pollUntil([&] { return live.readAll().find("busy") != std::string::npos; }));
    }
    EXPECT_EQ(telnet->currentNode(), 1u);
    *now += 61s;
    ASSERT_TRUE(live.pollUntil([&] {
        live.readAll();
        return first.logins() == 1;
    }));
    EXPECT_EQ(telnet->currentNode(), 0u);
    EXPECT_EQ(second.logins(), 1);
}

}  // namespace
}  // namespace molven::serial
