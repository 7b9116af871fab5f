// The screen saver on the fake platform: its hooks chained over the hooks
// that were there and put back, the idle limits, the blanking, the random
// characters, and what wakes the screen (a key, which is swallowed, the
// mouse, a press, which is still delivered).
#include "ui/screen_saver.h"

#include "platform/fake/fake_platform.h"
#include "platform/key_codes.h"
#include "support/screen_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace molven::ui {
namespace {

using molven::testing::GoldenScreen;
using molven::testing::sameScreen;
using platform::MouseEvent;

constexpr platform::KeyCode keyF1 = platform::extendedKey(platform::scan::f1);
constexpr platform::KeyCode keyA = 0x1E61;

class ScreenSaverTest : public ::testing::Test {
protected:
    ScreenSaverTest() {
        fake.startMouse();
        screen.setMouseCursorShown(true);
        screen.setWindow(1, 1, screenColumns, screenRows);
        screen.selectColors(config::ColourRole::spotWindow);
        screen.clearWindow();
        screen.writeText("The main screen, with the cursor after this text");
        screen.selectSpotWindow();
        screen.moveCursor(7, 3);
    }

    // Ticks of the 18.2 Hz timer, as the platform delivers them in a delay.
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) fake.delay(55);
    }
    // Installs the saver and ticks until it blanks the screen.
    void blank(std::uint16_t seconds = 1) {
        saver.installSaver(seconds);
        for (int i = 0; i < 2000 && !saver.saverActive(); ++i) tick();
        ASSERT_TRUE(saver.saverActive());
    }
    int visibleCharacters() const {
        int count = 0;
        const auto cells = screen.screenCells();
        for (std::size_t at = 0; at < cells.size(); at += 2) count += cells[at] != 0 || cells[at + 1] != 0;
        return count;
    }

    platform::FakePlatform fake;
    config::Settings settings = molven::testing::testSettings();
    config::MessageTable messages = molven::testing::testMessages();
    Screen screen{fake, settings};
    TerminalMode terminal;
    ScreenSaver saver{fake, screen, terminal};
};

// The platform wakes only for the tick the saver names as due next (its
// slack): every tick that blanks the screen or draws on it must be such a
// tick, and no tick before it may change the screen; so a platform that
// makes up the others late shows the same characters at the same moments.
// Activity between ticks (a shown record) only moves the due tick later.
TEST_F(ScreenSaverTest, OnlyTheTicksItNamesAsDueChangeTheScreen) {
    saver.installSaver(1);
    long due = 1;  // tick numbers from 1; a new hook has slack 1
    int changes = 0;
    for (long t = 1; t <= 400; ++t) {
        SCOPED_TRACE(t);
        if (t == 200) {
            // Between ticks 199 and 200: the slack it names now counts
            // from the tick before.
            saver.noteActivity();
            due = std::min(due, t - 1 + fake.timerSlack());
        }
        const GoldenScreen before(screen.screenCells());
        fake.timerHook()();
        const bool changed = !sameScreen(screen.screenCells(), before.cells);
        if (changed) {
            ++changes;
            EXPECT_EQ(t, due) << "the screen changed on a tick the platform would not wake for";
        }
        EXPECT_GE(fake.timerSlack(), 1);
        EXPECT_LE(fake.timerSlack(), saverStepTicks);
        if (t >= due) due = t + fake.timerSlack();
    }
    EXPECT_GE(changes, 10);  // blanked at tick 31, then a character every 30 ticks
    EXPECT_TRUE(saver.saverActive());
}

TEST_F(ScreenSaverTest, BlanksAtTheFirstStepOfThirtyTicksPastTheIdleLimit) {
    struct Case {
        std::uint16_t seconds;
        std::uint16_t idleLimit;
        int ticksUntilBlank;  // the tick that finds the idle count at the first multiple of 30 above the limit
    };
    const Case cases[] = {
        {1, 18, 31},       // idle count 30
        {60, 1092, 1111},  // idle count 1110, about 61 s
        {3600, 65520, 65551},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        saver.installSaver(c.seconds);
        EXPECT_EQ(saver.idleLimit(), c.idleLimit);
        GoldenScreen before(screen.screenCells());
        tick(c.ticksUntilBlank - 1);
        EXPECT_FALSE(saver.saverActive());
        EXPECT_TRUE(sameScreen(screen.screenCells(), before.cells));
        tick();
        EXPECT_TRUE(saver.saverActive());
        // Black on black everywhere, the pointer hidden; the count goes on from 1.
        EXPECT_EQ(visibleCharacters(), 0);
        EXPECT_FALSE(screen.mouseCursorShown());
        EXPECT_EQ(saver.idleCount(), 1);
        // A key brings back the screen and the cursor exactly.
        fake.pushKey(keyA);
        EXPECT_EQ(fake.takeKey(), std::nullopt);
        EXPECT_TRUE(sameScreen(screen.screenCells(), before.cells));
        EXPECT_EQ(screen.cursorColumn(), 7);
        EXPECT_EQ(screen.cursorRow(), 3);
        EXPECT_TRUE(screen.mouseCursorShown());
        saver.removeSaver();
    }
}

