#include "ui/terminal_mode.h"

#include "base/control_chars.h"
#include "platform/key_codes.h"
#include "ui/screen.h"
#include "ui/screen_saver.h"
#include "ui/spot_window.h"
#include "ui/status_line.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace molven::ui {

namespace {

namespace ascii = base::ascii;
namespace scan = platform::scan;

constexpr std::uint8_t bellGlyph = 14;

// Rows a notch of the wheel moves.
constexpr long wheelRows = 3;
// Line mode types on the last row of the area, the node's text above it.
constexpr int typedLineRow = terminalBottom;


}  // namespace

// The typed line scrolls sideways so that the cursor stays on the row.
std::size_t TerminalMode::firstShownCharacter() const {
    return cursor_ >= static_cast<std::size_t>(screenColumns) ? cursor_ - screenColumns + 1 : 0;
}

int TerminalMode::outputRows() const { return lineMode() ? terminalBottom - 1 : terminalBottom; }

std::uint64_t TerminalMode::newestTop() const {
    const auto rows = static_cast<std::uint64_t>(outputRows());
    const std::uint64_t begun = text_.rowsBegun();
    return std::max(entryTop_, begun > rows ? begun - rows : 0);
}

void TerminalMode::enterTerminalMode(const Parts& parts) {
    if (on_) return;
    Screen& screen = parts.screen;
    on_ = true;
    traits_ = parts.linkTraits ? parts.linkTraits() : platform::LinkTraits{};
    // Remembers the cursor for the notices that open over the terminal;
    // leaving does not restore this image.
    screen.saveScreen(1);
    parts.statusLine.drawStatusLine(StatusMode::terminal);
    screen.hideMouse();
    screen.selectColors(config::ColourRole::terminal);
    screen.setWindow(1, terminalTop, screenColumns, terminalBottom);
    screen.clearWindow();
    // This entry begins on a row of its own, at the top of the area.
    text_.startRow(screen.currentAttribute());
    entryTop_ = text_.rowsBegun() - 1;
    viewTop_.reset();
    line_.clear();
    cursor_ = 0;
    recallAt_ = sentCount_;
    draw(parts);
    screen.showMouse();
}

void TerminalMode::leaveTerminalMode(const Parts& parts) {
    if (!on_) return;
    Screen& screen = parts.screen;
    screen.hideMouse();
    on_ = false;
    // A TNC takes Ctrl-C as the end of what was typed; a node that edits
    // nothing would take it as text, and a half-typed line is never sent.
    if (!lineMode()) {
        parts.sendToNode(ascii::ETX);
        parts.sendToNode(ascii::CR);
    }
    line_.clear();
    cursor_ = 0;
    viewTop_.reset();
    screen.selectColors(config::ColourRole::spotWindow);
    screen.setWindow(1, terminalTop, screenColumns, terminalBottom);
    screen.clearWindow();
    parts.statusLine.drawStatusLine(StatusMode::normal);
    parts.statusLine.writeMainTitleLine();
    // Every record accepted while the terminal was shown is in the list.
    parts.spotWindow.redrawSpotWindow();
    screen.showMouse();
}

void TerminalMode::typeKey(const Parts& parts, std::uint8_t key) {
    Screen& screen = parts.screen;
    screen.hideMouse();
    const bool moved = returnToNewest();
    if (lineMode()) {
        typeInLineMode(parts, key);
    } else {
        typeInCharacterMode(parts, key);
    }
    if (on_ && moved) draw(parts);
    screen.showMouse();
}

void TerminalMode::typeInCharacterMode(const Parts& parts, std::uint8_t key) {
    noteLinkForKey(parts);
    // Esc too reaches the node before the mode is left.
    parts.sendToNode(key);
    const std::uint8_t attribute = parts.screen.attributeFor(config::ColourRole::terminal);
    switch (key) {
    case ascii::BS:
        for (std::uint8_t c : {'\b', ' ', '\b'}) write(parts, c, attribute);
        break;
    case ascii::CR:
        write(parts, '\r', attribute);
        write(parts, '\n', attribute);
        break;
    case ascii::ESC: leaveTerminalMode(parts); break;
    default: write(parts, key, attribute); break;
    }
}

void TerminalMode::typeInLineMode(const Parts& parts, std::uint8_t key) {
    switch (key) {
    case ascii::ESC: leaveTerminalMode(parts); return;
    case ascii::CR:
    case ascii::LF: sendLine(parts); return;
    case ascii::BS:
    case ascii::DEL:  // Ctrl-Backspace
        if (cursor_ > 0) line_.erase(--cursor_, 1);
        break;
    case ascii::ETX:
    case ascii::NAK:
        line_.clear();
        cursor_ = 0;
        break;
    default:
        // Tab is a blank; Ctrl-Z ends a message on many nodes and goes as
        // typed; other control keys mean nothing to a line.
        if (key == ascii::HT) key = ' ';
        if (key < ' ' && key != ascii::SUB) return;
        if (line_.size() >= longestLine) return;
        line_.insert(cursor_++, 1, static_cast<char>(key));
        break;
    }
    drawTypedLine(parts);
    placeCursor(parts);
}

