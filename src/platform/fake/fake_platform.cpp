/*
 * Plays the machine's side of a test from queues the test fills. Input passes through two stages:
 * the push methods fill the arriving queues, and deliver moves what is there through the hooks
 * into the queues that takeKey and takeMouseEvent read. deliver then has the machine run its
 * interrupts, so polls and waits are the points where hooks act. Fake time goes through advance,
 * which waitForEvent, delay and tone call and which turns milliseconds into timer ticks.
 */
#include "platform/fake/fake_platform.h"

#include <ctime>

namespace molven::platform {

namespace {
constexpr std::uint64_t tickMs = 55;  // 18.2 ticks per second
}

void FakePlatform::pushText(std::string_view text) {
    for (unsigned char c : text) pushKey(c);
}

void FakePlatform::setEnvironment(std::string name, std::string value) {
    environment_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> FakePlatform::environmentVariable(std::string_view name) {
    // Searched newest first, so a name set twice answers with its later value.
    for (auto it = environment_.rbegin(); it != environment_.rend(); ++it) {
        if (it->first == name) return it->second;
    }
    return std::nullopt;
}

int FakePlatform::runProgram(const std::string& path) {
    programsRun_.push_back(path);
    // A nonzero result skips the action, though the path is still recorded.
    if (programResult_ == 0 && programAction_) programAction_();
    machine_.deliverInterrupts(Poll::program);
    return programResult_;
}

std::uint32_t FakePlatform::randomNumber(std::uint32_t range) {
    // The state steps even for range 0, so results depend only on the number of calls before. The
    // low 8 bits are dropped because they repeat with short periods: the first call with range 10
    // has state 3554416254, shifted 13884438, and returns 8.
    randomState_ = randomState_ * 1103515245u + 12345u;
    return range == 0 ? 0 : (randomState_ >> 8) % range;
}

ScreenStart FakePlatform::startScreen(const VideoMemory& video) {
    if (screenProblem_ != ScreenStart::Problem::none) return {screenProblem_};
    // Only the address is kept, so the video memory must outlive its use through video().
    video_ = &video;
    screenStarted_ = true;
    return {};
}

void FakePlatform::deliver(Poll at) {
    while (!arrivingKeys_.empty()) {
        KeyCode key = arrivingKeys_.front();
        arrivingKeys_.pop_front();
        // The key is already off the queue, so a hook that polls again does not meet it twice. A
        // hook that returns true swallows it.
        if (keyboardHook_ && keyboardHook_(key)) continue;
        keys_.push_back(key);
    }
    // Until the mouse is started its events stay in the arriving queue.
    while (mouseStarted_ && !arrivingMouse_.empty()) {
        MouseEvent event = arrivingMouse_.front();
        arrivingMouse_.pop_front();
        if (mouseHook_) mouseHook_(event);
        mouseEvents_.push_back(event);
    }
    machine_.deliverInterrupts(at);
}

std::optional<KeyCode> FakePlatform::takeKey() {
    deliver(Poll::key);
    if (keys_.empty()) return std::nullopt;
    idleWaits_ = 0;
    KeyCode key = keys_.front();
    keys_.pop_front();
    return key;
}

std::optional<MouseEvent> FakePlatform::takeMouseEvent() {
    deliver(Poll::mouse);
    if (!mouseStarted_ || mouseEvents_.empty()) return std::nullopt;
    idleWaits_ = 0;
    MouseEvent event = mouseEvents_.front();
    mouseEvents_.pop_front();
    return event;
}

void FakePlatform::startMouse() {
    mouseStarted_ = true;
    mousePointerShown_ = true;
}

void FakePlatform::stopMouse() {
    mouseStarted_ = false;
    mousePointerShown_ = false;
}

void FakePlatform::setMousePosition(std::uint16_t x, std::uint16_t y) {
    mouseX_ = x;
    mouseY_ = y;
}

DateTime FakePlatform::now() {
    // The start time plus the elapsed fake time, through the C calendar.
    const std::uint64_t centis = now_.hundredths + elapsedMs_ / 10;
    if (centis == shownCentis_) return shown_;
    std::tm tm{};
    tm.tm_year = now_.year - 1900;
    tm.tm_mon = now_.month - 1;
    tm.tm_mday = now_.day;
    tm.tm_hour = now_.hour;
    tm.tm_min = now_.minute;
    // The seconds may run far past 59; timegm carries them into minutes, hours and days. Starting
    // at 95 hundredths, 70 ms later centis is 102: one second more and 2 hundredths.
    tm.tm_sec = now_.second + static_cast<int>(centis / 100);
    std::time_t t = timegm(&tm);
    std::tm out{};
    gmtime_r(&t, &out);
    shownCentis_ = centis;
    shown_ = dateTimeOf(out, static_cast<std::uint16_t>(centis % 100));
    return shown_;
}

void FakePlatform::advance(std::uint64_t milliseconds) {
    elapsedMs_ += milliseconds;
    // The remainder carries over between calls: 100 ms gives one tick and leaves 45, and 10 ms
    // more gives the next.
    tickRemainderMs_ += milliseconds;
    while (tickRemainderMs_ >= tickMs) {
        tickRemainderMs_ -= tickMs;
        machine_.countTick();
        if (timerHook_ && machine_.interruptsEnabled()) timerHook_();
    }
}

void FakePlatform::waitForEvent() {
    deliver(Poll::wait);
    if (!keys_.empty() || (mouseStarted_ && !mouseEvents_.empty())) return;
    if (!idleActions_.empty()) {
        // Taken off the queue before it runs, so the action may itself queue another.
        auto action = std::move(idleActions_.front());
        idleActions_.pop_front();
        idleWaits_ = 0;
        action();
        deliver(Poll::wait);
        return;
    }
    // With a limit of 1000, a thousand fruitless waits in a row pass and the next one throws.
    if (++idleWaits_ > idleLimit_) throw ScriptExhausted();
    advance(tickMs);
}

void FakePlatform::delay(std::uint16_t milliseconds) {
    delays_.push_back(milliseconds);
    advance(milliseconds);
    deliver(Poll::other);
}

void FakePlatform::presentScreen() {
    if (presentHook_) presentHook_();
}

void FakePlatform::discardInput() {
    deliver(Poll::other);
    keys_.clear();
    mouseEvents_.clear();
}

void FakePlatform::tone(std::uint16_t hertz, std::uint16_t milliseconds) {
    tones_.push_back({hertz, milliseconds});
    if (toneHook_) toneHook_();
    advance(milliseconds);
    deliver(Poll::other);
}

void FakePlatform::beginPrintJob() {
    ++printJobsBegun_;
    printJobOpen_ = true;
}

void FakePlatform::endPrintJob() {
    ++printJobsEnded_;
    printJobOpen_ = false;
}

// A printer that is not ready takes nothing and answers with its status.
std::uint8_t FakePlatform::printCharacter(std::uint8_t c) {
    if (printerStatus_ != printerReady) return printerStatus_;
    printerOutput_.push_back(static_cast<char>(c));
    if (printHook_) printHook_(c);
    return printAnswer_;
}

}  // namespace molven::platform
