/*
 * Keeps the spot lines in a ring of finished screen cells and shows them in two ways: as the
 * newest lines in the spot window, and as a scroll-back view over all rows above the status row. A
 * line is turned into character and attribute pairs once, when it is added, so showing it is a
 * copy. Lines are numbered from 1 for the oldest one kept, and first_ moves on when a full ring
 * drops that line. SpotWindow only reads the list: redrawSpotWindow leaves a painter with the
 * screen, while scrollBack runs a modal loop that moves viewTop. The texts for link and client
 * states are put together here too.
 */
#include "ui/spot_window.h"

#include "base/byte_block.h"
#include "base/utf8_text.h"
#include "platform/key_codes.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace molven::ui {

namespace {

// What each state of a link is called in its line.
constexpr std::array<config::Message, 6> linkStateWords{
    config::Message::linkUp,           // up
    config::Message::linkLost,         // lost
    config::Message::linkRefused,      // refused
    config::Message::linkNotReached,   // notReached
    config::Message::linkNameUnknown,  // nameUnknown
    config::Message::linkFlooded,      // flooded
};
// linkStateWords is indexed by the state's value, so flooded has to stay the last state with a
// word here. A state inserted before it without a word stops the build.
static_assert(static_cast<std::size_t>(platform::LinkEvent::State::flooded) + 1 == linkStateWords.size());

// A client of the node server: its address, the call it gave, what it did.
std::string clientStateLine(const config::MessageTable& messages, const platform::LinkEvent& event) {
    using State = platform::LinkEvent::State;
    std::string line = messages.entry(config::Message::clientWord) + " " + event.name;
    switch (event.state) {
    case State::clientConnected:
        line += " " + messages.entry(config::Message::clientConnectedAs) + " " + event.reason;
        break;
    case State::clientLeft: line += " (" + event.reason + ") " + messages.entry(config::Message::clientLeft); break;
    default: line += " (" + event.reason + ") " + messages.entry(config::Message::clientDropped); break;
    }
    // The cut takes the end of the line, so the client word and event.name in front are the last
    // to suffer.
    return line.substr(0, SpotList::cellsPerLine);
}

}  // namespace

// The link, its state and the next try always show; when the line would
// be longer than the window, the node's reason gives way first, then the
// end of the link's name.
std::string linkStateLine(const config::MessageTable& messages, const platform::LinkEvent& event) {
    // Client states come after flooded. They must branch off before the table lookup below, which
    // has no entry for them.
    if (event.state > platform::LinkEvent::State::flooded) return clientStateLine(messages, event);
    const std::string head = messages.entry(config::Message::linkWord) + " COM" + std::to_string(event.port) + " ";
    const std::string& state = messages.entry(linkStateWords[static_cast<std::size_t>(event.state)]);
    const std::string retry = event.retrySeconds > 0 ? ", " + messages.entry(config::Message::nextTryIn) + " " +
                                                           std::to_string(event.retrySeconds) + " s"
                                                     : std::string();
    // What is left for the name and the reason. The parts that always show must fit in
    // cellsPerLine together, since the subtraction is unsigned. With head 10, state 12 and retry
    // 20 of 80 cells, 38 remain; a name of 12 takes 13 with its blank, and 25 are left for the
    // reason and its brackets.
    std::size_t room = SpotList::cellsPerLine - head.size() - state.size() - retry.size();
    std::string name;
    // At least two cells are needed, one character and the blank. With room 5 a long name is cut
    // to 4 characters, room drops to 0 and the reason is left out.
    if (!event.name.empty() && room >= 2) name = event.name.substr(0, room - 1) + " ";
    room -= name.size();
    std::string reason;
    constexpr std::size_t brackets = 3;  // " (" and ")"
    if (room > brackets) {
        std::string_view text = std::string_view(event.reason).substr(0, room - brackets);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        // A reason that is empty, or only blanks after the cut, shows no brackets either.
        if (!text.empty()) reason = " (" + std::string(text) + ")";
    }
    return head + name + std::string(state) + reason + retry;
}

SpotList::SpotList(const config::Settings& settings)
    : settings_(settings), lines_(std::make_unique<std::array<Line, maxSpotLines>>()), allocated_(initialLines) {
    // The storage for all maxSpotLines lines is made at once; allocated_ only counts how many of
    // them may be shown. The first ones get blanks here so that they can be shown before a spot
    // has arrived.
    fillInitialLines(0);
}

