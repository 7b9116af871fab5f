/*
 * Feeds button, motion and wheel reports to a MouseTracker and checks the events it appends to a
 * queue. Time is passed in with each call, so delays and repeats are tested without sleeping.
 * Reports change which buttons are held and where the pointer is, and tick() adds the repeats that
 * have come due.
 */
#include "platform/linux/mouse_tracker.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace molven::platform {
namespace {

using namespace std::chrono_literals;

class MouseTrackerTest : public ::testing::Test {
protected:
    MouseTracker tracker;
    std::deque<MouseEvent> events;
    MouseTracker::Clock::time_point t0{};

    void report(std::uint8_t pressed, std::uint8_t released, std::uint8_t clicked, int column, int row,
                MouseTracker::Clock::duration at) {
        // The time is an offset from t0, not from the previous report.
        tracker.report({pressed, released, clicked, column, row}, t0 + at, events);
    }
    // The events as "kind/buttons@column,row" words.
    std::string taken() {
        std::string out;
        for (const MouseEvent& e : events)
            out += std::to_string(e.kind) + "/" + std::to_string(e.buttons) + "@" + std::to_string(e.column) + "," +
                   std::to_string(e.row) + " ";
        // Emptying the queue makes each check see only the events since the last one.
        events.clear();
        return out;
    }
};

TEST_F(MouseTrackerTest, PressReportsItsCellAndButton) {
    report(1, 0, 0, 9, 4, 0ms);
    EXPECT_EQ(taken(), "1/1@9,4 ");
    report(0, 1, 0, 9, 4, 50ms);
    // The release before this gave no event but did clear the first button, or the press would
    // show 3 and not 2.
    report(2, 0, 0, 79, 24, 100ms);
    EXPECT_EQ(taken(), "1/2@79,24 ");
}

// A notch of the wheel is an event of its own at the pointer's cell; it
// holds no button and starts no repeat.
TEST_F(MouseTrackerTest, TheWheelGivesANotchEvent) {
    tracker.report({0, 0, 0, 9, 4, -1}, t0, events);
    tracker.report({0, 0, 0, 9, 5, 1}, t0 + 10ms, events);
    // Column 80 is one past the last, so this notch is dropped.
    tracker.report({0, 0, 0, 80, 5, 1}, t0 + 20ms, events);
    EXPECT_EQ(taken(), "16/0@9,4 32/0@9,5 ");
    tracker.tick(t0 + 2s, events);
    EXPECT_EQ(taken(), "");
}

TEST_F(MouseTrackerTest, SecondButtonWhileFirstHeldReportsBoth) {
    report(1, 0, 0, 3, 3, 0ms);
    report(2, 0, 0, 3, 3, 10ms);
    // Buttons are bits: 1 and 2 held together give 3.
    EXPECT_EQ(taken(), "1/1@3,3 1/3@3,3 ");
}

TEST_F(MouseTrackerTest, ClickIsAPressAndARelease) {
    report(0, 0, 1, 5, 5, 0ms);
    EXPECT_EQ(taken(), "1/1@5,5 ");
    // The click's release is already counted, so nothing is held that could repeat.
    EXPECT_FALSE(tracker.nextRepeat().has_value());
    tracker.tick(t0 + 1s, events);
    EXPECT_EQ(taken(), "");
}

TEST_F(MouseTrackerTest, HeldLeftButtonRepeatsAtThePointerUntilReleased) {
    report(1, 0, 0, 2, 7, 0ms);
    EXPECT_EQ(taken(), "1/1@2,7 ");
    ASSERT_TRUE(tracker.nextRepeat().has_value());
    EXPECT_EQ(*tracker.nextRepeat(), t0 + MouseTracker::repeatDelay);
    tracker.tick(t0 + MouseTracker::repeatDelay - 1ms, events);
    EXPECT_EQ(taken(), "");
    tracker.tick(t0 + MouseTracker::repeatDelay, events);
    EXPECT_EQ(taken(), "8/1@2,7 ");
    // Motion while held moves where the repeats are reported.
    report(0, 0, 0, 4, 8, MouseTracker::repeatDelay + 10ms);
    // The motion gave no event and did not put off the repeat, which is due one period after the
    // last, not after the motion.
    tracker.tick(t0 + MouseTracker::repeatDelay + MouseTracker::repeatPeriod, events);
    EXPECT_EQ(taken(), "8/1@4,8 ");
    // A long stall gives one repeat, not a burst.
    tracker.tick(t0 + 5s, events);
    EXPECT_EQ(taken(), "8/1@4,8 ");
    report(0, 1, 0, 4, 8, 5s + 1ms);
    EXPECT_FALSE(tracker.nextRepeat().has_value());
    tracker.tick(t0 + 10s, events);
    EXPECT_EQ(taken(), "");
}

TEST_F(MouseTrackerTest, RightButtonAloneDoesNotRepeat) {
    report(2, 0, 0, 1, 1, 0ms);
    EXPECT_EQ(taken(), "1/2@1,1 ");
    EXPECT_FALSE(tracker.nextRepeat().has_value());
}

TEST_F(MouseTrackerTest, CellsOutsideTheScreenGiveNoEvents) {
    report(1, 0, 0, 80, 3, 0ms);
    report(0, 1, 0, 80, 3, 10ms);
    report(1, 0, 0, 3, 25, 20ms);
    tracker.tick(t0 + 1s, events);
    EXPECT_EQ(taken(), "");
    // Dragged back onto the screen, the held button repeats there.
    report(0, 0, 0, 3, 24, 1s + 1ms);
    // The press at row 25 gave no event, yet the button was kept as held. That is why a repeat
    // comes here without a press event before it.
    tracker.tick(t0 + 2s, events);
    EXPECT_EQ(taken(), "8/1@3,24 ");
}

}  // namespace
}  // namespace molven::platform
