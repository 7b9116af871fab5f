// The text screen, keyboard and mouse on the terminal the program runs in,
// through ncursesw.
//
// Output: `render` shows a `VideoMemory` in the top left corner of the
// terminal. It keeps a copy of the last frame shown and sends only the
// cells that differ from it, then the hardware cursor. Each cell is its
// CP437 glyph in Unicode with its attribute as colours: 16 foregrounds on 8
// backgrounds where the terminal has 16 colours, bright foregrounds as bold
// where it has 8, and bold, reverse and underline where it has none. A
// terminal smaller than 80 x 25 shows a short request to enlarge it until
// it is large enough.
//
// Input: `readInput` takes everything that has arrived without waiting:
// keys as PC key codes (see key_decoder.h) and mouse reports.
//
// The terminal is put back as it was by `end`, also when the program is
// stopped by SIGTERM, SIGHUP, SIGINT or SIGQUIT. In raw mode the keyboard
// raises no signals: Ctrl-C and Ctrl-\ are keys (2E03h and 2B1Ch).
#pragma once

#include "platform/linux/mouse_tracker.h"
#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <vector>

struct screen;

namespace molven::platform {

class Terminal {
public:
    // How the attribute's colours are shown.
    enum class ColourMode : std::uint8_t { mono, eight, sixteen };

    Terminal() = default;
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Takes over the terminal on standard input and output; false, with
    // the reason, when one of them is no terminal or terminfo does not know
    // the terminal's type.
    ScreenStart start();
    // Puts the terminal back as it was found. Safe to call more than once.
    void end();
    bool started() const { return screen_ != nullptr; }
    int inputFd() const;

    // Whether the terminal shows colours; asks terminfo before `start`.
    bool hasColours() const;

    void render(const VideoMemory& video);
    // Appends the keys and mouse reports that have arrived.
    void readInput(std::vector<KeyCode>& keys, std::vector<MouseReport>& mouse);

    // Rings the terminal's bell (it has no pitch or length).
    void bell();
    void startMouse();
    void stopMouse();

    // Lends the terminal to another program: the terminal as it was found,
    // with mouse reporting off; nothing is drawn or read until `resume`
    // takes it back and draws the whole screen anew.
    void suspend();
    void resume();
    bool lent() const { return lent_; }
    // While lent: clears the terminal's screen in the colours of
    // `attribute` (foreground and background as in a cell), which stay for
    // what is written after, and puts the cursor at the top left. A
    // terminal without colours is only cleared.
    void clearLentScreen(std::uint8_t attribute);

private:
    struct Style {
        short pair = 0;
        unsigned attributes = 0;
    };

    void setUpColours();
    Style styleFor(std::uint8_t attribute) const;
    bool fits() const;
    void showEnlargeRequest();
    void drawCell(int column, int row, std::uint8_t character, std::uint8_t attribute);
    void placeCursor(const VideoMemory& video);
    MouseReport readMouse() const;

    ::screen* screen_ = nullptr;
    ColourMode mode_ = ColourMode::mono;
    std::array<Style, 256> styles_{};
    // The frame on the terminal; `frameValid_` false forces a full redraw.
    std::array<std::uint8_t, VideoMemory::bytes> frame_{};
    std::array<std::uint8_t, 4> cursor_{};  // column, row, start and end line shown
    bool frameValid_ = false;
    bool requestShown_ = false;
    int cursorShown_ = -1;  // the curs_set value last set
    bool mouseOn_ = false;
    bool lent_ = false;
    bool mouseOnBeforeLending_ = false;
};

}  // namespace molven::platform