void SpotList::fillInitialLines(std::uint8_t attribute) {
    for (int i = 0; i < initialLines; ++i) {
        Line& l = (*lines_)[slot(i + 1)];
        // A cell is two bytes, the character and then its attribute, so a line steps by 2.
        // Everything that reads or writes lines below depends on this order.
        for (std::size_t k = 0; k < l.size(); k += 2) {
            l[k] = ' ';
            l[k + 1] = attribute;
        }
    }
}

void SpotList::copyLines(int first, int count, std::uint8_t* rows) const {
    const std::size_t from = slot(first);
    const auto lines = static_cast<std::size_t>(count);
    // The ring may wrap inside the range, so it is copied in up to two pieces. If the first line
    // lies three places before the end of the storage and count is 5, three lines come from there
    // and two from the start. Without a wrap the second copy has length 0. `rows` needs space for
    // `count` whole lines.
    const std::size_t beforeWrap = std::min(lines, static_cast<std::size_t>(maxSpotLines) - from);
    std::memcpy(rows, (*lines_)[from].data(), beforeWrap * sizeof(Line));
    std::memcpy(rows + beforeWrap * sizeof(Line), lines_->data(), (lines - beforeWrap) * sizeof(Line));
}

std::string SpotList::lineText(int i) const {
    const Line& cells = line(i);
    std::string text(cellsPerLine, ' ');
    // Takes the characters as they are shown, so a record that was decoded, padded or cut when
    // added comes back in that form, always cellsPerLine long.
    for (std::size_t k = 0; k < text.size(); ++k) text[k] = static_cast<char>(cells[2 * k]);
    return text;
}

std::uint8_t SpotList::pairAttribute(config::ColourRole role) const {
    const config::ColourPair pair = settings_.pair(role);
    // Background 1 and foreground 14 give 30, or 0x1E: the background in the high four bits, the
    // foreground in the low four.
    return static_cast<std::uint8_t>(pair.background * 16 + pair.foreground);
}

void SpotList::appendSpotLine(std::string_view currentRecord, base::RecordKind kind) {
    appendSpotLine(currentRecord,
                   base::isNodeFrame(kind) ? config::ColourRole::nodeFrame : config::ColourRole::userLine);
}

void SpotList::appendSpotLine(std::string_view text, config::ColourRole role) {
    // An ordinary line ends the run of a state. Without this the next line of the same state would
    // overwrite the spot just added.
    newestState_.clear();
    ++spotLineCount_;
    if (spotLineCount_ > maxSpotLines) {
        // Full: the oldest line goes, its storage becomes the new last line.
        spotLineCount_ = maxSpotLines;
        first_ = (first_ + 1) % maxSpotLines;
    } else if (spotLineCount_ > allocated_) {
        // The initial lines are counted from the start, so allocated_ stands still until the spots
        // pass it: with 24 initial lines, the 25th spot is the first to raise it.
        ++allocated_;
    }
    fillLine(slot(spotLineCount_), text, role);
}

// A record's line of 80 ASCII characters (the common case) is made as it
// stands. Any other text is blank-padded to the full line first; text with
// bytes above ASCII may hold UTF-8, shown as its characters in the columns
// the node meant.
void SpotList::fillLine(std::size_t at, std::string_view text, config::ColourRole role) {
    const std::uint8_t attribute = pairAttribute(role);
    // fillCells writes the cells even when it then reports a byte above ASCII; the second call at
    // the end overwrites all of them.
    if (text.size() == cellsPerLine && fillCells(at, text.data(), attribute)) return;
    // Declared outside the branch because `text` points into it until the copy below is done.
    std::string decoded;
    if (!base::allAscii(text)) {
        decoded = base::displayCells(text);
        text = decoded;
    }
    std::array<char, cellsPerLine> characters;
    const std::size_t shown = std::min(text.size(), characters.size());
    std::memcpy(characters.data(), text.data(), shown);
    std::memset(characters.data() + shown, ' ', characters.size() - shown);
    // The answer is not needed this time: bytes above ASCII that are still here are shown as they
    // stand.
    fillCells(at, characters.data(), attribute);
}

