#include "core/exit_dialogue.h"

namespace molven::core {

namespace {

constexpr int boxTop = 13;       // spot-window rows 13 to 15
constexpr int questionRow = 14;  // spot-window row; mouse row 14 is screen row 15

}  // namespace

bool exitDialogue(ui::Screen& screen, const config::MessageTable& messages) {
    screen.saveScreen(1);
    const std::string& question = messages.entry(config::Message::quitQuestion);
    const int length = static_cast<int>(question.size());
    const int half = (length + 12) / 2;
    const int left = 40 - half;
    screen.drawBox(left, boxTop, 40 + half, boxTop + 2, ui::FrameStyle::double_, true, 14, 4);
    screen.moveCursor(left + 2, questionRow);
    screen.writeText(question);
    screen.writeText(" ? [");
    screen.writeText(messages.yesKey);
    screen.writeText("/");
    screen.writeText(messages.noKey);
    screen.writeText("]");
    screen.showMouse();
    if (screen.waitYesNo(left + length + 5, left + length + 7, questionRow)) return true;
    screen.restoreScreen(1);
    screen.selectColors(config::ColourRole::spotWindow);
    screen.showCursor();
    return false;
}

}  // namespace molven::core
