#include "ui/screen_saver.h"

#include <algorithm>
#include <cassert>

namespace molven::ui {

namespace {

// A signature above this counts as activity at every tick.
constexpr std::uint16_t busySignature = 25000;
constexpr std::uint8_t signatureButtons = 0x03;  // left and right

constexpr std::uint32_t firstPatternCharacter = 32;
constexpr std::uint32_t patternCharacters = 224;
constexpr std::uint32_t patternAttributes = 128;  // never the blink bit

}  // namespace

void ScreenSaver::installSaver(std::uint16_t saverDelay) {
    assert(platform_ && screen_ && terminal_);
    if (installed_ || !platform_) return;
    previousKeyboard_ = platform_->keyboardHook();
    previousMouse_ = platform_->mouseHook();
    previousTimer_ = platform_->timerHook();
    platform_->setKeyboardHook([this](platform::KeyCode key) { return keyboardInterrupt(key); });
    platform_->setMouseHook([this](const platform::MouseEvent& event) { mouseEvent(event); });
    platform_->setTimerHook([this] { timerTick(); });
    screen_->onRestore([this] {
        if (saverActive_) wakeAndShowPointer();
    });
    installed_ = true;
    // The platform's generator is seeded from the clock when it starts.
    idleLimit_ = idleLimitFor(saverDelay);
    idleCount_ = 0;
    patternCount_ = 0;
    lastSignature_ = 0;
}

void ScreenSaver::removeSaver() {
    if (!installed_) return;
    platform_->setKeyboardHook(std::move(previousKeyboard_));
    platform_->setMouseHook(std::move(previousMouse_));
    platform_->setTimerHook(std::move(previousTimer_));
    previousKeyboard_ = {};
    previousMouse_ = {};
    previousTimer_ = {};
    screen_->onRestore({});
    installed_ = false;
}

void ScreenSaver::activate(Screen& screen) {
    saverActive_ = true;
    rememberedColumn_ = screen.cursorColumn();
    rememberedRow_ = screen.cursorRow();
    screen.hideMouse();
    std::copy(screen.screenCells().begin(), screen.screenCells().end(), saverImage_.begin());
    std::fill(screen.screenCells().begin(), screen.screenCells().end(), std::uint8_t{0});
}

void ScreenSaver::wakeScreen(Screen& screen, bool terminalMode) {
    std::copy(saverImage_.begin(), saverImage_.end(), screen.screenCells().begin());
    screen.moveCursor(rememberedColumn_, rememberedRow_);
    if (terminalMode) screen.selectColors(config::ColourRole::terminal);
    saverActive_ = false;
}

void ScreenSaver::wakeAndShowPointer() {
    wakeScreen(*screen_, terminal_->isOn());
    screen_->showMouse();
}

// The key that wakes the blanked screen goes no further: it is not typed
// and starts no command.
bool ScreenSaver::keyboardInterrupt(platform::KeyCode key) {
    idleCount_ = 0;
    if (saverActive_) {
        screen_->hideMouse();
        wakeAndShowPointer();
        return true;
    }
    return previousKeyboard_ ? previousKeyboard_(key) : false;
}

// A press brings the screen back before it is handled. Auto-repeat events
// of a held button are no activity: a button held still is none either.
void ScreenSaver::mouseEvent(const platform::MouseEvent& event) {
    if (event.kind == platform::MouseEvent::press) {
        idleCount_ = 0;
        if (saverActive_) wakeAndShowPointer();
    }
    if (previousMouse_) previousMouse_(event);
}

std::uint16_t ScreenSaver::mouseSignature() const {
    const platform::MouseState mouse = platform_->mouseState();
    const std::uint32_t buttons = mouse.buttons & signatureButtons;
    return static_cast<std::uint16_t>(mouse.y * 80u + buttons * 2500u + mouse.x);
}

void ScreenSaver::timerTick() {
    if (previousTimer_) previousTimer_();
    const std::uint16_t signature = mouseSignature();
    if (signature != lastSignature_ || signature > busySignature) {
        if (saverActive_) wakeAndShowPointer();
        idleCount_ = 0;
    } else {
        if (idleCount_ % saverStepTicks == 0) {
            if (saverActive_) {
                drawPatternStep();
            } else if (idleCount_ > idleLimit_) {
                idleCount_ = 0;
                activate(*screen_);
            }
        }
        ++idleCount_;
    }
    lastSignature_ = signature;
    // Only every 30th tick blanks or draws; those between only count, and
    // the platform need not wake for them (a mouse that moves wakes it as
    // input). A hook this one passes on to keeps every tick on time.
    // The next tick looks at the count as it stands now, then counts on.
    const auto untilStep =
        static_cast<std::uint16_t>((saverStepTicks - idleCount_ % saverStepTicks) % saverStepTicks + 1);
    platform_->setTimerSlack(previousTimer_ ? 1 : untilStep);
}

void ScreenSaver::drawPatternStep() {
    auto cells = screen_->screenCells();
    if (patternCount_ >= saverPatternLimit) {
        patternCount_ = 0;
        std::fill(cells.begin(), cells.end(), std::uint8_t{0});
    }
    ++patternCount_;
    const auto column = static_cast<int>(platform_->randomNumber(screenColumns)) + 1;
    const auto row = static_cast<int>(platform_->randomNumber(screenRows)) + 1;
    const auto at = static_cast<std::size_t>(cellOffset(column, row));
    cells[at] = static_cast<std::uint8_t>(firstPatternCharacter + platform_->randomNumber(patternCharacters));
    cells[at + 1] = static_cast<std::uint8_t>(platform_->randomNumber(patternAttributes));
}

}  // namespace molven::ui