TEST_F(ScreenSaverTest, AtMostTenRandomCharactersAndNoneBlinks) {
    blank();
    // One character every 30 ticks; the eleventh step clears the screen first.
    for (int step = 1; step <= 40; ++step) {
        SCOPED_TRACE(step);
        const int before = visibleCharacters();
        tick(saverStepTicks - 1);
        EXPECT_EQ(visibleCharacters(), before);
        tick();
        const int drawn = (step - 1) % saverPatternLimit + 1;
        EXPECT_LE(visibleCharacters(), drawn);
        EXPECT_GE(visibleCharacters(), step % saverPatternLimit == 1 ? 1 : before);
        const auto cells = screen.screenCells();
        for (std::size_t at = 0; at < cells.size(); at += 2) {
            if (cells[at] == 0 && cells[at + 1] == 0) continue;
            EXPECT_GE(cells[at], 32) << "cell " << at / 2;
            EXPECT_EQ(cells[at + 1] & 0x80, 0) << "blink bit at cell " << at / 2;
        }
    }
    EXPECT_TRUE(saver.saverActive());
}

TEST_F(ScreenSaverTest, TheWakingKeyIsSwallowedAndTheNextOneDelivered) {
    // A hook that was there before passes keys on or swallows them itself.
    std::vector<platform::KeyCode> seen;
    fake.setKeyboardHook([&](platform::KeyCode key) {
        seen.push_back(key);
        return key == keyA;
    });
    blank();
    fake.pushKey(keyF1);
    EXPECT_EQ(fake.takeKey(), std::nullopt);
    EXPECT_FALSE(saver.saverActive());
    EXPECT_TRUE(seen.empty());
    fake.pushKey(keyF1);
    fake.pushKey(keyA);
    EXPECT_EQ(fake.takeKey(), keyF1);
    EXPECT_EQ(fake.takeKey(), std::nullopt);
    EXPECT_EQ(seen, (std::vector<platform::KeyCode>{keyF1, keyA}));
    EXPECT_EQ(saver.idleCount(), 0);

    // Removed, the earlier hook is in place again.
    saver.removeSaver();
    ASSERT_TRUE(fake.hasKeyboardHook());
    EXPECT_TRUE(fake.keyboardHook()(keyA));
    EXPECT_EQ(seen.back(), keyA);
}

TEST_F(ScreenSaverTest, TheMouseWakesTheScreen) {
    struct Case {
        const char* name;
        std::function<void(platform::FakePlatform&)> act;
        bool wakes;
        bool pressDelivered;
    };
    const Case cases[] = {
        {"a movement, seen at the next tick",
         [](platform::FakePlatform& f) {
             f.setMousePosition(8, 16);
             f.delay(55);
         },
         true, false},
        {"a press, before it is handled",
         [](platform::FakePlatform& f) {
             f.pushMouse({MouseEvent::press, 2, 0, 0});
         },
         true, true},
        {"auto-repeat of a held button",
         [](platform::FakePlatform& f) {
             f.pushMouse({MouseEvent::autoRepeat, 1, 0, 0});
         },
         false, false},
        {"nothing, for a tick", [](platform::FakePlatform& f) { f.delay(55); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.setMousePosition(0, 0);
        GoldenScreen before(screen.screenCells());
        blank();
        c.act(fake);
        const auto event = fake.takeMouseEvent();
        EXPECT_EQ(saver.saverActive(), !c.wakes);
        EXPECT_EQ(event && event->kind == MouseEvent::press, c.pressDelivered);
        if (c.wakes) {
            EXPECT_TRUE(sameScreen(screen.screenCells(), before.cells));
            EXPECT_TRUE(screen.mouseCursorShown());
        }
        if (saver.saverActive()) saver.wakeScreen(screen, false);
        saver.removeSaver();
    }
}

TEST_F(ScreenSaverTest, AButtonHeldStillIsActivityOnlyAtItsFirstTick) {
    saver.installSaver(1);
    tick(10);
    fake.setMouseButtons(1);
    tick();
    EXPECT_EQ(saver.idleCount(), 0);
    tick(31);
    EXPECT_TRUE(saver.saverActive());
    // Letting go is a change again.
    fake.setMouseButtons(0);
    tick();
    EXPECT_FALSE(saver.saverActive());
}

TEST_F(ScreenSaverTest, WakingInTerminalModeSelectsTheTerminalColours) {
    terminal.enter();
    screen.selectColors(config::ColourRole::spotWindow);
    blank();
    screen.selectColors(config::ColourRole::browserPage);
    fake.pushKey(keyA);
    fake.takeKey();
    EXPECT_EQ(screen.currentAttribute(), screen.attributeFor(config::ColourRole::terminal));
}

TEST_F(ScreenSaverTest, TheHooksPassOnAndAreGivenBack) {
    int earlierTicks = 0;
    int earlierMouse = 0;
    fake.setTimerHook([&] { ++earlierTicks; });
    fake.setMouseHook([&](const MouseEvent&) { ++earlierMouse; });
    saver.installSaver(60);
    ASSERT_TRUE(saver.installed());
    tick(3);
    fake.pushMouse({MouseEvent::press, 1, 0, 0});
    fake.takeMouseEvent();
    EXPECT_EQ(earlierTicks, 3);
    EXPECT_EQ(earlierMouse, 1);
    EXPECT_EQ(saver.idleCount(), 0);

    saver.removeSaver();
    EXPECT_FALSE(saver.installed());
    tick(2);
    EXPECT_EQ(earlierTicks, 5);
    EXPECT_EQ(saver.idleCount(), 0);  // no longer counted
    EXPECT_FALSE(fake.hasKeyboardHook());

    // Where there were none, none are left; a second removal does nothing.
    fake.setTimerHook(nullptr);
    fake.setMouseHook(nullptr);
    saver.installSaver(1);
    saver.removeSaver();
    saver.removeSaver();
    EXPECT_FALSE(fake.hasTimerHook());
    EXPECT_FALSE(fake.hasMouseHook());
    EXPECT_FALSE(fake.hasKeyboardHook());
}

}  // namespace
}  // namespace molven::ui