// A block of 16 characters at a time, each interleaved with the attribute;
// whether all of them were ASCII.
bool SpotList::fillCells(std::size_t at, const char* characters, std::uint8_t attribute) {
    // The loop handles whole blocks only. 80 characters make 5 rounds, each turning 16 characters
    // into 32 bytes of cells, 160 in all.
    static_assert(cellsPerLine % base::blockBytes == 0);
    const base::ByteBlock attributes = base::blockOf(attribute);
    base::ByteBlock seen{};
    std::uint8_t* cells = (*lines_)[at].data();
    for (std::size_t k = 0; k < cellsPerLine; k += base::blockBytes, cells += 2 * base::blockBytes) {
        const base::ByteBlock block = base::blockAt(characters + k);
        // ORing keeps bit 7 wherever some block had it, so a single comparison after the loop
        // answers for the whole line.
        seen |= block;
        const base::ByteBlock first = base::firstHalvesInTurn(block, attributes);
        const base::ByteBlock second = base::secondHalvesInTurn(block, attributes);
        std::memcpy(cells, &first, sizeof first);
        std::memcpy(cells + base::blockBytes, &second, sizeof second);
    }
    return base::passedBytes(seen >= base::blockOf(0x80)) == 0;
}

void SpotList::replaceLastLine(std::string_view text, config::ColourRole role) {
    assert(spotLineCount_ > 0);
    fillLine(slot(spotLineCount_), text, role);
}

void SpotList::appendStateLine(std::string_view state, std::string_view text, config::ColourRole role) {
    // A repeated state, such as one try after another, rewrites its own line instead of filling
    // the list. An empty `state` never matches, so such a line is always added.
    if (!state.empty() && state == newestState_ && spotLineCount_ > 0) {
        replaceLastLine(text, role);
        return;
    }
    appendSpotLine(text, role);
    // Has to follow appendSpotLine, which clears newestState_; set before it, the state would be
    // lost and the next line of it added again.
    newestState_ = state;
}

// appendSpotLine makes no new storage, so no line may be added after this. With allocated_ at 0
// copyLineToRow does not touch the list's cells and draws blanks.
void SpotList::releaseLines() {
    newestState_.clear();
    lines_.reset();
    first_ = 0;
    allocated_ = 0;
    spotLineCount_ = 0;
}

// --- the spot window and the scroll-back view ---

namespace {

constexpr int windowLines = spotWindowBottom - spotWindowTop;  // the cursor waits on the last row
constexpr int pageLines = statusRow - 1;                       // the view covers every row above the status row
namespace scan = platform::scan;
using platform::extendedKey;

std::uint8_t* rowStart(std::span<std::uint8_t, screenBytes> cells, int row) {
    return cells.data() + cellOffset(1, row);
}

}  // namespace

SpotWindow::SpotWindow(platform::Platform& platform, Screen& screen, const SpotList& spotList, ScreenSaver& saver,
                       const TerminalMode& terminal, const config::MessageTable& messages)
    : platform_(platform),
      screen_(screen),
      spotList_(spotList),
      saver_(saver),
      terminal_(terminal),
      messages_(messages),
      painter_([this](Screen::Cells cells) { copyNewestLines(cells); }) {}

// painter_ captures `this`, so the screen must let go of it before the window is gone, or the next
// frame would call into a destroyed object.
SpotWindow::~SpotWindow() { screen_.releaseLatePainter(this); }

// Line `line` of the list, or a blank line in the spot window's colours
// where the list has none yet (the first 24 lines always exist).
void SpotWindow::copyLineToRow(int line, std::uint8_t* row) const {
    if (line >= 1 && line <= spotList_.allocatedLines()) {
        const SpotList::Line& cells = spotList_.line(line);
        std::copy(cells.begin(), cells.end(), row);
        return;
    }
    const std::uint8_t blank = spotList_.pairAttribute(config::ColourRole::spotWindow);
    for (int k = 0; k < rowBytes; k += 2) {
        row[k] = ' ';
        row[k + 1] = blank;
    }
}

