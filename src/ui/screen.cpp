/*
 * Keeps the text screen: characters and attributes go into the video cells inside a current output
 * window, with a cursor counted from 1 at the window's corner. Console output passes through
 * writeChar to putCell, wrapping and scrolling inside the window. Whole-screen images are copied
 * out and back by saveScreen and restoreScreen. One owner at a time may put off painting its part;
 * that work is owed until the cells are next needed. The cursor and the mouse pointer each carry a
 * flag, so repeated hide or show calls do nothing.
 */
#include "ui/screen.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace molven::ui {

namespace {

constexpr std::uint8_t hiddenCursorStart = 32;  // the "cursor off" bit

}  // namespace

Screen::Screen(platform::Platform& platform, const config::Settings& settings)
    : platform_(platform), settings_(settings) {
    syncHardwareCursor();
    // The hook holds this, so the screen must stay at its address while video_ can call it.
    video_.beforeRead = [this] { cells(); };
}

void Screen::paintLate(const void* owner, const LatePainter& painter) {
    // A repeat call by the same owner only marks the part as owed again; the painter passed with
    // it is not taken, so the first one must be able to paint the owner's current state.
    if (owner != lateOwner_) {
        cells();
        latePainter_ = painter;
        lateOwner_ = owner;
    }
    paintOwed_ = true;
}

void Screen::releaseLatePainter(const void* owner) {
    if (owner != lateOwner_) return;
    cells();
    latePainter_ = {};
    lateOwner_ = nullptr;
}

// The pointer is hidden while the part is copied, as for every copy.
void Screen::paintOwedPart() const {
    // Taken down before painting, and the painter gets video_.cells directly, so that painting
    // does not set itself off again.
    paintOwed_ = false;
    if (!latePainter_) return;
    const bool pointerShown = mouseCursorShown_;
    if (pointerShown) platform_.hideMousePointer();
    latePainter_(video_.cells);
    if (pointerShown) platform_.showMousePointer();
}

// --- output window ---

void Screen::setWindow(int left, int top, int right, int bottom) {
    assert(1 <= left && left <= right && right <= screenColumns);
    assert(1 <= top && top <= bottom && bottom <= screenRows);
    // Kept on the screen whatever the caller passed, so no write can leave
    // the 4000 bytes.
    left_ = std::clamp(left, 1, screenColumns);
    // Measured from the edge just settled, so the window is at least one column wide: left 5 with
    // right 0 gives right 5.
    right_ = std::clamp(right, left_, screenColumns);
    top_ = std::clamp(top, 1, screenRows);
    bottom_ = std::clamp(bottom, top_, screenRows);
    column_ = 1;
    row_ = 1;
    syncHardwareCursor();
}

void Screen::clearWindow() {
    const std::uint8_t attribute = currentAttribute();
    for (int r = top_; r <= bottom_; ++r) {
        for (int c = left_; c <= right_; ++c) putCell(c, r, ' ', attribute);
    }
    column_ = 1;
    row_ = 1;
    syncHardwareCursor();
}

// A position outside the window is ignored, as the console does.
void Screen::moveCursor(int column, int row) {
    // Counted inside the window: for screen columns 10 to 20 the last column taken is 20 - 10 + 1
    // = 11.
    if (column < 1 || row < 1 || column > right_ - left_ + 1 || row > bottom_ - top_ + 1) return;
    column_ = column;
    row_ = row;
    syncHardwareCursor();
}

void Screen::writeText(std::string_view text) {
    for (char c : text) writeChar(static_cast<std::uint8_t>(c));
}

void Screen::writeChar(std::uint8_t c) {
    switch (c) {
    case '\r': column_ = 1; break;
    case '\n': nextRow(); break;
    case '\b':
        if (column_ > 1) --column_;
        break;
    default:
        putCell(left_ + column_ - 1, top_ + row_ - 1, c, currentAttribute());
        // Wraps as soon as the last column is filled: 80 characters in a window 80 wide leave the
        // cursor on the next row, and filling the bottom right cell scrolls.
        if (++column_ > right_ - left_ + 1) {
            column_ = 1;
            nextRow();
        }
        break;
    }
    syncHardwareCursor();
}

void Screen::nextRow() {
    if (row_ < bottom_ - top_ + 1) {
        ++row_;
    } else {
        scrollWindow();
    }
}

