// Terminal ("monitor") mode: rows 1 to 24 become a plain terminal on the
// node. While it is on, keys and clicks of the main loop mean other things
// and the spot window is not drawn; the decoding goes on underneath, and
// leaving rebuilds the main screen from the spot list.
//
// What the terminal shows is kept as `TerminalText`: the node's bytes, the
// operator's echo and the program's own lines (a change of the link's
// state), the newest 432 rows. The terminal area shows its newest rows;
// PgUp and PgDn (Shift with them, as terminals send them, the same) and
// the mouse wheel page back through the rest, and any key typed returns
// to the newest rows. Each entry begins on a fresh row at the top of the
// area, as a cleared window would; the rows of earlier entries can be
// paged back to.
//
// Every byte is shown as a screen cell by the console's rules (CR to
// column 1, LF down, BS left, wrapping and scrolling): no byte from the
// node or the keyboard is ever interpreted as an escape sequence, and the
// platform shows cells, never bytes. A received BEL shows as the glyph 14
// instead of sounding. The node's UTF-8 shows as its characters
// (base/utf8_text.h).
//
// Who edits a typed line depends on the link (platform::LinkTraits):
// - character mode (a TNC or modem on a serial device or pty, which edits
//   its own lines): each key is sent as it is typed and echoed; Esc is sent
//   too, and leaving sends Ctrl-C and CR;
// - line mode (a cluster node over TCP, and the demo node, which edit
//   nothing): the line is edited here on row 24 (characters, Backspace,
//   Del, Left, Right, Home, End, Up and Down through the lines sent
//   before, Ctrl-U or Ctrl-C to clear it) and sent whole on Enter, with
//   the typed characters in UTF-8 when the link takes it; the node's text
//   goes on above it on rows 1 to 23. Leaving sends nothing: a line not
//   yet sent is thrown away.
// A line that cannot go out because the link is down is not sent, and a
// line of the program's says so.
//
// The modules the mode draws on are lent for each operation (`Parts`), so
// that the modules that only read `isOn` need not know them.
#pragma once

#include "base/utf8_text.h"
#include "config/message_table.h"
#include "platform/platform.h"
#include "ui/terminal_text.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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
        // How the node's link takes typed text (asked as the mode begins).
        std::function<platform::LinkTraits()> linkTraits;
        // Whether the node's link is there to send to.
        std::function<bool()> linkUp;
    };
    // The longest line that line mode takes.
    static constexpr std::size_t longestLine = 240;
    // Lines sent before, for Up and Down.
    static constexpr std::size_t recalledLines = 20;

    bool isOn() const { return on_; }
    // The state alone, with nothing drawn or sent: for the modules that
    // read it and their tests. The program uses the operations below.
    void enter() { on_ = true; }
    void leave() { on_ = false; }
    // Whether the mode edits lines itself (the link's way, as the mode began).
    bool lineMode() const { return traits_.lineMode; }
    // The line being typed, in line mode.
    std::string_view typedLine() const { return line_; }

    // Alt-M or the "M" mark: the terminal form of the status line over a
    // cleared terminal area.
    void enterTerminalMode(const Parts& parts);
    // Esc, the "R" mark, the leave word or a right click: in character mode
    // the node is sent Ctrl-C and CR; the main screen is built again.
    void leaveTerminalMode(const Parts& parts);
    // An ordinary key typed in the mode (Esc leaves it).
    void typeKey(const Parts& parts, std::uint8_t key);
    // An extended key typed in the mode (scan code): paging, and the
    // editing keys in line mode; the rest are dropped and nothing is sent.
    void typeExtendedKey(const Parts& parts, std::uint8_t scanCode);
    // The mouse wheel turned one notch, up (back) or down.
    void turnWheel(const Parts& parts, bool up);
    // A byte from the node, shown before it is decoded.
    void echoReceivedByte(const Parts& parts, std::uint8_t b);
    // A line of the program's own (a change of the link's state) in the
    // terminal, on a row of its own in the status line's colours. A line of
    // the same `state` as the one just before, with nothing shown between,
    // takes its row instead (a link tried again and again).
    void showOwnLine(const Parts& parts, std::string_view line, std::string_view state = {});

    // Rows kept, for tests: the newest row is `text().rowsBegun() - 1`.
    const TerminalText& text() const { return text_; }
    // The first row shown while paged back; empty at the newest rows.
    std::optional<std::uint64_t> pagedBackTo() const { return viewTop_; }

private:
    int outputRows() const;
    // The first character of the typed line that row 24 shows.
    std::size_t firstShownCharacter() const;
    // The first row the area shows at its newest.
    std::uint64_t newestTop() const;
    std::uint64_t shownTop() const { return viewTop_.value_or(newestTop()); }
    void pageBy(const Parts& parts, long rows);
    // The rows back to the newest, if paged back; true when that moved them.
    bool returnToNewest();

    void typeInCharacterMode(const Parts& parts, std::uint8_t key);
    void typeInLineMode(const Parts& parts, std::uint8_t key);
    void editLine(std::uint8_t scanCode);
    void sendLine(const Parts& parts);
    void recall(int step);
    // Tells once per outage that typed keys go nowhere (character mode).
    void noteLinkForKey(const Parts& parts);

    void write(const Parts& parts, std::uint8_t c, std::uint8_t attribute);
    // The terminal area as the rows and the typed line stand, and the cursor.
    void draw(const Parts& parts);
    void drawRow(const Parts& parts, int screenRow, std::uint64_t n);
    void drawTypedLine(const Parts& parts);
    void placeCursor(const Parts& parts);

    bool on_ = false;
    platform::LinkTraits traits_{};
    TerminalText text_;
    // The first row of this entry into the mode.
    std::uint64_t entryTop_ = 0;
    std::optional<std::uint64_t> viewTop_;
    // Rows begun when the area was last drawn: a byte that begins none
    // changes only the cursor's row.
    std::uint64_t drawnRows_ = 0;
    base::Utf8Decoder decoder_;
    std::string line_;
    std::size_t cursor_ = 0;
    std::array<std::string, recalledLines> sent_;
    std::size_t sentCount_ = 0;
    std::size_t recallAt_ = 0;  // sentCount_ when no line is recalled
    bool toldLinkDown_ = false;
    // The state of the newest own line and its row, while nothing else
    // has been written after it.
    std::string ownState_;
    std::uint64_t ownRow_ = 0;
};

}  // namespace molven::ui
