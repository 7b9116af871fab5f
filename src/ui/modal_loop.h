// The one event loop every screen runs on: the main screen, the modal
// views (scroll-back, browser, search, help) and the prompts and dialogs.
//
// A screen is its handlers. Each pass takes at most one key and hands it to
// `onKey`, then takes at most one mouse event and hands it to `onMouse`;
// `startPass` and `endPass` run before and after them (the main screen
// reads the clock and drains the link there). A handler answers with
// `Reaction` flags: it handled something, the screen must be drawn again
// (`redraw` runs once at the end of the pass), or the screen is left.
//
// The key comes first and is handled before the mouse event is taken, so
// that a screen the key opens sees the events that follow it. When the key
// leaves the screen, the pass still takes its mouse event and drops it: a
// click that comes with the key that leaves belongs to the screen it was
// aimed at, not to the one below; `endPass` does not run after a handler
// left. A pass in which nothing arrived and nothing was handled waits in
// the platform for the next event.
//
// The two waits every dialog uses run on it too; they read input only and
// draw nothing, so that the screens above decide what stands meanwhile.
#pragma once

#include "config/message_table.h"
#include "platform/platform.h"

#include <cstdint>
#include <functional>

namespace molven::ui {

enum class Reaction : std::uint8_t {
    none = 0,
    handled = 1,  // the event meant something here (or the pass did work)
    redraw = 2,   // draw the screen again at the end of the pass
    leave = 4,    // the screen ends after this pass
};

constexpr Reaction operator|(Reaction a, Reaction b) {
    return static_cast<Reaction>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr Reaction& operator|=(Reaction& a, Reaction b) { return a = a | b; }
constexpr bool has(Reaction reactions, Reaction flag) {
    return (static_cast<std::uint8_t>(reactions) & static_cast<std::uint8_t>(flag)) != 0;
}

// A screen's handlers; any of them may be left out.
struct ModalScreen {
    std::function<Reaction()> startPass = {};
    std::function<Reaction(platform::KeyCode)> onKey = {};
    std::function<Reaction(const platform::MouseEvent&)> onMouse = {};
    std::function<Reaction()> endPass = {};
    std::function<void()> redraw = {};
};

// Runs passes of `screen` until a handler answers `leave`.
void runModal(platform::Platform& platform, const ModalScreen& screen);

// One pass of `screen`; what its handlers answered, with `handled` also
// when an event arrived that no handler took.
Reaction runPass(platform::Platform& platform, const ModalScreen& screen);

// Waits for yes or no: the yes or no letter of `messages` in either case,
// Esc for no, a right press anywhere for no, or a press on the letters at
// (yesColumn, row) and (noColumn, row), zero-based mouse cells.
bool waitYesNo(platform::Platform& platform, const config::MessageTable& messages, int yesColumn, int noColumn,
               int row);

// Waits for any key press or mouse button press.
void waitAnyInput(platform::Platform& platform);

}  // namespace molven::ui
