// The spot window's list of accepted records and (with the screen) its
// drawing and scroll-back.
//
// SpotList: up to 400 lines, oldest first, each 80 ready-made screen cells
// (character byte, attribute byte) that can be copied straight into a
// screen row. The storage of all 400 is made at start-up; the first 24
// lines are in use from then on, later ones from the first time the count
// reaches them. At 400 the list slides: the oldest line goes and the
// newest takes the last place.
//
// A line's colours come from the record's kind: node frames in the node
// frame pair, user-format lines in the user-line pair of Settings.colours,
// the attribute being background * 16 + foreground. A line that is no
// record (a change of the link's state) is given its colour role itself.
// Such a line may stand for a state that repeats (a link tried again and
// again): while it is the newest line, a repeat is written over it in
// place, so that a long outage takes one line of the scroll-back.
#pragma once

#include "base/records.h"
#include "config/configuration.h"
#include "config/message_table.h"
#include "platform/platform.h"
#include "ui/modal_loop.h"
#include "ui/screen.h"
#include "ui/screen_saver.h"
#include "ui/terminal_mode.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace molven::ui {

class SpotList {
public:
    static constexpr int maxSpotLines = 400;
    static constexpr int initialLines = 24;
    static constexpr int cellsPerLine = 80;
    using Line = std::array<std::uint8_t, static_cast<std::size_t>(cellsPerLine) * 2>;

    // The first 24 lines in use, blank with attribute 0.
    explicit SpotList(const config::Settings& settings);

    // Fills every cell of the first 24 lines with a blank in `attribute`.
    void fillInitialLines(std::uint8_t attribute);
    // Adds `currentRecord` (80 characters) as the new last line, coloured by
    // `kind`; spotLineCount goes up by one, or stays at 400 as the list slides.
    void appendSpotLine(std::string_view currentRecord, base::RecordKind kind);
    // Adds `text` (cut to 80 characters) as the new last line in the
    // colours of `role`, as above.
    void appendSpotLine(std::string_view text, config::ColourRole role);
    // Writes `text` over the last line, in the colours of `role`; the count
    // stays. Expects a line.
    void replaceLastLine(std::string_view text, config::ColourRole role);
    // The line of `state` (what makes two lines tell the same thing, the
    // text aside): written over the last line when that is the one of the
    // same state, else appended as above.
    void appendStateLine(std::string_view state, std::string_view text, config::ColourRole role);

    // Releases every line (the exit); the list is empty afterwards.
    void releaseLines();

    int spotLineCount() const { return spotLineCount_; }
    // Lines that exist (24 until the list grows past them).
    int allocatedLines() const { return allocated_; }
    // Line i, counted from 1 (1 is the oldest); i up to allocatedLines().
    const Line& line(int i) const { return (*lines_)[slot(i)]; }
    // Lines `first` to `first + count - 1` (all up to allocatedLines())
    // into `count` screen rows one after the other from `rows`.
    void copyLines(int first, int count, std::uint8_t* rows) const;

    // The characters of line i (1 to spotLineCount()), 80 of them.
    std::string lineText(int i) const;

    // The attribute of a colour pair of Settings.colours.
    std::uint8_t pairAttribute(config::ColourRole role) const;

private:
    // Where line i is kept: once the list is full it slides by moving its
    // first line, not by copying every line.
    std::size_t slot(int i) const { return (first_ + static_cast<std::size_t>(i - 1)) % maxSpotLines; }
    void fillLine(std::size_t at, std::string_view text, config::ColourRole role);
    // The 80 cells of line slot `at` from 80 characters in one attribute.
    bool fillCells(std::size_t at, const char* characters, std::uint8_t attribute);

    const config::Settings& settings_;
    // The storage of all 400 lines in one block, a ring from `first_`: the
    // lines the window shows are one or two runs of it, copied as such.
    // `allocated_` counts the lines that have come into use.
    std::unique_ptr<std::array<Line, maxSpotLines>> lines_;
    std::size_t first_ = 0;
    int allocated_ = 0;
    int spotLineCount_ = 0;
    // The state that the last line tells, while it is the newest line of
    // `appendStateLine`; empty otherwise.
    std::string newestState_;
};

// The spot-window line that tells a change of a link's state, at most 80
// characters: "*** Link COM1 dxc.example.net:7300 lost, next try in 32 s",
// with the node's reason when it gave one: "... lost (Reconnected as
// N0CALL), next try in 1 s".
// Its words are entries of `messages`.
std::string linkStateLine(const config::MessageTable& messages, const platform::LinkEvent& event);

// The spot window (screen rows 2 to 23, the cursor waiting below the
// newest line on row 24) and the scroll-back view over the whole list.
//
// With a spot picker (a rig to tune), the scroll-back view highlights one
// row in reversed colours: it opens on the newest line of the first page,
// stays on its row while the page moves, and goes to a row clicked with
// the left button; Enter and that click hand the row's line to the
// picker. Without one the view is as it always was.
class SpotWindow {
public:
    SpotWindow(platform::Platform& platform, Screen& screen, const SpotList& spotList, ScreenSaver& saver,
               const TerminalMode& terminal, const config::MessageTable& messages);
    // Its painter is the screen's late painter from the window's first
    // redraw on, as long as the window lives.
    SpotWindow(const SpotWindow&) = delete;
    SpotWindow& operator=(const SpotWindow&) = delete;
    ~SpotWindow();

    // The newest lines into the spot window; wakes a blanked screen and
    // counts as activity. Expects the spot window as output window. The
    // lines are copied when the cells are next used (the screen's late
    // painting), as they are then.
    void redrawSpotWindow();
    // The modal scroll-back view. `lastKeyCode` (Home 71, Up 72, PgUp 73)
    // chooses the first page; returns with the previous screen back.
    void scrollBack(std::uint8_t lastKeyCode);

    // Called with the text of a line the operator picked (80 characters).
    using SpotPicker = std::function<void(std::string_view line)>;
    void setSpotPicker(SpotPicker picker) { picker_ = std::move(picker); }
    // The list's line that screen row `row` of the spot window shows; 0
    // where the row shows none.
    int lineAtRow(int row) const;

private:
    enum class Move : std::uint8_t { none, leave, home, up, pageUp, down, pageDown };
    Move moveForKey(platform::KeyCode key) const;
    Move moveForMouse(const platform::MouseEvent& event) const;
    // The view's first line after `move`; unchanged when it cannot move.
    int movedTop(Move move, int viewTop) const;
    // Moves the view; what the scroll-back screen does about it.
    Reaction step(Move move, int& viewTop) const;
    void showPage(int viewTop, int highlight);
    // What a left press on the page (rows 1 to 24) or Enter does with a picker.
    Reaction pick(int viewTop, int row) const;
    void copyLineToRow(int line, std::uint8_t* row) const;
    // The lines the window shows: at most as many as it has rows, the
    // newest; the first of them (1 also when there are none).
    int shownLines() const;
    int firstShownLine() const;
    // The late painter: the newest lines into the window's rows.
    void copyNewestLines(Screen::Cells cells) const;

    platform::Platform& platform_;
    Screen& screen_;
    const SpotList& spotList_;
    ScreenSaver& saver_;
    const TerminalMode& terminal_;
    const config::MessageTable& messages_;
    SpotPicker picker_;
    const Screen::LatePainter painter_;
};

}  // namespace molven::ui
