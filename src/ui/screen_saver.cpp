#include "ui/screen_saver.h"

#include <algorithm>

namespace molven::ui {

void ScreenSaver::wakeScreen(Screen& screen, bool terminalMode) {
    std::copy(saverImage.begin(), saverImage.end(), screen.screenCells().begin());
    screen.moveCursor(rememberedColumn, rememberedRow);
    if (terminalMode) screen.selectColors(9, 10);
    saverActive = false;
}

}  // namespace molven::ui
