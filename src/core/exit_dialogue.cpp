#include "core/exit_dialogue.h"

#include "ui/boxes.h"
#include "ui/modal_loop.h"

#include <string>

namespace molven::core {

namespace {

constexpr int boxTop = 13;       // spot-window rows 13 to 15
constexpr int questionRow = 14;  // spot-window row; mouse row 14 is screen row 15

int length(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

// The box is centred on its one line, "question ? [Y/N]".
bool exitDialogue(ui::Screen& screen, platform::Platform& platform, const config::MessageTable& messages) {
    screen.saveScreen(1);
    const std::string& question = messages.entry(config::Message::quitQuestion);
    std::string line = question + " ? [";
    line += messages.yesKey;
    line += '/';
    line += messages.noKey;
    line += ']';
    const ui::BoxColumns box = ui::centredBox(length(line));
    const int textColumn = ui::centredColumn(length(line));
    ui::drawBox(screen, box.left, boxTop, box.right, boxTop + 2, ui::FrameStyle::double_, true,
                ui::fixedPair(ui::FixedColour::alert));
    screen.moveCursor(textColumn, questionRow);
    screen.writeText(line);
    screen.showMouse();
    // The letters as zero-based mouse cells: the yes letter is the line's
    // character after " ? [".
    const int yesCell = textColumn - 1 + length(question) + 4;
    if (ui::waitYesNo(platform, messages, yesCell, yesCell + 2, questionRow)) return true;
    screen.restoreScreen(1);
    screen.selectColors(config::ColourRole::spotWindow);
    screen.showCursor();
    return false;
}

}  // namespace molven::core
