// The screen saver: after a configured time without a key or a mouse
// movement the screen is saved and blanked, and now and then a random
// character is sprinkled on the black screen; a key, the mouse, a shown
// record or (in terminal mode) a received byte bring the screen back.
//
// It runs on three hooks of the platform, so it works the same under the
// main screen and under every modal screen: the timer hook (18.2 ticks a
// second) counts idle ticks, looks at the mouse and blanks and draws; the
// keyboard hook swallows the key that wakes the blanked screen; the mouse
// hook wakes it before a button press is handled, so that the press acts
// on the screen the operator sees. Each hook passes on to the hook it
// replaced, and removal puts those back. While installed it also wakes a
// blanked screen before the program puts a saved screen back (a notice
// that stood for its time ends): the screen put back is the one shown,
// and the saver counts as woken.
//
// State: `saverActive`, the idle count (ticks since the last activity),
// the idle limit (the delay in ticks), the pattern count (characters drawn
// since the blank screen was last cleared), the mouse signature seen at
// the previous tick, the remembered cursor and the screen as it was when
// it was blanked. The mouse signature is y * 80 + buttons * 2500 + x in
// the driver's 640 x 200 coordinates, buttons 1 left and 2 right, kept to
// 16 bits.
#pragma once

#include "platform/platform.h"
#include "ui/screen.h"
#include "ui/terminal_mode.h"

#include <cstdint>

namespace molven::ui {

// Ticks between two drawing steps, and between two looks at the idle limit.
inline constexpr std::uint16_t saverStepTicks = 30;
// At most this many random characters are on the blanked screen at once.
inline constexpr std::uint16_t saverPatternLimit = 10;

// The idle limit for a delay of `seconds`: seconds x 18.2, rounded.
constexpr std::uint16_t idleLimitFor(std::uint16_t seconds) {
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(seconds) * 182 + 5) / 10);
}
static_assert(idleLimitFor(1) == 18 && idleLimitFor(60) == 1092 && idleLimitFor(3600) == 65520);

class ScreenSaver {
public:
    // A saver that only blanks and wakes when told (for views that share
    // the spot window's rules); it cannot be installed.
    ScreenSaver() = default;
    ScreenSaver(platform::Platform& platform, Screen& screen, const TerminalMode& terminal)
        : platform_(&platform), screen_(&screen), terminal_(&terminal) {}
    ScreenSaver(const ScreenSaver&) = delete;
    ScreenSaver& operator=(const ScreenSaver&) = delete;
    ~ScreenSaver() { removeSaver(); }

    // Puts the hooks in place with the idle limit of `saverDelay` seconds;
    // the idle count, the pattern count and the last mouse signature start
    // from 0.
    void installSaver(std::uint16_t saverDelay);
    // Puts back the hooks that were there before; nothing when not installed.
    void removeSaver();
    bool installed() const { return installed_; }

    // Blanks the screen: remembers the cursor and the cells, hides the
    // mouse pointer and fills every cell with 0 (black on black).
    void activate(Screen& screen);
    // Puts the blanked screen back: its cells, the cursor, and in terminal
    // mode the terminal's colours. The mouse pointer is left to the caller.
    void wakeScreen(Screen& screen, bool terminalMode);
    // Activity (a key, the mouse, a shown record) starts the idle count again.
    // The idle count starts again; the next tick is due on time, as it
    // looks at a count of 0.
    void noteActivity() {
        idleCount_ = 0;
        if (installed_) platform_->setTimerSlack(1);
    }
    // One timer tick without activity.
    void countIdleTick() { ++idleCount_; }

    bool saverActive() const { return saverActive_; }
    std::uint32_t idleCount() const { return idleCount_; }
    std::uint16_t idleLimit() const { return idleLimit_; }

private:
    bool keyboardInterrupt(platform::KeyCode key);
    void mouseEvent(const platform::MouseEvent& event);
    void timerTick();
    std::uint16_t mouseSignature() const;
    // One random character on the blanked screen, after clearing it when
    // the limit of characters is reached.
    void drawPatternStep();
    void wakeAndShowPointer();

    platform::Platform* platform_ = nullptr;
    Screen* screen_ = nullptr;
    const TerminalMode* terminal_ = nullptr;
    platform::KeyboardHook previousKeyboard_;
    platform::MouseHook previousMouse_;
    platform::TimerHook previousTimer_;
    bool installed_ = false;

    bool saverActive_ = false;
    // Timer ticks since the last activity. Wider than the limit: with the
    // longest delay (limit 65520) the first step past the limit comes at
    // 65550, which a 16-bit count never reaches, so the screen would never blank.
    std::uint32_t idleCount_ = 0;
    std::uint16_t idleLimit_ = 0;
    std::uint16_t patternCount_ = 0;
    std::uint16_t lastSignature_ = 0;
    ScreenImage saverImage_{};
    int rememberedColumn_ = 1;
    int rememberedRow_ = 1;
};

}  // namespace molven::ui
