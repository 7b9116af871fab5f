/*
 * Lends the screen to an external command interpreter and takes it back afterwards. dosShell saves
 * the main screen, undoes the program's hooks, runs the interpreter to its end, then sets the
 * hooks and the screen up again before it looks at the result. A failed start goes to a box and
 * lets the program go on; only the log files' preparation can return a fatal line.
 */
#include "ui/dos_shell.h"

#include "ui/boxes.h"
#include "ui/modal_loop.h"

#include <string_view>

namespace molven::ui {

namespace {

using config::Message;

constexpr std::string_view defaultInterpreter = "/bin/sh";

// Signed, so that column arithmetic on a length cannot wrap around as it would with size_t.
int length(const std::string& text) { return static_cast<int>(text.size()); }

void writeAt(Screen& screen, int column, int row, const std::string& text) {
    screen.moveCursor(column, row);
    screen.writeText(text);
}

}  // namespace

std::string DosShell::commandInterpreter() {
    if (auto comspec = platform_.environmentVariable("COMSPEC")) return *comspec;
    if (auto shell = platform_.environmentVariable("SHELL"); shell && !shell->empty()) return *shell;
    return std::string(defaultInterpreter);
}

base::StartResult DosShell::dosShell(const ShellSurroundings& around) {
    screen_.saveScreen(1);
    screen_.hideMouse();
    if (settings_.saverOn) saver_.removeSaver();
    // Either callback may be left empty; calling an empty std::function would throw.
    if (around.giveBackInterrupts) around.giveBackInterrupts();
    showShellScreen();
    const int errorCode = platform_.runProgram(commandInterpreter());
    if (around.takeOverInterrupts) around.takeOverInterrupts();
    if (settings_.saverOn) saver_.installSaver(settings_.saverDelay);
    screen_.selectSpotWindow();
    screen_.selectColors(config::ColourRole::spotWindow);
    // This has to come before the failure box, which saves into slot 1 again and would otherwise
    // overwrite the main screen kept there.
    screen_.restoreScreen(1);
    if (errorCode != 0) {
        showStartFailure(errorCode);
        return std::nullopt;
    }
    // The interpreter's own exit status says nothing about the start.
    if (settings_.diskOn && around.prepareLogFiles) return around.prepareLogFiles();
    return std::nullopt;
}

void DosShell::showShellScreen() {
    // The window is widened to the full screen first, so that the clearing also takes the rows
    // outside the spot window.
    screen_.setWindow(1, 1, screenColumns, screenRows);
    screen_.selectColors(FixedColour::shell);
    screen_.clearWindow();
    screen_.writeText(messages_.entry(Message::shellNote));
    screen_.writeText("\r\n");
}

void DosShell::showStartFailure(int errorCode) {
    screen_.saveScreen(1);
    const std::string& heading = messages_.entry(Message::shellFailed);
    // The heading alone sets the box's width; the texts on rows 12 and 14 do not widen it.
    const BoxColumns box = centredBox(length(heading));
    drawBox(screen_, box.left, 10, box.right, 15, FrameStyle::single, true, fixedPair(FixedColour::alert));
    writeAt(screen_, centredColumn(length(heading)), 11, heading);
    if (errorCode == platform::notEnoughMemory) {
        const std::string& noMemory = messages_.entry(Message::shellNoMemory);
        writeAt(screen_, centredColumn(length(noMemory)), 12, noMemory);
    } else {
        // The label stands two columns left of its centred place, the
        // number after it.
        const std::string& label = messages_.entry(Message::shellErrorLabel);
        writeAt(screen_, centredColumn(length(label)) - 2, 12, label + " " + std::to_string(errorCode));
    }
    writeAt(screen_, 20, 14, messages_.entry(Message::pressAnyKey));
    screen_.showMouse();
    waitAnyInput(platform_);
    screen_.selectColors(config::ColourRole::spotWindow);
    screen_.restoreScreen(1);
    screen_.showCursor();
}

}  // namespace molven::ui
