/*
 * Draws framed boxes with a shadow and builds the notices on them. A notice passes from drawNotice
 * through drawNoticeBox to drawBox, which leaves the spot window selected and the box colours
 * current; the text written afterwards relies on both. showNotice adds the holding, with pointer,
 * tones and wait, and showNoticeOverMainScreen puts a save and a restore of the screen around
 * that.
 */
#include "ui/boxes.h"

#include "ui/modal_loop.h"

#include <algorithm>
#include <vector>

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

// The shadow falls one row below and two columns right of the box's
// cleared area, and keeps the characters it falls on.
void drawShadow(Screen& screen, int left, int top, int right, int bottom) {
    auto cells = screen.screenCells();
    // Only the attribute byte, the second of a cell, is changed. A box near the edge has part of
    // its shadow off the screen, and those cells are skipped.
    auto shade = [&cells](int c, int r) {
        if (c < 1 || c > screenColumns || r < 1 || r > screenRows) return;
        cells[static_cast<std::size_t>(cellOffset(c, r)) + 1] = shadowAttribute;
    };
    // Rows here are screen rows, one more than the spot-window rows passed in. A box on rows 10 to
    // 14 clears screen rows 11 to 15, so its shadow lies on row 16 and, at the right, on rows 12
    // to 15.
    for (int c = left + 1; c <= right + 3; ++c) shade(c, bottom + 2);
    for (int r = top + 2; r <= bottom + 1; ++r) {
        shade(right + 2, r);
        shade(right + 3, r);
    }
}

int widestLine(std::span<const std::string_view> lines) {
    std::size_t widest = 0;
    // Lines are capped one by one, as drawNotice cuts them. The cap of 72 gives a frame from
    // column 2 to 78, whose cleared margin still fits on the screen.
    for (std::string_view line : lines) widest = std::max(widest, std::min(line.size(), noticeTextWidth));
    return static_cast<int>(widest);
}

}  // namespace

void drawBox(Screen& screen, int left, int top, int right, int bottom, FrameStyle style, bool shadow,
             config::ColourPair colours) {
    screen.hideCursor();
    screen.hideMouse();
    screen.setForeground(colours.foreground);
    if (shadow && screen.videoSegment() == colourSegment) drawShadow(screen, left, top, right, bottom);
    // The window takes one column more than the frame on either side, clamped to the screen, and
    // is there only for the clearing. The spot window must be selected again before the frame is
    // drawn, since the frame's rows count from it.
    screen.setWindow(std::max(left - 1, 1), top + 1, std::min(right + 1, screenColumns), bottom + 1);
    screen.setBackground(colours.background);
    screen.clearWindow();
    screen.selectSpotWindow();

    const Frame& frame = frames[style == FrameStyle::single ? 0 : 1];
    auto put = [&screen](int c, int r, std::uint8_t ch) {
        screen.moveCursor(c, r);
        screen.writeChar(ch);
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

// --- notices ---

void drawNoticeBox(Screen& screen, std::span<const std::string_view> lines, config::ColourPair colours) {
    const BoxColumns box = centredBox(widestLine(lines));
    // Two lines give 11 + 2 + 1 = 14: text on rows 12 and 13, between the frame's rows 11 and 14.
    const int bottom = noticeTop + static_cast<int>(lines.size()) + 1;
    drawBox(screen, box.left, noticeTop, box.right, bottom, FrameStyle::single, true, colours);
}

void drawNotice(Screen& screen, std::span<const std::string_view> lines, config::ColourPair colours) {
    drawNoticeBox(screen, lines, colours);
    int row = noticeTop + 1;
    for (std::string_view line : lines) {
        line = line.substr(0, noticeTextWidth);
        screen.moveCursor(centredColumn(static_cast<int>(line.size())), row++);
        screen.writeText(line);
    }
}

void drawNotice(Screen& screen, const config::MessageTable& messages, Notice notice,
                std::initializer_list<std::string_view> lines, config::ColourPair colours) {
    std::vector<std::string_view> shown(lines);
    // The prompt joins the lines before the box is sized, so it counts for both width and height.
    if (noticeKind(notice).milliseconds == 0) shown.emplace_back(messages.entry(config::Message::pressAnyKey));
    drawNotice(screen, std::span<const std::string_view>(shown), colours);
}

void holdNotice(Screen& screen, platform::Platform& platform, Notice notice) {
    const NoticeKind& kind = noticeKind(notice);
    if (kind.pointerShown) screen.showMouse();
    for (const Tone& tone : kind.tones) platform.tone(tone.hertz, tone.milliseconds);
    // The time runs after the tones: logTimed sounds for 150 + 150 ms and then stands for 2000 ms,
    // while logFailure has the same tones and then waits for input.
    if (kind.milliseconds != 0) {
        platform.delay(kind.milliseconds);
    } else {
        waitAnyInput(platform);
    }
}

void showNotice(Screen& screen, platform::Platform& platform, const config::MessageTable& messages, Notice notice,
                std::initializer_list<std::string_view> lines) {
    drawNotice(screen, messages, notice, lines, fixedPair(noticeKind(notice).colours));
    holdNotice(screen, platform, notice);
}

void showNoticeOverMainScreen(Screen& screen, platform::Platform& platform, const config::MessageTable& messages,
                              Notice notice, std::initializer_list<std::string_view> lines, bool terminalMode) {
    // A caller that already keeps the main screen in slot 1, as the country lookup does, uses
    // showNotice instead, or this save would replace its image.
    screen.saveScreen(1);
    showNotice(screen, platform, messages, notice, lines);
    // The notice left the spot window as output window; the cursor saved
    // with the screen belongs to the main screen's window (the terminal's
    // rows in terminal mode).
    screen.selectMainWindow(terminalMode);
    screen.restoreScreen(1);
    screen.showCursor();
}

}  // namespace molven::ui