void TerminalMode::typeExtendedKey(const Parts& parts, std::uint8_t scanCode) {
    Screen& screen = parts.screen;
    screen.hideMouse();
    switch (scanCode) {
    case scan::pageUp: pageBy(parts, -outputRows()); break;
    case scan::pageDown: pageBy(parts, outputRows()); break;
    default:
        if (lineMode()) {
            const bool moved = returnToNewest();
            editLine(scanCode);
            if (moved) {
                draw(parts);
            } else {
                drawTypedLine(parts);
                placeCursor(parts);
            }
        }
        break;
    }
    screen.showMouse();
}

void TerminalMode::editLine(std::uint8_t scanCode) {
    switch (scanCode) {
    case scan::left:
        if (cursor_ > 0) --cursor_;
        break;
    case scan::right:
        if (cursor_ < line_.size()) ++cursor_;
        break;
    case scan::home: cursor_ = 0; break;
    case scan::end: cursor_ = line_.size(); break;
    case scan::del:
        if (cursor_ < line_.size()) line_.erase(cursor_, 1);
        break;
    case scan::up: recall(-1); break;
    case scan::down: recall(1); break;
    default: break;
    }
}

// Up goes to the line sent before the one shown, Down to the one after;
// past the newest the line is empty again.
void TerminalMode::recall(int step) {
    const std::size_t oldest = sentCount_ > recalledLines ? sentCount_ - recalledLines : 0;
    if (step < 0 && recallAt_ > oldest) --recallAt_;
    else if (step > 0 && recallAt_ < sentCount_) ++recallAt_;
    else return;
    line_ = recallAt_ < sentCount_ ? sent_[recallAt_ % recalledLines] : std::string();
    cursor_ = line_.size();
}

void TerminalMode::sendLine(const Parts& parts) {
    const std::string line = std::exchange(line_, {});
    cursor_ = 0;
    if (!line.empty()) {
        sent_[sentCount_ % recalledLines] = line;
        ++sentCount_;
    }
    recallAt_ = sentCount_;
    if (parts.linkUp && !parts.linkUp()) {
        showOwnLine(parts, parts.messages.entry(config::Message::lineNotSent) + " " + line);
        drawTypedLine(parts);
        placeCursor(parts);
        return;
    }
    // The line stays in the terminal where it was typed, after the node's
    // prompt, as the node's own echo would have put it.
    const std::uint8_t attribute = parts.screen.attributeFor(config::ColourRole::terminal);
    for (char c : line) write(parts, static_cast<std::uint8_t>(c), attribute);
    write(parts, '\r', attribute);
    write(parts, '\n', attribute);
    for (char c : line) {
        const auto b = static_cast<std::uint8_t>(c);
        if (traits_.utf8) {
            for (char u : base::utf8OfCp437(b)) parts.sendToNode(static_cast<std::uint8_t>(u));
        } else {
            parts.sendToNode(b);
        }
    }
    parts.sendToNode(ascii::CR);
    drawTypedLine(parts);
    placeCursor(parts);
}

void TerminalMode::noteLinkForKey(const Parts& parts) {
    if (!parts.linkUp) return;
    if (parts.linkUp()) {
        toldLinkDown_ = false;
    } else if (!toldLinkDown_) {
        toldLinkDown_ = true;
        showOwnLine(parts, parts.messages.entry(config::Message::keysNotSent));
    }
}

void TerminalMode::turnWheel(const Parts& parts, bool up) {
    parts.screen.hideMouse();
    pageBy(parts, up ? -wheelRows : wheelRows);
    parts.screen.showMouse();
}

void TerminalMode::pageBy(const Parts& parts, long rows) {
    const std::uint64_t newest = newestTop();
    const auto top = static_cast<long long>(shownTop());
    const auto wanted =
        std::clamp<long long>(top + rows, static_cast<long long>(text_.oldestKept()), static_cast<long long>(newest));
    if (static_cast<std::uint64_t>(wanted) >= newest) {
        viewTop_.reset();
    } else {
        viewTop_ = static_cast<std::uint64_t>(wanted);
    }
    draw(parts);
}

bool TerminalMode::returnToNewest() {
    if (!viewTop_) return false;
    viewTop_.reset();
    return true;
}

