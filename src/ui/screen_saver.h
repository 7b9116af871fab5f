// The screen saver's state that the rest of the program reads and resets:
// whether the screen is blanked, the idle count that activity resets, and
// the screen as it was when it was blanked.
#pragma once

#include "ui/screen.h"

#include <cstdint>

namespace molven::ui {

class ScreenSaver {
public:
    // Puts the blanked screen back: its cells, the cursor, and in terminal
    // mode the terminal's colours. The mouse pointer is left to the caller.
    void wakeScreen(Screen& screen, bool terminalMode);

    bool saverActive = false;
    std::uint16_t idleCount = 0;  // timer ticks since the last activity
    ScreenImage saverImage{};
    int rememberedColumn = 1;
    int rememberedRow = 1;
};

}  // namespace molven::ui
