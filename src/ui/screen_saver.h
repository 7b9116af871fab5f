// The screen saver's state that the rest of the program reads and resets:
// whether the screen is blanked, the idle count that activity resets, and
// the screen as it was when it was blanked.
#pragma once

#include "ui/screen.h"

#include <cstdint>

namespace molven::ui {

class ScreenSaver {
public:
    // Blanks the screen: remembers the cursor and the cells, hides the
    // mouse pointer and fills every cell with 0 (black on black).
    void activate(Screen& screen);
    // Puts the blanked screen back: its cells, the cursor, and in terminal
    // mode the terminal's colours. The mouse pointer is left to the caller.
    void wakeScreen(Screen& screen, bool terminalMode);
    // Activity (a key, the mouse, a shown record) starts the idle count again.
    void noteActivity() { idleCount_ = 0; }
    // One timer tick without activity.
    void countIdleTick() { ++idleCount_; }

    bool saverActive() const { return saverActive_; }
    std::uint16_t idleCount() const { return idleCount_; }

private:
    bool saverActive_ = false;
    std::uint16_t idleCount_ = 0;  // timer ticks since the last activity
    ScreenImage saverImage_{};
    int rememberedColumn_ = 1;
    int rememberedRow_ = 1;
};

}  // namespace molven::ui
