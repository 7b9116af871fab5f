// The text screen as the program draws it: the 80 x 25 cells, the output
// window with its cursor and colours, whole-screen images, the text cursor
// and the mouse pointer. This is the lowest of the screen's layers and
// knows nothing of what is drawn with it:
//
//     ui/screen.h       the cells and the window writer (this file)
//     ui/boxes.h        framed boxes, their centred places, notices
//     ui/modal_loop.h   the one event loop and its waits (yes/no, any input)
//
// Boxes and notices call the writer and the waits; the writer calls only
// the platform. The colours come from the configured roles
// (config::ColourRole) or the fixed pairs of ui/fixed_colours.h.
//
// `screenCells` is the video memory itself (platform::VideoMemory): cell
// (c, r), counted from 1, is bytes (r-1)*160 + (c-1)*2, character (code
// page 437) then attribute (background * 16 + foreground). The platform
// shows whatever it holds, and the hardware cursor where the output
// window's cursor is.
//
// One part of the screen may be painted late: `paintLate` names its owner
// and painter and says the part must be painted again. It is painted once,
// just before the cells are next read or written, here or by the platform
// as it shows them; so a part that changes many times between two frames
// (the spot window in a burst of spots) is copied once a frame, and
// whoever looks at the cells sees them as if it had been painted at once.
// What one owner left owed is painted before another owner's part, and
// before its owner lets go of the painter.
//
// The output window is absolute (left, top, right, bottom, from 1); the
// cursor inside it is window-relative. Writing follows the console rules:
// CR, LF and BS move the cursor, anything else is stored; passing the
// right edge wraps, passing the bottom row scrolls the window.
#pragma once

#include "config/configuration.h"
#include "platform/platform.h"
#include "ui/fixed_colours.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace molven::ui {

inline constexpr int screenColumns = platform::VideoMemory::columns;
inline constexpr int screenRows = platform::VideoMemory::rows;
inline constexpr int rowBytes = screenColumns * 2;
inline constexpr int screenBytes = platform::VideoMemory::bytes;

// The regions of the main screen, in screen rows from 1. Dialogs place
// themselves in spot-window rows: spot-window row r is screen row r + 1.
inline constexpr int titleRow = 1;
inline constexpr int spotWindowTop = 2;
inline constexpr int spotWindowBottom = 24;
inline constexpr int statusRow = 25;
// Terminal mode takes the title row too.
inline constexpr int terminalTop = 1;
inline constexpr int terminalBottom = 24;

using ScreenImage = std::array<std::uint8_t, screenBytes>;

inline constexpr std::uint16_t monochromeSegment = 0xB000;
inline constexpr std::uint16_t colourSegment = 0xB800;

// Text video segment for the BIOS equipment word: monochrome when the
// initial video mode bits (4 and 5) are both set.
constexpr std::uint16_t videoSegmentFor(std::uint16_t equipmentWord) {
    return (equipmentWord & 0x0030) == 0x0030 ? monochromeSegment : colourSegment;
}

// Byte offset of cell (column, row), both from 1.
constexpr int cellOffset(int column, int row) { return (row - 1) * rowBytes + (column - 1) * 2; }

class Screen {
public:
    Screen(platform::Platform& platform, const config::Settings& settings);
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // --- the cells ---
    std::span<std::uint8_t, screenBytes> screenCells() { return cells(); }
    std::span<const std::uint8_t, screenBytes> screenCells() const { return cells(); }
    // The video memory the platform shows (cells, hardware cursor and shape).
    const platform::VideoMemory& video() const { return video_; }
    // Monochrome or colour display, chosen at start-up.
    void setVideoSegment(std::uint16_t segment) { videoSegment_ = segment; }
    std::uint16_t videoSegment() const { return videoSegment_; }

    // --- late painting ---
    using Cells = std::span<std::uint8_t, screenBytes>;
    using LatePainter = std::function<void(Cells)>;
    // `owner`'s part is to be painted by `painter` before the cells are
    // next used; the painter is kept until `owner` lets it go.
    void paintLate(const void* owner, const LatePainter& painter);
    // The owner's part painted if it is owed, and its painter dropped.
    void releaseLatePainter(const void* owner);

