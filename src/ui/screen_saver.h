// The screen saver's state that the rest of the program reads: whether the
// screen is blanked, and the idle count that activity resets.
#pragma once

#include <cstdint>

namespace molven::ui {

struct ScreenSaver {
    bool saverActive = false;
    std::uint16_t idleCount = 0;  // timer ticks since the last activity
};

}  // namespace molven::ui