// The rows themselves are copied late (ui/screen.h): a burst of spots
// between two frames copies them once, when the frame is shown.
void SpotWindow::redrawSpotWindow() {
    screen_.hideMouse();
    if (saver_.saverActive()) saver_.wakeScreen(screen_, terminal_.isOn());
    // Noted whether or not the saver was on, so arriving lines count as activity.
    saver_.noteActivity();
    screen_.paintLate(this, painter_);
    // The cursor moves at once although the rows are painted later. With 5 lines it goes to row 6,
    // and with a full window to the row that windowLines leaves free.
    screen_.moveCursor(1, shownLines() + 1);
    screen_.showMouse();
}

int SpotWindow::shownLines() const { return std::min(spotList_.spotLineCount(), windowLines); }

// With 100 lines of which 22 are shown this is 79. An empty list gives 1, and copyNewestLines then
// asks for 0 lines.
int SpotWindow::firstShownLine() const { return spotList_.spotLineCount() - shownLines() + 1; }

void SpotWindow::copyNewestLines(Screen::Cells cells) const {
    // Runs when the frame is shown, so it takes the newest lines of that moment, not those of the
    // redrawSpotWindow call. Rows below the last line are not written.
    spotList_.copyLines(firstShownLine(), shownLines(), rowStart(cells, spotWindowTop));
}

// `row` is a screen row counted from 1; 0 means no line. The free last row and the rows below the
// newest line give 0 as well.
int SpotWindow::lineAtRow(int row) const {
    if (row < spotWindowTop || row >= spotWindowTop + windowLines) return 0;
    const int line = firstShownLine() + (row - spotWindowTop);
    return line <= spotList_.spotLineCount() ? line : 0;
}

// The highlighted row (0: none) in its colours reversed: foreground and
// background change places, the background without intensity.
void SpotWindow::showPage(int viewTop, int highlight) {
    ScreenImage& image = screen_.scrollBackImage();
    for (int i = 0; i < pageLines; ++i) {
        std::uint8_t* row = image.data() + cellOffset(1, i + 1);
        // The row is taken afresh from the list each time, so reversing it below never acts on an
        // already reversed row.
        copyLineToRow(viewTop + i, row);
        if (i + 1 != highlight) continue;
        for (int k = 1; k < rowBytes; k += 2) {
            // 0x1E becomes 0x61: foreground 14 loses its intensity bit and turns into background
            // 6, and background 1 becomes the foreground. Dropping that bit keeps bit 7 clear,
            // which could otherwise make the row blink.
            row[k] = static_cast<std::uint8_t>(((row[k] & 0x07) << 4) | ((row[k] >> 4) & 0x0F));
        }
    }
    screen_.hideMouse();
    // The page is built off the screen and copied in one go. The loop above leaves the image's
    // status row alone, so it is copied as the image holds it.
    std::copy(image.begin(), image.end(), screen_.screenCells().begin());
    screen_.showMouse();
}

SpotWindow::Move SpotWindow::moveForKey(platform::KeyCode key) const {
    switch (key) {
    case platform::key::esc:
    case extendedKey(scan::end): return Move::leave;
    case extendedKey(scan::home): return Move::home;
    case extendedKey(scan::up): return Move::up;
    case extendedKey(scan::pageUp): return Move::pageUp;
    case extendedKey(scan::down): return Move::down;
    case extendedKey(scan::pageDown): return Move::pageDown;
    default: return Move::none;
    }
}

// The status row shows scrollStatusText; each mark can be clicked from two
// columns before it to its last column. Holding the left button repeats
// the step.
SpotWindow::Move SpotWindow::moveForMouse(const platform::MouseEvent& event) const {
    if (event.kind == platform::MouseEvent::press && event.buttons == 2) return Move::leave;
    const bool pressOrRepeat =
        event.kind == platform::MouseEvent::press || event.kind == platform::MouseEvent::autoRepeat;
    // Mouse positions count from 0 and screen rows and columns from 1, hence the + 1 here and for
    // the column.
    if (!pressOrRepeat || event.buttons != 1 || event.row + 1 != statusRow) return Move::none;
    struct Mark {
        int first, last;
        Move move;
    };
    // The leave word ends right before ":Esc", so its length decides where that mark begins: four
    // letters give columns 72 to 79.
    const int leaveWord = static_cast<int>(messages_.entry(config::Message::leaveWord).size());
    const Mark marks[] = {
        {61, 65, Move::leave},              // "End"
        {76 - leaveWord, 79, Move::leave},  // the leave word and ":Esc"
        {32, 34, Move::up},                 // up arrow
        {36, 38, Move::down},               // down arrow
        {40, 45, Move::pageUp},             // "PgUp"
        {47, 52, Move::pageDown},           // "PgDn"
        {54, 59, Move::home},               // "Home"
    };
    const int column = event.column + 1;
    for (const Mark& mark : marks) {
        if (column >= mark.first && column <= mark.last) return mark.move;
    }
    return Move::none;
}

