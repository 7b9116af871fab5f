// The whole program with COM1 on a real link, a pty or a TCP node on
// 127.0.0.1, and its main loop running: a node pours out a burst of
// distinct spots as fast as the link takes them, and every spot is
// logged, once and in order, in each handshake mode. A node that closes in
// the middle of a spot and is reached again leaves no joined record.
//
// The same while the help page holds the main loop for a minute: no
// record is lost on a pty or a TCP link, which keep what is not taken.
//
// The 20 MB bursts and the held minute are in the suites LongLink...
// (ctest label "long").
#include "core/molven.h"
#include "platform/key_codes.h"

#include "support/live_program.h"
#include "support/spot_burst.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace molven::core {
namespace {

using Clock = std::chrono::steady_clock;
using molven::testing::allInOrder;
using molven::testing::LiveProgram;
using molven::testing::loggedSpotNumbers;
using molven::testing::Node;
using molven::testing::spotBurst;
using molven::testing::spotLine;
using molven::testing::spotsIn;

struct Burst {
    Node::Kind kind;
    char handshake;
    std::size_t bytes;
};

std::string burstName(const ::testing::TestParamInfo<Burst>& info) {
    const Burst& b = info.param;
    const std::string size =
        b.bytes >= 1000000 ? std::to_string(b.bytes / 1000000) + "MB" : std::to_string(b.bytes / 1024) + "kB";
    return std::string(b.kind == Node::Kind::pty ? "Pty" : "Tcp") + "_" + b.handshake + "_" + size;
}

void runBurst(const Burst& b) {
    Node node(b.kind);
    LiveProgram live(node.link(), b.handshake);
    ASSERT_TRUE(live.start());
    const std::string burst = spotBurst(b.bytes);
    const auto started = Clock::now();
    node.send({burst});
    const std::size_t count = spotsIn(burst.size());
    const bool done = live.runUntilLogged(count, 300.0);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("      %s, handshake %c, %zu bytes, %zu spots: %.2f s\n", b.kind == Node::Kind::pty ? "pty" : "TCP",
                b.handshake, burst.size(), count, seconds);
    EXPECT_TRUE(done) << live.recordsLogged() << " of " << count << " spots logged";
    EXPECT_TRUE(allInOrder(loggedSpotNumbers(live.folder), count));
}

// F1 shows the help page, whose wait sees 1092 timer ticks (a minute) go
// by, each after a short real wait on the link, before Esc: the node goes
// on pouring and heeds no handshake of a pty (XOFF is a byte to it), yet
// every spot is logged once the page is left.
void runHeldBurst(const Burst& b) {
    Node node(b.kind);
    LiveProgram live(node.link(), b.handshake);
    ASSERT_TRUE(live.start());
    const std::string burst = spotBurst(b.bytes);
    node.send({burst});
    constexpr int minuteOfTicks = 1092;
    for (int tick = 0; tick < minuteOfTicks; ++tick) {
        live.fake.atIdle([&] {
            live.waitOnLinks(1);
            live.fake.machine().countTick();
        });
    }
    live.fake.atIdle([&] { live.fake.pushKey(platform::key::esc); });
    live.fake.pushKey(platform::extendedKey(platform::scan::f1));
    live.program->runPass();  // the help page, until Esc
    const std::size_t count = spotsIn(burst.size());
    EXPECT_TRUE(live.runUntilLogged(count, 60.0)) << live.recordsLogged() << " of " << count << " spots logged";
    EXPECT_TRUE(allInOrder(loggedSpotNumbers(live.folder), count));
}

class LinkBurst : public ::testing::TestWithParam<Burst> {};
TEST_P(LinkBurst, EverySpotIsLoggedInOrder) { runBurst(GetParam()); }

constexpr std::size_t kB64 = 65536;
constexpr std::size_t MB2 = 2000000;
constexpr std::size_t MB20 = 20000000;

std::vector<Burst> bursts(std::initializer_list<std::size_t> sizes) {
    std::vector<Burst> all;
    for (Node::Kind kind : {Node::Kind::pty, Node::Kind::tcp}) {
        for (char handshake : {'K', 'S', 'H'}) {
            for (std::size_t bytes : sizes) all.push_back({kind, handshake, bytes});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Bursts, LinkBurst, ::testing::ValuesIn(bursts({kB64, MB2})), burstName);

class LongLinkBurst : public ::testing::TestWithParam<Burst> {};
TEST_P(LongLinkBurst, EverySpotIsLoggedInOrder) { runBurst(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Bursts, LongLinkBurst, ::testing::ValuesIn(bursts({MB20})), burstName);

class LongLinkHeld : public ::testing::TestWithParam<Burst> {};
TEST_P(LongLinkHeld, AMinuteOnTheHelpPageLosesNoSpot) { runHeldBurst(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Bursts, LongLinkHeld, ::testing::ValuesIn(bursts({MB2})), burstName);

// The node sends a spot and half of the next, and closes; reached again,
// it greets and sends two more. The half was joined to the greeting and
// the next spot ("... test 1WelcomeDX de K2INJ"), which was lost.
TEST(LinkLoss, NodeThatClosesInTheMiddleOfASpotLeavesNoJoinedRecord) {
    Node node(Node::Kind::tcp);
    LiveProgram live(node.link(), 'H');
    ASSERT_TRUE(live.start());
    node.send(
        {spotLine(1) + "DX de K1AAA:      7010.1  K1AAA        test 1", "Welcome\r\n" + spotLine(2) + spotLine(3)});
    EXPECT_TRUE(live.runUntilLogged(3, 10.0));
    EXPECT_EQ(loggedSpotNumbers(live.folder), (std::vector<long>{1, 2, 3}));
    // The operator saw the link go and come back, between the spots.
    const ui::SpotList& lines = live.program->spotList();
    std::vector<std::string> shown;
    for (int i = 1; i <= lines.spotLineCount(); ++i) {
        std::string text;
        for (std::size_t k = 0; k < 80; ++k) text.push_back(static_cast<char>(lines.line(i)[2 * k]));
        shown.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_TRUE(shown[0].starts_with("*** Link COM1 127.0.0.1:") && shown[0].ends_with(" up"));
    EXPECT_TRUE(shown[1].starts_with("DX de K1ABC:"));
    EXPECT_TRUE(shown[2].ends_with(" lost, next try in 1 s"));
    EXPECT_TRUE(shown[3].ends_with(" up"));
    EXPECT_TRUE(shown[4].starts_with("DX de K1ABC:") && shown[5].starts_with("DX de K1ABC:"));
}

}  // namespace
}  // namespace molven::core