void Screen::scrollWindow() {
    const std::size_t width = static_cast<std::size_t>(right_ - left_ + 1) * 2;
    const Cells all = cells();
    // Goes from the top down, so each row is read before it is overwritten; a window of one row is
    // only blanked.
    for (int r = top_; r < bottom_; ++r) {
        std::memmove(&all[static_cast<std::size_t>(cellOffset(left_, r))],
                     &all[static_cast<std::size_t>(cellOffset(left_, r + 1))], width);
    }
    const std::uint8_t attribute = currentAttribute();
    for (int c = left_; c <= right_; ++c) putCell(c, bottom_, ' ', attribute);
}

void Screen::selectColors(config::ColourRole role) {
    const config::ColourPair pair = settings_.pair(role);
    setForeground(pair.foreground);
    setBackground(pair.background);
}

void Screen::selectColors(FixedColour colour) {
    const config::ColourPair pair = fixedPair(colour);
    setForeground(pair.foreground);
    setBackground(pair.background);
}

std::uint8_t Screen::attributeFor(config::ColourRole role) const {
    const config::ColourPair pair = settings_.pair(role);
    return attributeOf(pair);
}

void Screen::selectMainWindow(bool terminalMode) {
    if (terminalMode) {
        setWindow(1, terminalTop, screenColumns, terminalBottom);
        selectColors(config::ColourRole::terminal);
    } else {
        selectSpotWindow();
        selectColors(config::ColourRole::spotWindow);
    }
}

void Screen::syncHardwareCursor() {
    video_.cursorColumn = static_cast<std::uint8_t>(left_ + column_ - 1);
    video_.cursorRow = static_cast<std::uint8_t>(top_ + row_ - 1);
}

void Screen::putCell(int column, int row, std::uint8_t character, std::uint8_t attribute) {
    if (column < 1 || column > screenColumns || row < 1 || row > screenRows) return;
    const auto at = static_cast<std::size_t>(cellOffset(column, row));
    const Cells all = cells();
    all[at] = character;
    all[at + 1] = attribute;
}

// --- images ---

void Screen::allocateImages() {
    slot1_ = std::make_unique<ScreenImage>();
    slot2_ = std::make_unique<ScreenImage>();
    scrollBack_ = std::make_unique<ScreenImage>();
}

void Screen::releaseImages() {
    slot1_.reset();
    slot2_.reset();
    scrollBack_.reset();
}

// Null until allocateImages and after releaseImages; saving and restoring then copy nothing.
ScreenImage* Screen::slot(int slot) {
    assert(slot == 1 || slot == 2);
    return slot == 1 ? slot1_.get() : slot2_.get();
}

void Screen::saveScreen(int slotNumber) {
    // Only slot 1 remembers the cursor, yet restoreScreen uses that position for either slot.
    if (slotNumber == 1) {
        rememberedColumn_ = column_;
        rememberedRow_ = row_;
    }
    hideMouse();
    if (ScreenImage* image = slot(slotNumber)) std::ranges::copy(cells(), image->begin());
    showMouse();
}

void Screen::restoreScreen(int slotNumber) {
    if (restoreHook_) restoreHook_();
    hideMouse();
    if (ScreenImage* image = slot(slotNumber)) std::ranges::copy(*image, cells().begin());
    showMouse();
    // Ignored when the position does not fit the window then in force.
    moveCursor(rememberedColumn_, rememberedRow_);
}

// --- cursor and mouse pointer ---

void Screen::hideCursor() {
    // A second call would otherwise remember the hidden shape, and showCursor could not bring the
    // real one back.
    if (!cursorVisible_) return;
    rememberedShapeStart_ = video_.cursorStart;
    rememberedShapeEnd_ = video_.cursorEnd;
    video_.cursorStart = hiddenCursorStart;
    video_.cursorEnd = 0;
    cursorVisible_ = false;
}

void Screen::showCursor() {
    if (cursorVisible_) return;
    video_.cursorStart = rememberedShapeStart_;
    video_.cursorEnd = rememberedShapeEnd_;
    cursorVisible_ = true;
}

void Screen::hideMouse() {
    if (!mouseCursorShown_) return;
    platform_.hideMousePointer();
    mouseCursorShown_ = false;
}

void Screen::showMouse() {
    if (mouseCursorShown_) return;
    platform_.showMousePointer();
    mouseCursorShown_ = true;
}

}  // namespace molven::ui