    // --- output window ---
    void setWindow(int left, int top, int right, int bottom);
    void clearWindow();
    void moveCursor(int column, int row);
    int cursorColumn() const { return column_; }
    int cursorRow() const { return row_; }
    void setForeground(std::uint8_t colour) { foreground_ = colour & 0x0F; }
    void setBackground(std::uint8_t colour) { background_ = colour & 0x07; }
    std::uint8_t currentAttribute() const { return attributeOf(foreground_, background_); }
    void writeText(std::string_view text);
    void writeChar(std::uint8_t c);
    // The colour pair of `role`, or a fixed pair, becomes the current colours.
    void selectColors(config::ColourRole role);
    void selectColors(FixedColour colour);
    // The attribute the pair of `role` gives a cell.
    std::uint8_t attributeFor(config::ColourRole role) const;
    // The output window and colours of the main screen: the spot window, or
    // the terminal's rows and colours while terminal mode is on.
    void selectMainWindow(bool terminalMode);
    // The spot window as output window; the colours stay.
    void selectSpotWindow() { setWindow(1, spotWindowTop, screenColumns, spotWindowBottom); }

    // --- images ---
    // Slots 1 and 2 and the scroll-back image, allocated at start-up and
    // released at exit.
    void allocateImages();
    void releaseImages();
    bool imagesAllocated() const { return slot1_ != nullptr; }
    ScreenImage& scrollBackImage() { return *scrollBack_; }
    // Both hide the pointer while they copy and show it after; saving slot
    // 1 remembers the cursor, and restoring either slot puts it back there.
    void saveScreen(int slot);
    void restoreScreen(int slot);
    // Runs at the start of every restore: the screen saver, while it is
    // installed, wakes a blanked screen there. A screen put back after a
    // wait (a timed notice) must be what shows afterwards, and the saver's
    // copy of the screen it blanked (the notice) must not come back later.
    void onRestore(std::function<void()> hook) { restoreHook_ = std::move(hook); }

    // --- cursor and mouse pointer ---
    void hideCursor();
    void showCursor();
    bool cursorVisible() const { return cursorVisible_; }
    void hideMouse();
    void showMouse();
    bool mouseCursorShown() const { return mouseCursorShown_; }
    // Mouse reporting was started (at start-up) with the pointer shown.
    void setMouseCursorShown(bool shown) { mouseCursorShown_ = shown; }
    void setMousePosition(std::uint16_t x, std::uint16_t y) { platform_.setMousePosition(x, y); }

private:
    // The cells, with the late part painted first when it is owed.
    Cells cells() const {
        if (paintOwed_) paintOwedPart();
        return video_.cells;
    }
    void paintOwedPart() const;
    ScreenImage* slot(int slot);
    // Scrolls the window one row up, the new bottom row blank.
    void scrollWindow();
    void nextRow();
    void syncHardwareCursor();
    void putCell(int column, int row, std::uint8_t character, std::uint8_t attribute);

    platform::Platform& platform_;
    const config::Settings& settings_;
    // Mutable for the late part, painted when the cells are first looked
    // at, also through a const screen.
    mutable platform::VideoMemory video_;
    std::uint16_t videoSegment_ = colourSegment;
    LatePainter latePainter_;
    const void* lateOwner_ = nullptr;
    mutable bool paintOwed_ = false;

    int left_ = 1, top_ = 1, right_ = screenColumns, bottom_ = screenRows;
    int column_ = 1, row_ = 1;  // window-relative
    std::uint8_t foreground_ = fixedPair(FixedColour::console).foreground;
    std::uint8_t background_ = fixedPair(FixedColour::console).background;

    std::unique_ptr<ScreenImage> slot1_, slot2_, scrollBack_;
    std::function<void()> restoreHook_;
    int rememberedColumn_ = 1, rememberedRow_ = 1;
    std::uint8_t rememberedShapeStart_ = 6, rememberedShapeEnd_ = 7;
    bool cursorVisible_ = true;
    bool mouseCursorShown_ = false;
};

}  // namespace molven::ui
