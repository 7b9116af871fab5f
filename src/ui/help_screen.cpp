#include "ui/help_screen.h"

#include "platform/key_codes.h"
#include "ui/boxes.h"
#include "ui/modal_loop.h"
#include "ui/status_line.h"
#include "ui/toggles.h"

namespace molven::ui {

namespace {

using config::Message;

constexpr int boxLeft = 7;
constexpr int boxTop = 2;
constexpr int boxRight = 73;
constexpr int boxBottom = 22;
// With a rig the page is a row longer: the rig's keys take the row above
// the closing line, the last row a box over the spot window can have.
constexpr int rigRow = 21;
constexpr int nameColumn = 23;
constexpr int listColumn = 11;
constexpr int closingEnd = 70;  // the closing line ends in this column
constexpr int closingRow = 21;

constexpr char upArrow = 24;
constexpr std::uint8_t dividerLeft = 199;  // double side joined to a single line
constexpr std::uint8_t dividerLine = 196;
constexpr std::uint8_t dividerRight = 182;

constexpr std::uint8_t rightButton = 2;

std::string glyph(std::uint8_t code) { return std::string(1, static_cast<char>(code)); }

void writeAt(Screen& screen, int column, int row, const std::string& text) {
    screen.moveCursor(column, row);
    screen.writeText(text);
}

// The frame, the caption, the name line, the divider, the key list and
// the closing line.
void drawHelpPage(Screen& screen, const config::MessageTable& messages, bool rigKeys) {
    const int extra = rigKeys ? 1 : 0;
    drawBox(screen, boxLeft, boxTop, boxRight, boxBottom + extra, FrameStyle::double_, true,
            fixedPair(FixedColour::helpPage));
    writeAt(screen, centredColumn(static_cast<int>(messages.helpCaption.size())), boxTop, messages.helpCaption);
    writeAt(screen, nameColumn, 3, "MOLVEN  V " + std::string(versionText) + "  (12/1993)");
    writeAt(
        screen, boxLeft, 4,
        glyph(dividerLeft) + std::string(boxRight - boxLeft - 1, static_cast<char>(dividerLine)) + glyph(dividerRight));
    for (const HelpLine& line : helpLines(messages, rigKeys)) writeAt(screen, listColumn, line.row, line.text);
    const std::string& closing = messages.entry(Message::helpClosing);
    writeAt(screen, closingEnd + 1 - static_cast<int>(closing.size()), closingRow + extra, closing);
}

}  // namespace

std::vector<HelpLine> helpLines(const config::MessageTable& m, bool rigKeys) {
    auto e = [&m](Message n) { return m.entry(n); };
    const std::string scrollBack = e(Message::scrollBackLabel);
    std::vector<HelpLine> lines = {
        {5, "Alt-G   : " + e(Message::helpSound) + "   [ " + glyph(config::soundOnGlyph) + " / " +
                glyph(config::soundOffGlyph) + " ]"},
        {6, "Alt-M   : " + e(Message::terminalLabel) + " (" + e(Message::helpTerminal) + ")"},
        // Who edits a typed line: the program for a node over TCP, a TNC itself.
        {7, "          " + e(Message::helpTerminalKeys)},
        {8, "Alt-P   : " + e(Message::helpPrinter) + " [ " + glyph(printerOnGlyph) + " / " + glyph(printerOffGlyph) +
                " ]"},
        {9, "Alt-X   : " + e(Message::quitQuestion)},
        {10, std::string("Up (") + upArrow + ")  : " + scrollBack + " (" + e(Message::helpLineBack) + ")"},
        {11, std::string("PgUp(") + upArrow + upArrow + "): " + scrollBack + " (" + e(Message::helpPageBack) + ")"},
        {12, "Home    : " + scrollBack + " (" + e(Message::helpOldest) + ")"},
        {13, "F2      : SHOW/DX (" + e(Message::helpBrowse) + ")"},
        // F8 shares the line of F3, as the page has no row to spare.
        {14, "F3      : SHOW/WWV            F8      : SHOW/DX " + e(Message::helpWatchList)},
        {15, "F4      : SHOW/DX " + e(Message::helpByCall)},
        {16, "F5      : SHOW/DX " + e(Message::helpByBand)},
        {17, "F6      : SHOW/DX " + e(Message::helpByRemark)},
        {18, "F7      : SHOW/DX " + e(Message::helpBySpotter)},
        {19, "F9      : " + e(Message::helpShell)},
        {20, "F10     : " + e(Message::helpCountry)},
    };
    // Alt-T tunes the newest spot, a click the spot clicked, Alt-T in the
    // log browser (F2) its record; Alt-S sends the operator's own spot.
    if (rigKeys) lines.push_back({rigRow, "Alt-T/S : " + e(Message::helpRig)});
    return lines;
}

void showHelp(Screen& screen, platform::Platform& platform, const config::MessageTable& messages, bool rigKeys) {
    screen.saveScreen(1);
    drawHelpPage(screen, messages, rigKeys);
    screen.showMouse();
    // Everything but Esc and a right press is taken and dropped.
    const ModalScreen page{
        .onKey = [](platform::KeyCode key) { return key == platform::key::esc ? Reaction::leave : Reaction::handled; },
        .onMouse =
            [](const platform::MouseEvent& event) {
                const bool close = event.kind == platform::MouseEvent::press && event.buttons == rightButton;
                return close ? Reaction::leave : Reaction::handled;
            },
    };
    runModal(platform, page);
    screen.restoreScreen(1);
    screen.selectColors(config::ColourRole::spotWindow);
    screen.showCursor();
}

}  // namespace molven::ui
