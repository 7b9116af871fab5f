#include "core/exit_dialogue.h"

#include "core/molven.h"

namespace molven::core {

namespace {

constexpr std::uint8_t ctrlC = 3;
constexpr std::uint8_t carriageReturn = 13;
constexpr int questionRow = 14;  // spot-window row; mouse row 14 is screen row 15

// Every step of the yes answer, in this order; none of them can fail in a
// way the program reports.
void shutDown(Molven& program) {
    ui::Screen& screen = program.screen();
    program.releaseBuffers();
    program.sendToNode(ctrlC);
    program.sendToNode(carriageReturn);
    program.closeSerialPort();
    program.platform().stopMouse();
    screen.setBackground(0);
    screen.setForeground(15);
    screen.setWindow(1, 1, ui::screenColumns, ui::screenRows);
    screen.showCursor();
    if (program.settings().saverOn) program.removeSaverHooks();
    program.restoreBreakVector();
    screen.clearWindow();
    program.releaseTerminal();
}

}  // namespace

bool exitDialogue(Molven& program) {
    ui::Screen& screen = program.screen();
    const config::MessageTable& messages = program.messages();
    screen.saveScreen(1);
    const std::string& question = messages.entry(17);
    const int length = static_cast<int>(question.size());
    const int half = (length + 12) / 2;
    const int left = 40 - half;
    screen.drawBox(left, 13, 40 + half, 15, ui::FrameStyle::double_, true, 14, 4);
    screen.moveCursor(left + 2, questionRow);
    screen.writeText(question);
    screen.writeText(" ? [");
    screen.writeText(messages.yesKey);
    screen.writeText("/");
    screen.writeText(messages.noKey);
    screen.writeText("]");
    screen.showMouse();
    if (!screen.waitYesNo(left + length + 5, left + length + 7, questionRow)) {
        screen.restoreScreen(1);
        screen.selectColors(1, 2);
        screen.showCursor();
        return false;
    }
    shutDown(program);
    return true;
}

}  // namespace molven::core
