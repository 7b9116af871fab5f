#include "ui/terminal_mode.h"

#include "ui/screen.h"
#include "ui/screen_saver.h"
#include "ui/spot_window.h"
#include "ui/status_line.h"

namespace molven::ui {

namespace {

constexpr std::uint8_t backspace = 8;
constexpr std::uint8_t bell = 7;
constexpr std::uint8_t carriageReturn = 13;
constexpr std::uint8_t escape = 27;
constexpr std::uint8_t ctrlC = 3;
constexpr std::uint8_t bellGlyph = 14;

}  // namespace

void TerminalMode::enterTerminalMode(const Parts& parts) {
    if (on_) return;
    Screen& screen = parts.screen;
    on_ = true;
    // Remembers the cursor for the notices that open over the terminal;
    // leaving does not restore this image.
    screen.saveScreen(1);
    parts.statusLine.drawStatusLine(StatusMode::terminal);
    screen.hideMouse();
    screen.selectColors(config::ColourRole::terminal);
    screen.setWindow(1, terminalTop, screenColumns, terminalBottom);
    screen.clearWindow();
    screen.showMouse();
}

void TerminalMode::leaveTerminalMode(const Parts& parts) {
    if (!on_) return;
    Screen& screen = parts.screen;
    screen.hideMouse();
    on_ = false;
    parts.sendToNode(ctrlC);
    parts.sendToNode(carriageReturn);
    screen.selectColors(config::ColourRole::spotWindow);
    screen.setWindow(1, terminalTop, screenColumns, terminalBottom);
    screen.clearWindow();
    parts.statusLine.drawStatusLine(StatusMode::normal);
    parts.statusLine.writeTitleLine(parts.messages.titleText, true);
    // Every record accepted while the terminal was shown is in the list.
    parts.spotWindow.redrawSpotWindow();
    screen.showMouse();
}

void TerminalMode::typeKey(const Parts& parts, std::uint8_t key) {
    Screen& screen = parts.screen;
    // Esc too reaches the node before the mode is left.
    parts.sendToNode(key);
    screen.hideMouse();
    switch (key) {
    case backspace: screen.writeText("\b \b"); break;
    case carriageReturn: screen.writeText("\r\n"); break;
    case escape: leaveTerminalMode(parts); break;
    default: screen.writeChar(key); break;
    }
    screen.showMouse();
}

void TerminalMode::echoReceivedByte(const Parts& parts, std::uint8_t b) {
    Screen& screen = parts.screen;
    screen.hideMouse();
    // Waking puts the terminal's colours back with the screen.
    if (parts.saver.saverActive()) parts.saver.wakeScreen(screen, true);
    switch (b) {
    case bell: screen.writeChar(bellGlyph); break;
    case carriageReturn:
        screen.writeChar(b);
        parts.saver.noteActivity();
        break;
    default: screen.writeChar(b); break;
    }
    screen.showMouse();
}

void TerminalMode::showOwnLine(const Parts& parts, std::string_view line) {
    (void)parts;
    (void)line;
}

}  // namespace molven::ui
