/*
 * Each report updates the held buttons and cell before queuing events, and `tick` and `nextRepeat`
 * work from that state. Off-screen cells suppress events, but buttons and repeat timing are still
 * tracked.
 */
#include "platform/linux/mouse_tracker.h"

namespace molven::platform {

namespace {
constexpr std::uint8_t leftButton = 1;
}

bool MouseTracker::onScreen(int column, int row) {
    return column >= 0 && column < VideoMemory::columns && row >= 0 && row < VideoMemory::rows;
}

// Callers check `onScreen` first, so the narrowing casts lose nothing.
MouseEvent MouseTracker::event(std::uint8_t kind) const {
    return {kind, held_, static_cast<std::uint8_t>(column_), static_cast<std::uint8_t>(row_)};
}

void MouseTracker::report(const MouseReport& r, Clock::time_point now, std::deque<MouseEvent>& out) {
    bool wasRepeating = held_ & leftButton;
    column_ = r.column;
    row_ = r.row;
    bool visible = onScreen(column_, row_);
    if (r.wheel != 0 && visible) out.push_back(event(r.wheel < 0 ? MouseEvent::wheelUp : MouseEvent::wheelDown));
    std::uint8_t down = static_cast<std::uint8_t>(r.pressed | r.clicked);
    if (down) {
        held_ = static_cast<std::uint8_t>(held_ | down);
        if (visible) out.push_back(event(MouseEvent::press));
    }
    // Cleared after the press event is queued: a left click from idle queues buttons 1, then
    // leaves `held_` 0 and starts no repeat.
    held_ = static_cast<std::uint8_t>(held_ & ~(r.released | r.clicked));
    // Motion or another button's press while left stays down keeps the running deadline.
    if ((held_ & leftButton) && (!wasRepeating || (down & leftButton))) nextRepeat_ = now + repeatDelay;
}

void MouseTracker::tick(Clock::time_point now, std::deque<MouseEvent>& out) {
    if (!(held_ & leftButton)) return;
    // After a long stall only one repeat is due: the driver does not queue
    // a burst of them.
    if (now < nextRepeat_) return;
    if (onScreen(column_, row_)) out.push_back(event(MouseEvent::autoRepeat));
    // Counted from `now`: due at 300 ms but called at 1000, the next is 1060.
    nextRepeat_ = now + repeatPeriod;
}

std::optional<MouseTracker::Clock::time_point> MouseTracker::nextRepeat() const {
    if (!(held_ & leftButton)) return std::nullopt;
    return nextRepeat_;
}

}  // namespace molven::platform
