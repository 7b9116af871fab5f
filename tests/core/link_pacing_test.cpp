// The whole program on the fake platform with a node that has everything
// waiting at once, as a fast TCP node or pty has: the emulated line brings
// no more than the main loop drains, so no handshake mode loses a byte
// while the main loop runs, and a modal screen that holds the loop fills
// the ring as a slow wire would, until the handshake holds the node back.
// A lost link throws away the record it cut; the link's changes of state
// are lines in the spot window and no records.
#include "core/molven.h"
#include "platform/key_codes.h"

#include "platform/fake/fake_platform.h"
#include "support/data_files.h"
#include "support/node_drain.h"
#include "support/screen_support.h"
#include "support/spot_burst.h"
#include "support/temp_folder.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace molven::core {
namespace {

using molven::testing::allInOrder;
using molven::testing::loggedSpotNumbers;
using molven::testing::spotBurst;
using molven::testing::spotLine;
using molven::testing::spotsIn;

constexpr platform::KeyCode keyUp = platform::key::up;
constexpr platform::KeyCode keyEsc = platform::key::esc;
constexpr platform::DateTime julyMorning{1994, 7, 3, 0, 9, 5, 0, 0};

// The program with COM1 on a scripted node, HANDSHAKE as given ("K", "S",
// "H"); the node's link keeps what is not taken when `holdsUnread` (a pty,
// a TCP node), else it is a wire.
struct LinkProgram {
    explicit LinkProgram(char handshake, bool holdsUnread = false) {
        rig.links[1]->traits.holdsUnread = holdsUnread;
        const char digit = "012"[std::string_view("KSH").find(handshake)];
        molven::testing::installDataFiles(folder, std::string("HANDSHAKE = ") + digit + "\r\n");
        fake.setNow(julyMorning);
        program = std::make_unique<Molven>(fake);
        EXPECT_EQ(program->startUp(), std::nullopt);
        node.sent.clear();
    }
    // Passes of the main loop until the node's bytes are all taken and decoded.
    void drainNode() { molven::testing::drainNode(*program, node); }
    std::string row(int r) const { return molven::testing::rowText(program->screen().screenCells(), r); }

    molven::testing::TempFolder folder;
    molven::testing::UartRig rig{{1}, folder.path()};
    platform::FakePlatform& fake = rig.platform;
    molven::testing::LinkState& node = *rig.links[1];
    std::unique_ptr<Molven> program;
};

// 104 distinct spots (8216 bytes) at once gave 51 records with handshake
// K or H, as the line poured them into the ring faster than the loop
// drained it.
TEST(LinkPacing, BurstWaitingAllAtOnceIsLoggedWholeInEveryMode) {
    for (char mode : {'K', 'S', 'H'}) {
        for (std::size_t bytes : {std::size_t{8216}, std::size_t{65536}}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << ", " << bytes << " bytes");
            LinkProgram p(mode);
            p.node.feed(spotBurst(bytes));
            p.drainNode();
            EXPECT_TRUE(allInOrder(loggedSpotNumbers(p.folder), spotsIn(bytes)));
            // Nothing of the driver's flow control was needed.
            EXPECT_TRUE(std::find(p.node.sent.begin(), p.node.sent.end(), 0x13) == p.node.sent.end());
            EXPECT_TRUE(p.program->serialPort().receiveRunning());
        }
    }
}

// The scroll-back view holds the loop for `ticks` timer ticks while the
// node has 20 kB waiting: the ring fills by a FIFO's worth per tick, the
// handshake holds the node back at the high-water mark, and without one
// the bytes beyond the ring's 4096 are lost, as on a wire.
TEST(LinkPacing, ModalScreenFillsTheRingAsASlowWire) {
    struct Case {
        char mode;
        int ticks;
        bool allLogged;
    };
    const Case cases[] = {{'H', 400, true}, {'S', 400, true}, {'K', 200, true}, {'K', 400, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", " << c.ticks << " ticks");
        LinkProgram p(c.mode);
        p.node.heldByRts = true;
        p.node.obeysXoff = true;
        const std::string burst = spotBurst(20000);
        p.node.feed(burst);
        std::uint16_t fullest = 0;
        for (int i = 0; i < c.ticks; ++i) {
            p.fake.atIdle([&] {
                p.fake.machine().countTick();
                fullest = std::max(fullest, p.program->serialPort().bytesAvailable());
            });
        }
        p.fake.atIdle([&] { p.fake.pushKey(keyEsc); });
        p.fake.pushKey(keyUp);
        p.program->runPass();  // the view, until Esc
        // The last pass before the hold brought its 64 bytes, each tick 16 more.
        const std::size_t expectedFill = std::min<std::size_t>(48u + 16u * static_cast<std::size_t>(c.ticks), 4096u);
        if (c.mode == 'K') {
            EXPECT_EQ(fullest, expectedFill);
        } else {
            EXPECT_GE(fullest, 3840);
            EXPECT_LE(fullest, 3840 + 15);  // the FIFO's worth that crossed the mark
        }
        p.drainNode();
        const std::vector<long> logged = loggedSpotNumbers(p.folder);
        EXPECT_EQ(allInOrder(logged, spotsIn(burst.size())), c.allLogged);
        EXPECT_TRUE(std::is_sorted(logged.begin(), logged.end()));
    }
}