int SpotWindow::movedTop(Move move, int viewTop) const {
    const int count = spotList_.spotLineCount();
    const bool canGoUp = viewTop > 1;
    const bool canGoDown = viewTop + pageLines - 1 < count;
    switch (move) {
    case Move::home: return canGoUp ? 1 : viewTop;
    case Move::up: return canGoUp ? viewTop - 1 : viewTop;
    case Move::pageUp:
        if (!canGoUp) return viewTop;
        return viewTop > pageLines ? viewTop - pageLines : 1;
    case Move::down: return canGoDown ? viewTop + 1 : viewTop;
    case Move::pageDown:
        if (!canGoDown) return viewTop;
        // A full step is taken only while it stays short of the last page. With 100 lines, 52 goes
        // to 76, while 53 and anything later goes to 77.
        return viewTop < count - 2 * pageLines + 1 ? viewTop + pageLines : count - pageLines + 1;
    case Move::none:
    case Move::leave: break;
    }
    return viewTop;
}

Reaction SpotWindow::step(Move move, int& viewTop) const {
    if (move == Move::leave) return Reaction::leave;
    const int top = movedTop(move, viewTop);
    // At either end of the list movedTop returns viewTop unchanged, so a held key or button there
    // causes no redraw.
    if (top == viewTop) return Reaction::none;
    viewTop = top;
    return Reaction::redraw;
}

// Both callers test picker_ first, and calling it empty would throw. A row without a line picks
// nothing but still asks for a redraw, so that the highlight shows on the clicked row.
Reaction SpotWindow::pick(int viewTop, int row) const {
    const int line = viewTop + row - 1;
    if (line >= 1 && line <= spotList_.spotLineCount()) picker_(spotList_.lineText(line));
    return Reaction::redraw;
}

void SpotWindow::scrollBack(std::uint8_t lastKeyCode) {
    screen_.saveScreen(1);
    screen_.hideCursor();
    screen_.hideMouse();
    const int count = spotList_.spotLineCount();
    int viewTop = 1;
    if (lastKeyCode == scan::up) viewTop = count - (pageLines - 1);
    if (lastKeyCode == scan::pageUp) viewTop = count - (2 * pageLines - 2);
    if (lastKeyCode == scan::home || viewTop < 1) viewTop = 1;
    // Starts on the newest line if the page shows it, otherwise on the last row: 5 lines give row
    // 5, and an empty list row 1. Without a picker it is 0 and no row is reversed.
    int highlight = picker_ ? std::clamp(count - viewTop + 1, 1, pageLines) : 0;
    showPage(viewTop, highlight);
    screen_.showMouse();
    const ModalScreen view{
        .onKey =
            [&](platform::KeyCode key) {
                // Scrolling changes viewTop but not `highlight`, so Enter picks whichever line now
                // lies under the highlighted row.
                if (picker_ && key == platform::key::enter) return pick(viewTop, highlight);
                return step(moveForKey(key), viewTop);
            },
        .onMouse =
            [&](const platform::MouseEvent& event) {
                const bool leftPress = event.kind == platform::MouseEvent::press && event.buttons == 1;
                // Only a press picks, so holding the button does not pick again. Clicks on the
                // status row go on to the marks of moveForMouse.
                if (picker_ && leftPress && event.row + 1 < statusRow) {
                    highlight = event.row + 1;
                    return pick(viewTop, highlight);
                }
                return step(moveForMouse(event), viewTop);
            },
        .redraw = [&] { showPage(viewTop, highlight); },
    };
    runModal(platform_, view);
    // Slot 1 must still hold the image saved on entry, so what picker_ calls must not leave
    // another one in it.
    screen_.restoreScreen(1);
    screen_.showCursor();
}

}  // namespace molven::ui
