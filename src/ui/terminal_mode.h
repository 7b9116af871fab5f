// Terminal ("monitor") mode: rows 1 to 24 become a plain terminal on the
// node. While it is on, keys and clicks of the main loop mean other things
// and the spot window is not drawn; the decoding goes on underneath, and
// leaving rebuilds the main screen from the spot list.
//
// Every byte is shown as a screen cell through the screen's console rules
// (CR to column 1, LF down, BS left, wrapping and scrolling): no byte from
// the node or the keyboard is ever interpreted as an escape sequence, and
// the platform shows cells, never bytes. A received BEL shows as the
// glyph 14 instead of sounding.
//
// The modules the mode draws on are lent for each operation (`Parts`), so
// that the modules that only read `isOn` need not know them.
#pragma once

#include "config/message_table.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace molven::ui {

class Screen;
class ScreenSaver;
class SpotWindow;
class StatusLine;

class TerminalMode {
public:
    // What the mode draws on, and its way to the node.
    struct Parts {
        Screen& screen;
        StatusLine& statusLine;
        SpotWindow& spotWindow;
        ScreenSaver& saver;
        const config::MessageTable& messages;
        std::function<void(std::uint8_t)> sendToNode;
    };

    bool isOn() const { return on_; }
    // The state alone, with nothing drawn or sent: for the modules that
    // read it and their tests. The program uses the two operations below.
    void enter() { on_ = true; }
    void leave() { on_ = false; }

    // Alt-M or the "M" mark: the terminal form of the status line over a
    // cleared terminal area.
    void enterTerminalMode(const Parts& parts);
    // Esc, the "R" mark, the leave word or a right click: the node is sent
    // Ctrl-C and CR, and the main screen is built again.
    void leaveTerminalMode(const Parts& parts);
    // An ordinary key typed in the mode: sent to the node, then echoed
    // (Esc leaves the mode instead).
    void typeKey(const Parts& parts, std::uint8_t key);
    // A byte from the node, shown before it is decoded.
    void echoReceivedByte(const Parts& parts, std::uint8_t b);
    // A line of the program's own (a change of the link's state) in the
    // terminal, on a row of its own in the status line's colours.
    void showOwnLine(const Parts& parts, std::string_view line);

private:
    bool on_ = false;
};

}  // namespace molven::ui