// On a link that keeps what is not taken (a pty, a TCP node) a modal screen
// may hold the loop for as long as it likes in every mode, and a node that
// follows neither handshake loses nothing: once the ring is full the UART
// is left full and takes no more, and the node's bytes wait in the link.
TEST(LinkPacing, ModalScreenOnALinkThatHoldsLosesNothingInAnyMode) {
    for (char mode : {'K', 'S', 'H'}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        LinkProgram p(mode, true);
        const std::string burst = spotBurst(40000);
        p.node.feed(burst);
        std::uint16_t fullest = 0;
        std::size_t waitingAtEnd = 0;
        bool heldAtEnd = false;
        // 4000 ticks bring 64000 bytes on a slow wire: far past the ring.
        for (int i = 0; i < 4000; ++i) {
            p.fake.atIdle([&] {
                p.fake.machine().countTick();
                fullest = std::max(fullest, p.program->serialPort().bytesAvailable());
                waitingAtEnd = p.node.incoming.size();
                heldAtEnd = p.program->serialPort().receiverHeld();
            });
        }
        p.fake.atIdle([&] { p.fake.pushKey(keyEsc); });
        p.fake.pushKey(keyUp);
        p.program->runPass();  // the view, until Esc
        EXPECT_EQ(fullest, 4096);
        EXPECT_TRUE(heldAtEnd);
        // The ring and the UART's FIFO hold what left the node.
        EXPECT_EQ(waitingAtEnd, burst.size() - 4096 - 16);
        p.drainNode();
        EXPECT_TRUE(allInOrder(loggedSpotNumbers(p.folder), spotsIn(burst.size())));
        EXPECT_FALSE(p.program->serialPort().receiverHeld());
    }
}

// A node sends half a spot and goes; after the reconnect its greeting and
// the next spot were joined to the half ("... test 1WelcomeDX de K2INJ")
// and the next spot was lost. The loss resets the line assembler between
// the two sessions, whether the loop sees it before the node is back or
// only after the next session's bytes are already waiting.
TEST(LinkPacing, LostLinkThrowsAwayTheRecordItCut) {
    for (bool backBeforeTheLoopLooks : {false, true}) {
        SCOPED_TRACE(backBeforeTheLoopLooks ? "back before the loop looks" : "loss seen while the node is away");
        LinkProgram p('H');
        p.node.feed(spotLine(1));
        p.node.feed("DX de K1AAA:      7010.1  K1AAA        test 1");
        p.drainNode();
        p.node.losses = 1;
        p.node.carrier = false;
        if (!backBeforeTheLoopLooks) p.drainNode();
        p.node.carrier = true;
        p.node.feed("Welcome\r\n" + spotLine(2) + spotLine(3));
        p.drainNode();
        EXPECT_EQ(loggedSpotNumbers(p.folder), (std::vector<long>{1, 2, 3}));
        EXPECT_EQ(p.program->recordPath().acceptedCount(), 3u);
    }
}

