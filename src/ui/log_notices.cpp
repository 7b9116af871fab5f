#include "ui/log_notices.h"

#include <algorithm>

namespace molven::ui {

namespace {

constexpr std::uint8_t white = 15;
constexpr std::uint8_t red = 4;
constexpr std::uint16_t noticeMilliseconds = 2000;
// The longest text whose centred box stays on the screen with its shadow.
constexpr std::size_t noticeTextWidth = 72;

void noticeTones(Screen& screen) {
    screen.tone(1200, 150);
    screen.tone(1000, 150);
}

}  // namespace

void showLogsOffNotice(Screen& screen, platform::Platform& platform, const config::MessageTable& messages) {
    const std::string& first = messages.entry(config::Message::logsNotInUse);
    const std::string& second = messages.entry(config::Message::logsHowToUse);
    const int half = static_cast<int>(std::max(first.size(), second.size())) / 2;
    screen.drawBox(38 - half, 11, 42 + half, 14, FrameStyle::single, true, white, red);
    screen.moveCursor(40 - static_cast<int>(first.size()) / 2, 12);
    screen.writeText(first);
    screen.moveCursor(40 - static_cast<int>(second.size()) / 2, 13);
    screen.writeText(second);
    screen.showMouse();
    noticeTones(screen);
    platform.delay(noticeMilliseconds);
    screen.selectColors(config::ColourRole::spotWindow);
    screen.restoreScreen(1);
    screen.showCursor();
}

void showTimedNotice(Screen& screen, platform::Platform& platform, std::string_view text) {
    screen.drawNotice(text.substr(0, noticeTextWidth), white, red);
    screen.showMouse();
    noticeTones(screen);
    platform.delay(noticeMilliseconds);
}

void showFileFailure(Screen& screen, std::string_view text) {
    screen.drawNotice(text.substr(0, noticeTextWidth), white, red);
    screen.showMouse();
    noticeTones(screen);
    screen.waitAnyInput();
}

void leaveLogView(Screen& screen, const std::function<void()>& closeLog) {
    closeLog();
    screen.selectSpotWindow();
    screen.selectColors(config::ColourRole::spotWindow);
    screen.restoreScreen(1);
    screen.showCursor();
}

}  // namespace molven::ui