void TerminalMode::echoReceivedByte(const Parts& parts, std::uint8_t b) {
    Screen& screen = parts.screen;
    screen.hideMouse();
    // Waking puts the terminal's colours back with the screen.
    if (parts.saver.saverActive()) parts.saver.wakeScreen(screen, true);
    const std::uint8_t attribute = screen.attributeFor(config::ColourRole::terminal);
    for (char cell : decoder_.feed(b)) {
        const auto c = static_cast<std::uint8_t>(cell);
        write(parts, c == ascii::BEL ? bellGlyph : c, attribute);
    }
    if (b == ascii::CR) parts.saver.noteActivity();
    screen.showMouse();
}

void TerminalMode::showOwnLine(const Parts& parts, std::string_view line, std::string_view state) {
    Screen& screen = parts.screen;
    screen.hideMouse();
    if (parts.saver.saverActive()) parts.saver.wakeScreen(screen, true);
    const std::uint8_t terminal = screen.attributeFor(config::ColourRole::terminal);
    const std::uint8_t own = screen.attributeFor(config::ColourRole::titleStatus);
    if (!state.empty() && state == ownState_) {
        text_.rewriteRow(ownRow_, line, own);
        if (!viewTop_) draw(parts);
        screen.showMouse();
        return;
    }
    // A sequence the node left open is shown as it stands: the line is no
    // part of it.
    for (char c : decoder_.flush()) write(parts, static_cast<std::uint8_t>(c), terminal);
    text_.startRow(terminal);
    const std::uint64_t row = text_.rowsBegun() - 1;
    for (char c : line.substr(0, TerminalText::columns)) {
        const auto b = static_cast<std::uint8_t>(c);
        // Shown as glyphs, as every cell: the line moves no cursor.
        text_.write(b == '\r' || b == '\n' || b == '\b' ? ' ' : b, own);
    }
    if (text_.cursorColumn() != 1) {
        write(parts, '\r', terminal);
        write(parts, '\n', terminal);
    }
    ownState_ = state;
    ownRow_ = row;
    draw(parts);
    screen.showMouse();
}

// The area follows the text only at its newest rows; paged back, it stays
// on the rows shown.
void TerminalMode::write(const Parts& parts, std::uint8_t c, std::uint8_t attribute) {
    ownState_.clear();
    text_.write(c, attribute);
    if (viewTop_) return;
    if (text_.rowsBegun() != drawnRows_) {
        draw(parts);
        return;
    }
    const std::uint64_t newest = text_.rowsBegun() - 1;
    drawRow(parts, static_cast<int>(newest - shownTop()) + terminalTop, newest);
    placeCursor(parts);
}

void TerminalMode::draw(const Parts& parts) {
    const std::uint64_t top = std::max(shownTop(), text_.oldestKept());
    for (int r = 0; r < outputRows(); ++r) drawRow(parts, terminalTop + r, top + static_cast<std::uint64_t>(r));
    if (lineMode()) drawTypedLine(parts);
    drawnRows_ = text_.rowsBegun();
    placeCursor(parts);
}

void TerminalMode::drawRow(const Parts& parts, int screenRow, std::uint64_t n) {
    std::uint8_t* cells = parts.screen.screenCells().data() + cellOffset(1, screenRow);
    if (n >= text_.oldestKept() && n < text_.rowsBegun()) {
        std::memcpy(cells, text_.row(n).data(), rowBytes);
        return;
    }
    const std::uint8_t attribute = parts.screen.attributeFor(config::ColourRole::terminal);
    for (int k = 0; k < rowBytes; k += 2) {
        cells[k] = ' ';
        cells[k + 1] = attribute;
    }
}

void TerminalMode::drawTypedLine(const Parts& parts) {
    std::uint8_t* cells = parts.screen.screenCells().data() + cellOffset(1, typedLineRow);
    const std::uint8_t attribute = parts.screen.attributeFor(config::ColourRole::terminal);
    const std::size_t first = firstShownCharacter();
    for (std::size_t k = 0; k < static_cast<std::size_t>(screenColumns); ++k) {
        const std::size_t at = first + k;
        cells[k * 2] = at < line_.size() ? static_cast<std::uint8_t>(line_[at]) : ' ';
        cells[k * 2 + 1] = attribute;
    }
}

void TerminalMode::placeCursor(const Parts& parts) {
    Screen& screen = parts.screen;
    screen.selectMainWindow(true);
    if (lineMode()) {
        const std::size_t first = firstShownCharacter();
        screen.moveCursor(static_cast<int>(cursor_ - first) + 1, typedLineRow - terminalTop + 1);
        return;
    }
    const std::uint64_t newest = text_.rowsBegun() - 1;
    const std::uint64_t top = shownTop();
    if (newest >= top && newest < top + static_cast<std::uint64_t>(outputRows())) {
        screen.moveCursor(text_.cursorColumn(), static_cast<int>(newest - top) + 1);
    }
}

}  // namespace molven::ui
