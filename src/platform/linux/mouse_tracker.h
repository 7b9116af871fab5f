// The mouse driver's events from the terminal's mouse reports.
//
// The terminal reports presses, releases, clicks (a press and release that
// arrived together) and motion, in zero-based cells. The driver's view is
// simpler: a press event (kind 1) with the buttons now down, and while the
// left button stays down, auto-repeat events (kind 8) at the pointer's cell.
// Terminals never repeat on their own, so the repeat is timed here; the
// time is given by the caller, so tests need no clock.
//
// Button bits, as the driver reports them: 1 left, 2 right, 4 middle.
// Only cells of the 80 x 25 screen produce events.
#pragma once

#include "platform/platform.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace molven::platform {

struct MouseReport {
    std::uint8_t pressed = 0;   // buttons that went down
    std::uint8_t released = 0;  // buttons that went up
    std::uint8_t clicked = 0;   // buttons that went down and up again
    int column = 0;             // zero-based cell
    int row = 0;
    int wheel = 0;  // notches turned: -1 up (away), 1 down
};

class MouseTracker {
public:
    using Clock = std::chrono::steady_clock;
    // A held left button repeats first after this delay, then at this period,
    // like a key held on the PC keyboard (its typematic defaults are about
    // 500 ms and 11 per second; a little quicker suits scrolling by mouse).
    static constexpr auto repeatDelay = std::chrono::milliseconds(300);
    static constexpr auto repeatPeriod = std::chrono::milliseconds(60);

    void report(const MouseReport& r, Clock::time_point now, std::deque<MouseEvent>& out);
    // Adds the auto-repeat events due by `now`.
    void tick(Clock::time_point now, std::deque<MouseEvent>& out);
    // When the next auto-repeat is due, if a left button is held.
    std::optional<Clock::time_point> nextRepeat() const;
    // Forgets the held buttons (reporting stopped).
    void reset() { held_ = 0; }
    // The buttons held now and the cell of the last report.
    std::uint8_t held() const { return held_; }
    int column() const { return column_; }
    int row() const { return row_; }

private:
    static bool onScreen(int column, int row);
    MouseEvent event(std::uint8_t kind) const;

    std::uint8_t held_ = 0;
    int column_ = 0;
    int row_ = 0;
    Clock::time_point nextRepeat_{};
};

}  // namespace molven::platform
