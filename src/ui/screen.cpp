#include "ui/screen.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace molven::ui {

namespace {

// Frame characters (code page 437): top-left, top-right, bottom-left,
// bottom-right, horizontal, vertical.
struct Frame {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr std::array<Frame, 2> frames = {{
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},  // single line
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},  // double line
}};

constexpr std::uint8_t hiddenCursorStart = 32;  // the "cursor off" bit
constexpr std::uint8_t keyEsc = 27;

constexpr std::uint8_t charOf(platform::KeyCode key) { return static_cast<std::uint8_t>(key & 0xFF); }

}  // namespace

Screen::Screen(platform::Platform& platform, const config::Settings& settings, const config::MessageTable& messages)
    : platform_(platform), settings_(settings), messages_(messages) {
    syncHardwareCursor();
}

// --- output window ---

void Screen::setWindow(int left, int top, int right, int bottom) {
    assert(1 <= left && left <= right && right <= screenColumns);
    assert(1 <= top && top <= bottom && bottom <= screenRows);
    // Kept on the screen whatever the caller passed, so no write can leave
    // the 4000 bytes.
    left_ = std::clamp(left, 1, screenColumns);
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
    for (int r = top_; r < bottom_; ++r) {
        std::memmove(&video_.cells[static_cast<std::size_t>(cellOffset(left_, r))],
                     &video_.cells[static_cast<std::size_t>(cellOffset(left_, r + 1))], width);
    }
    const std::uint8_t attribute = currentAttribute();
    for (int c = left_; c <= right_; ++c) putCell(c, bottom_, ' ', attribute);
}

void Screen::selectColors(config::ColourRole role) {
    const config::ColourPair pair = settings_.pair(role);
    setForeground(pair.foreground);
    setBackground(pair.background);
}

std::uint8_t Screen::attributeFor(config::ColourRole role) const {
    const config::ColourPair pair = settings_.pair(role);
    return attributeOf(pair.foreground, pair.background);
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
    video_.cells[at] = character;
    video_.cells[at + 1] = attribute;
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

ScreenImage* Screen::slot(int slot) {
    assert(slot == 1 || slot == 2);
    return slot == 1 ? slot1_.get() : slot2_.get();
}

void Screen::saveScreen(int slotNumber) {
    if (slotNumber == 1) {
        rememberedColumn_ = column_;
        rememberedRow_ = row_;
    }
    hideMouse();
    if (ScreenImage* image = slot(slotNumber)) *image = video_.cells;
    showMouse();
}

void Screen::restoreScreen(int slotNumber) {
    hideMouse();
    if (ScreenImage* image = slot(slotNumber)) video_.cells = *image;
    showMouse();
    moveCursor(rememberedColumn_, rememberedRow_);
}

// --- cursor and mouse pointer ---

void Screen::hideCursor() {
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

// --- boxes and waits ---

void Screen::drawBox(int left, int top, int right, int bottom, FrameStyle style, bool shadow, std::uint8_t foreground,
                     std::uint8_t background) {
    hideCursor();
    hideMouse();
    setForeground(foreground);
    if (shadow && videoSegment_ == colourSegment) {
        auto shade = [this](int c, int r) {
            if (c < 1 || c > screenColumns || r < 1 || r > screenRows) return;
            video_.cells[static_cast<std::size_t>(cellOffset(c, r)) + 1] = shadowAttribute;
        };
        for (int c = left + 1; c <= right + 3; ++c) shade(c, bottom + 2);
        for (int r = top + 2; r <= bottom + 1; ++r) {
            shade(right + 2, r);
            shade(right + 3, r);
        }
    }
    setWindow(std::max(left - 1, 1), top + 1, std::min(right + 1, screenColumns), bottom + 1);
    setBackground(background);
    clearWindow();
    selectSpotWindow();

    const Frame& frame = frames[style == FrameStyle::single ? 0 : 1];
    auto put = [this](int c, int r, std::uint8_t ch) {
        moveCursor(c, r);
        writeChar(ch);
    };
    put(left, top, frame.topLeft);
    put(right, top, frame.topRight);
    put(right, bottom, frame.bottomRight);
    put(left, bottom, frame.bottomLeft);
    for (int c = left + 1; c <= right - 1; ++c) {
        put(c, top, frame.horizontal);
        put(c, bottom, frame.horizontal);
    }
    for (int r = top + 1; r <= bottom - 1; ++r) {
        put(left, r, frame.vertical);
        put(right, r, frame.vertical);
    }
}

void Screen::drawNotice(std::string_view text, std::uint8_t foreground, std::uint8_t background) {
    const int half = static_cast<int>(text.size()) / 2 + 2;
    const int left = 40 - half;
    drawBox(left, 11, 40 + half, 13, FrameStyle::single, true, foreground, background);
    moveCursor(left + 2, 12);
    writeText(text);
}

bool Screen::waitYesNo(int yesColumn, int noColumn, int row) {
    const auto yes = static_cast<std::uint8_t>(messages_.yesKey);
    const auto no = static_cast<std::uint8_t>(messages_.noKey);
    bool answered = false;
    auto answer = [&](bool isYes) {
        answerYes_ = isYes;
        answered = true;
        return Reaction::handled;
    };
    // Both events of a pass are read, also after a key answered: a later
    // answer in the same pass wins.
    runModal({
        .onKey =
            [&](platform::KeyCode key) {
                const std::uint8_t c = charOf(key);
                if (c == 0) return Reaction::none;
                if (c == no || c == no + 32 || c == keyEsc) return answer(false);
                if (c == yes || c == yes + 32) return answer(true);
                return Reaction::none;
            },
        .onMouse =
            [&](const platform::MouseEvent& event) {
                if (event.kind != platform::MouseEvent::press) return Reaction::none;
                if (event.buttons == 2) return answer(false);
                if (event.row != row) return Reaction::none;
                if (event.column == noColumn) return answer(false);
                if (event.column == yesColumn) return answer(true);
                return Reaction::none;
            },
        .endPass = [&] { return answered ? Reaction::leave : Reaction::none; },
    });
    return answerYes_;
}

void Screen::waitAnyInput() {
    runModal({
        .onKey = [](platform::KeyCode) { return Reaction::leave; },
        .onMouse =
            [](const platform::MouseEvent& event) {
                return event.kind == platform::MouseEvent::press ? Reaction::leave : Reaction::none;
            },
    });
}

}  // namespace molven::ui
