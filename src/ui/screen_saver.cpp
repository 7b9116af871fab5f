#include "ui/screen_saver.h"

#include <algorithm>

namespace molven::ui {

void ScreenSaver::activate(Screen& screen) {
    saverActive_ = true;
    rememberedColumn_ = screen.cursorColumn();
    rememberedRow_ = screen.cursorRow();
    screen.hideMouse();
    std::copy(screen.screenCells().begin(), screen.screenCells().end(), saverImage_.begin());
    std::fill(screen.screenCells().begin(), screen.screenCells().end(), std::uint8_t{0});
}

void ScreenSaver::wakeScreen(Screen& screen, bool terminalMode) {
    std::copy(saverImage_.begin(), saverImage_.end(), screen.screenCells().begin());
    screen.moveCursor(rememberedColumn_, rememberedRow_);
    if (terminalMode) screen.selectColors(config::ColourRole::terminal);
    saverActive_ = false;
}

}  // namespace molven::ui