// Each change of the link's state is one line in the status line's
// colours, kept in the scroll-back list, and no record: nothing logged,
// nothing in the history of the last 20.
TEST(LinkPacing, LinkStatesAreSpotWindowLinesAndNoRecords) {
    LinkProgram p('H');
    p.fake.machine().postLinkEvent({1, platform::LinkEvent::State::lost, 32, "dxc.example.net:7300", {}});
    p.fake.machine().postLinkEvent({1, platform::LinkEvent::State::up, 0, "dxc.example.net:7300", {}});
    p.program->runPass();
    const std::string lost = "*** Link COM1 dxc.example.net:7300 lost, next try in 32 s";
    const std::string up = "*** Link COM1 dxc.example.net:7300 up";
    EXPECT_EQ(p.row(2), molven::testing::overBlanks(lost, 80));
    EXPECT_EQ(p.row(3), molven::testing::overBlanks(up, 80));
    const std::uint8_t statusColours = p.program->screen().attributeFor(config::ColourRole::titleStatus);
    for (int column : {1, 40, 80}) {
        EXPECT_EQ(molven::testing::attributeAt(p.program->screen().screenCells(), column, 2), statusColours);
    }
    EXPECT_EQ(p.program->spotList().spotLineCount(), 2);
    EXPECT_EQ(p.program->recordPath().acceptedCount(), 0u);
    EXPECT_FALSE(
        p.program->recordPath().recentRecords().contains(std::string(lost) + std::string(80 - lost.size(), ' ')));
    EXPECT_EQ(p.folder.read("DXINFO.DAT"), "");
    // A spot after them takes the next row, in its own colours.
    p.node.feed(spotLine(7));
    p.drainNode();
    EXPECT_EQ(p.row(4).substr(0, 12), "DX de K1ABC:");
    EXPECT_NE(molven::testing::attributeAt(p.program->screen().screenCells(), 1, 4), statusColours);
    EXPECT_EQ(loggedSpotNumbers(p.folder), std::vector<long>{7});
}

// A node down for an hour: each try again was a new line ("refused, next
// try in 1 s", "... 2 s", ...), pushing the spots out of the scroll-back.
// One line per change of state; while the state repeats (port, state,
// name and reason), the newest line is updated in place with the next
// try, unless another line came after it.
TEST(LinkPacing, RepeatedLinkStateUpdatesItsLineInPlace) {
    LinkProgram p('H');
    using State = platform::LinkEvent::State;
    auto post = [&](std::uint8_t port, State state, std::uint16_t retry, std::string reason = {}) {
        p.fake.machine().postLinkEvent({port, state, retry, "dxc.example.net:7300", std::move(reason)});
    };
    const std::string link = "*** Link COM1 dxc.example.net:7300 ";
    auto lines = [&] {
        std::vector<std::string> texts;
        const ui::SpotList& list = p.program->spotList();
        for (int i = 1; i <= list.spotLineCount(); ++i) {
            std::string text;
            for (std::size_t k = 0; k < 160; k += 2) text.push_back(static_cast<char>(list.line(i)[k]));
            texts.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
        }
        return texts;
    };
    post(1, State::refused, 1);
    p.program->runPass();
    post(1, State::refused, 2);
    post(1, State::refused, 4);
    p.program->runPass();
    EXPECT_EQ(lines(), std::vector<std::string>{link + "refused, next try in 4 s"});
    EXPECT_EQ(p.row(2), molven::testing::overBlanks(link + "refused, next try in 4 s", 80));
    // A spot after it: the next try is a line of its own, updated from then on.
    p.node.feed(spotLine(7));
    p.drainNode();
    post(1, State::refused, 8);
    p.program->runPass();
    post(1, State::refused, 16);
    p.program->runPass();
    ASSERT_EQ(lines().size(), 3u);
    EXPECT_EQ(lines()[2], link + "refused, next try in 16 s");
    EXPECT_EQ(p.row(4), molven::testing::overBlanks(link + "refused, next try in 16 s", 80));
    // Each change of state, reason or port is a line of its own.
    post(1, State::up, 0);
    post(1, State::lost, 1, "Reconnected as N0CALL");
    post(1, State::lost, 1, "Shut down");
    post(2, State::lost, 1, "Shut down");
    post(2, State::refused, 2);
    post(2, State::refused, 4);
    p.program->runPass();
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           link + "refused, next try in 4 s",
                           lines()[1],
                           link + "refused, next try in 16 s",
                           link + "up",
                           link + "lost (Reconnected as N0CALL), next try in 1 s",
                           link + "lost (Shut down), next try in 1 s",
                           "*** Link COM2 dxc.example.net:7300 lost (Shut down), next try in 1 s",
                           "*** Link COM2 dxc.example.net:7300 refused, next try in 4 s",
                       }));
    EXPECT_EQ(p.program->recordPath().acceptedCount(), 1u);
}

}  // namespace
}  // namespace molven::core
