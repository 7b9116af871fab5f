// The one loop of every screen: which handler sees which event of a pass,
// when the screen is drawn again, when it is left, and when it waits; and
// the two waits of the dialogs on it.
#include "ui/modal_loop.h"

#include "platform/fake/fake_platform.h"
#include "support/screen_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace molven::ui {
namespace {

using platform::FakePlatform;
using platform::KeyCode;
using platform::MouseEvent;

constexpr KeyCode keyA = 0x1E61;
constexpr KeyCode keyQ = 0x1071;  // leaves the test screen
// The buttons field is a bit mask: 1 is left, 2 is right, and 3, used further down, is both at
// once.
constexpr MouseEvent leftClick{MouseEvent::press, 1, 0, 0};
constexpr MouseEvent rightClick{MouseEvent::press, 2, 0, 0};  // leaves the test screen

// A screen that writes down what it saw, in order.
struct Journal {
    std::vector<std::string> seen;
    // The handlers capture this, so the journal must stay alive and in place for as long as the
    // returned screen is used.
    ModalScreen screen() {
        return {
            .startPass =
                [this] {
                    seen.emplace_back("start");
                    return Reaction::none;
                },
            .onKey =
                [this](KeyCode key) {
                    // A key asks for a redraw while a left click only reports handled, so the
                    // journal shows which of the two caused a drawing.
                    seen.emplace_back(key == keyQ ? "key q" : "key");
                    return key == keyQ ? Reaction::leave : Reaction::redraw;
                },
            .onMouse =
                [this](const MouseEvent& event) {
                    seen.emplace_back(event.buttons == 2 ? "right" : "left");
                    return event.buttons == 2 ? Reaction::leave : Reaction::handled;
                },
            .endPass =
                [this] {
                    seen.emplace_back("end");
                    return Reaction::none;
                },
            .redraw = [this] { seen.emplace_back("redraw"); },
        };
    }
};

TEST(ModalLoop, OnePassHandsOnTheKeyThenTheMouseEvent) {
    // The expected order also fixes when drawing happens. In "the click leaves", the key has asked
    // for a redraw, so "redraw" still comes although the leaving click skips "end". In "the key
    // leaves", nothing asked for one, so the list stops at "key q".
    const struct {
        const char* name;
        std::vector<KeyCode> keys;
        std::vector<MouseEvent> clicks;
        std::vector<std::string> seen;
        bool left;
    } cases[] = {
        {"a key and a click", {keyA}, {leftClick}, {"start", "key", "left", "end", "redraw"}, false},
        {"a click alone", {}, {leftClick}, {"start", "left", "end"}, false},
        // The click that comes with the leaving key is taken, not handed on.
        {"the key leaves", {keyQ}, {leftClick}, {"start", "key q"}, true},
        {"the click leaves", {keyA}, {rightClick}, {"start", "key", "right", "redraw"}, true},
        {"nothing", {}, {}, {"start", "end"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        fake.startMouse();
        for (KeyCode k : c.keys) fake.pushKey(k);
        for (const MouseEvent& e : c.clicks) fake.pushMouse(e);
        Journal journal;
        const Reaction result = runPass(fake, journal.screen());
        EXPECT_EQ(journal.seen, c.seen);
        EXPECT_EQ(has(result, Reaction::leave), c.left);
        // Taking an event must set handled in the result even when the handler itself returned
        // redraw or leave, as keyQ does. The loop would otherwise take such a pass for an idle
        // one.
        EXPECT_EQ(has(result, Reaction::handled), !c.keys.empty() || !c.clicks.empty());
        // For "the key leaves" this is the proof that the click was taken from the queue, since
        // the journal shows no trace of it.
        EXPECT_TRUE(fake.scriptDone());
    }
}

TEST(ModalLoop, AKeyThatOpensAScreenLeavesTheFollowingEventsToIt) {
    FakePlatform fake;
    fake.startMouse();
    fake.pushKey(keyA);
    fake.pushMouse(leftClick);
    int innerClicks = 0;
    int outerClicks = 0;
    // Only one handler is set here, so the loop has to cope with screens that leave the others
    // out.
    const ModalScreen inner{
        .onMouse =
            [&](const MouseEvent&) {
                ++innerClicks;
                return Reaction::leave;
            },
    };
    const ModalScreen outer{
        .onKey =
            [&](KeyCode) {
                // The nested loop runs while the outer pass is still inside its key handler. The
                // outer pass may therefore fetch its mouse event only after this returns; fetched
                // earlier, the click would reach the outer screen and the inner one would wait for
                // input that never comes.
                runModal(fake, inner);
                return Reaction::handled;
            },
        .onMouse =
            [&](const MouseEvent&) {
                ++outerClicks;
                return Reaction::handled;
            },
    };
    // A single pass is enough, and runModal would not do: no handler of the outer screen ever
    // returns leave.
    runPass(fake, outer);
    EXPECT_EQ(innerClicks, 1);
    EXPECT_EQ(outerClicks, 0);
}

TEST(ModalLoop, WaitsOnlyWhenAPassFoundNothing) {
    FakePlatform fake;
    fake.startMouse();
    // Counts the end handlers run. Pass 1 is busy and goes on without a wait, passes 2, 3 and 4
    // each end in a wait, and pass 5 gets keyQ and leaves before its end handler, which gives 4.
    // Were the loop to wait after the busy pass too, the key would come one pass earlier and the
    // count would be 3.
    int passes = 0;
    // The third wait brings the key that leaves; an end pass that reports
    // work (the main screen's link) keeps the loop from waiting.
    fake.atIdle([] {});
    fake.atIdle([] {});
    fake.atIdle([&] { fake.pushKey(keyQ); });
    bool busy = true;
    runModal(fake, {
                       .onKey = [](KeyCode) { return Reaction::leave; },
                       .endPass =
                           [&] {
                               ++passes;
                               // The old value is saved before the flag is cleared, so exactly the
                               // first pass reports work.
                               const bool wasBusy = busy;
                               busy = false;
                               return wasBusy ? Reaction::handled : Reaction::none;
                           },
                   });
    EXPECT_EQ(passes, 4);  // the busy pass, then one pass after each empty wait
    EXPECT_TRUE(fake.scriptDone());
    // Nothing scripted: the wait gives up through the fake rather than spinning.
    fake.setIdleLimit(3);
    EXPECT_THROW(runModal(fake, {.onKey = [](KeyCode) { return Reaction::leave; }}), FakePlatform::ScriptExhausted);
}

// --- the two waits of the dialogs ---

MouseEvent press(std::uint8_t buttons, std::uint8_t column, std::uint8_t row) {
    return {MouseEvent::press, buttons, column, row};
}

TEST(DialogWaits, WaitYesNoAnswers) {
    // The answers can be clicked at (49, 14) and (51, 14); the click meant to miss uses row 15.
    constexpr std::uint8_t yesColumn = 49, noColumn = 51, row = 14;
    const config::MessageTable messages = molven::testing::testMessages();
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
        std::vector<MouseEvent> clicks;
        bool answer;
    };
    // Upper and lower case differ only in the low byte, as in 0x1559 and 0x1579, while the
    // extended key 0x3B00 has a low byte of zero. The cases that expect a click to be ignored add
    // a key whose answer differs from what that click would give: the auto-repeat sits on the yes
    // letter, but 0x314E must still decide for no.
    const Case cases[] = {
        {"Y", {0x1559}, {}, true},
        {"y", {0x1579}, {}, true},
        {"N", {0x314E}, {}, false},
        {"n", {0x316E}, {}, false},
        {"Esc", {0x011B}, {}, false},
        {"an extended key and other letters are ignored", {0x3B00, 0x1E61, 0x1579}, {}, true},
        {"right click anywhere", {}, {press(2, 3, 3)}, false},
        {"left click on the yes letter", {}, {press(1, yesColumn, row)}, true},
        {"left click on the no letter", {}, {press(1, noColumn, row)}, false},
        {"left click elsewhere does nothing", {0x1559}, {press(1, yesColumn, row + 1)}, true},
        {"both buttons on the yes letter", {}, {press(3, yesColumn, row)}, true},
        {"auto-repeat is not a press", {0x314E}, {{MouseEvent::autoRepeat, 1, yesColumn, row}}, false},
        {"the click of the same pass wins over the key", {0x1559}, {press(2, 0, 0)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform pc;
        pc.startMouse();
        for (auto k : c.keys) pc.pushKey(k);
        for (auto e : c.clicks) pc.pushMouse(e);
        EXPECT_EQ(waitYesNo(pc, messages, yesColumn, noColumn, row), c.answer);
        // Ignored and overruled input must be consumed too, so that it does not reach whatever
        // reads input next.
        EXPECT_TRUE(pc.scriptDone());
    }
}

TEST(DialogWaits, WaitYesNoSleepsInThePlatformUntilAnAnswerArrives) {
    const config::MessageTable messages = molven::testing::testMessages();
    FakePlatform fake;
    fake.startMouse();
    // The first wait brings nothing, so returning from a wait must not count as an answer; the key
    // comes with the second.
    fake.atIdle([] {});
    fake.atIdle([&] { fake.pushKey(0x1579); });
    EXPECT_TRUE(waitYesNo(fake, messages, 49, 51, 14));
    EXPECT_TRUE(fake.scriptDone());
    // Nothing scripted: the wait gives up through the fake rather than spinning.
    fake.setIdleLimit(3);
    EXPECT_THROW(waitYesNo(fake, messages, 49, 51, 14), FakePlatform::ScriptExhausted);
}

TEST(DialogWaits, WaitAnyInputEndsOnAnyKeyOrAnyButtonPress) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
        std::vector<MouseEvent> clicks;
    };
    // Unlike the yes/no wait, this one accepts the extended key 0x3B00, and the position of a
    // click plays no part.
    const Case cases[] = {
        {"a letter", {0x1E61}, {}},
        {"F1", {0x3B00}, {}},
        {"a left click", {}, {press(1, 0, 0)}},
        {"a right click", {}, {press(2, 79, 24)}},
        {"auto-repeat does not end it, the key after it does", {0x011B}, {{MouseEvent::autoRepeat, 1, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform pc;
        pc.startMouse();
        for (auto e : c.clicks) pc.pushMouse(e);
        // The key is held back until the platform waits. Queued together with the auto-repeat, it
        // could end the wait in the same pass and hide whether the auto-repeat had done so. The
        // empty check must come first because key cases have no clicks[0], and an auto-repeat case
        // needs at least one key.
        if (!c.clicks.empty() && c.clicks[0].kind != MouseEvent::press) {
            pc.atIdle([&pc, &c] { pc.pushKey(c.keys[0]); });
        } else {
            for (auto k : c.keys) pc.pushKey(k);
        }
        waitAnyInput(pc);
        EXPECT_TRUE(pc.scriptDone());
    }
}

}  // namespace
}  // namespace molven::ui
