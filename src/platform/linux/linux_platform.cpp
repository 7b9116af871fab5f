#include "platform/linux/linux_platform.h"

#include "platform/linux/cp437.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace molven::platform {

namespace {
constexpr auto tickPeriod = std::chrono::microseconds(54925);  // 18.2 Hz
// While a tone sounds, the wait wakes this often to keep the sound device fed.
constexpr auto toneFeedPeriod = std::chrono::milliseconds(20);

std::string soundDevice() {
    const char* name = std::getenv("MOLVEN_SOUND_DEVICE");
    return name && *name ? name : "default";
}
}  // namespace

LinuxPlatform::LinuxPlatform()
    : speaker_(soundDevice()),
      nextTick_(Clock::now() + tickPeriod),
      random_(static_cast<std::mt19937::result_type>(Clock::now().time_since_epoch().count())) {}

LinuxPlatform::~LinuxPlatform() { endScreen(); }

// The line is code page 437 text, as every text of the program; bytes from
// 80h up go out as the UTF-8 of their glyph, so that the terminal shows the
// letter and never takes a byte for an 8-bit control.
void LinuxPlatform::printLine(std::string_view line) {
    std::string out;
    out.reserve(line.size() * 3 + 1);
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
            continue;
        }
        const char32_t glyph = cp437Glyphs[byte];
        if (glyph < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (glyph >> 6)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (glyph >> 12)));
            out.push_back(static_cast<char>(0x80 | ((glyph >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (glyph & 0x3F)));
    }
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

std::string LinuxPlatform::currentDirectory() {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return ".";
    std::string folder(buffer);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::optional<std::string> LinuxPlatform::environmentVariable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

int LinuxPlatform::runProgram(const std::string& path) {
    (void)path;
    return 2;  // file not found
}

std::uint32_t LinuxPlatform::randomNumber(std::uint32_t range) {
    if (range == 0) return 0;
    return std::uniform_int_distribution<std::uint32_t>(0, range - 1)(random_);
}

// Bits 4 and 5: 10b an 80-column colour display, 11b monochrome.
std::uint16_t LinuxPlatform::equipmentWord() { return terminal_.hasColours() ? 0x0020 : 0x0030; }

// A terminal that cannot be taken over (no terminal, an unknown TERM)
// is reported to the logic, which ends the start.
ScreenStart LinuxPlatform::startScreen(const VideoMemory& video) {
    if (const ScreenStart start = terminal_.start(); !start) return start;
    video_ = &video;
    terminal_.render(video);
    return {};
}

void LinuxPlatform::endScreen() {
    mouseOn_ = false;
    mouse_.reset();
    mouseEvents_.clear();
    video_ = nullptr;
    terminal_.end();
}

std::optional<KeyCode> LinuxPlatform::takeKey() {
    deliver();
    if (keys_.empty()) return std::nullopt;
    KeyCode key = keys_.front();
    keys_.pop_front();
    return key;
}

std::optional<MouseEvent> LinuxPlatform::takeMouseEvent() {
    deliver();
    if (mouseEvents_.empty()) return std::nullopt;
    MouseEvent event = mouseEvents_.front();
    mouseEvents_.pop_front();
    return event;
}

void LinuxPlatform::startMouse() {
    if (!terminal_.started()) return;
    terminal_.startMouse();
    mouseOn_ = true;
}

void LinuxPlatform::stopMouse() {
    terminal_.stopMouse();
    mouseOn_ = false;
    mouse_.reset();
    mouseEvents_.clear();
}

// The terminal draws its own mouse pointer and the program cannot move it.
void LinuxPlatform::showMousePointer() {}
void LinuxPlatform::hideMousePointer() {}
void LinuxPlatform::setMousePosition(std::uint16_t x, std::uint16_t y) {
    (void)x;
    (void)y;
}

DateTime LinuxPlatform::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return dateTimeOf(tm, static_cast<std::uint16_t>(ts.tv_nsec / 10000000));
}

// Keys pass the keyboard hook as they arrive, as the keyboard interrupt
// would run it; mouse reports become the driver's events.
void LinuxPlatform::takeTerminalInput() {
    if (!terminal_.started()) return;
    std::vector<KeyCode> keys;
    std::vector<MouseReport> reports;
    terminal_.readInput(keys, reports);
    for (KeyCode key : keys) {
        if (keyboardHook_ && keyboardHook_(key)) continue;
        keys_.push_back(key);
    }
    if (!mouseOn_) return;
    auto now = Clock::now();
    for (const MouseReport& report : reports) mouse_.report(report, now, mouseEvents_);
    mouse_.tick(now, mouseEvents_);
}

void LinuxPlatform::deliver() {
    takeTerminalInput();
    auto now = Clock::now();
    while (now >= nextTick_) {
        nextTick_ += tickPeriod;
        if (timerHook_ && machine_.interruptsEnabled()) timerHook_();
    }
    machine_.deliverInterrupts();
    if (video_) terminal_.render(*video_);
}

bool LinuxPlatform::waitOnce(Clock::time_point deadline) {
    deliver();
    auto now = Clock::now();
    if (now >= deadline) return false;
    auto wake = std::min(deadline, nextTick_);
    if (auto repeat = mouse_.nextRepeat(); repeat && mouseOn_) wake = std::min(wake, *repeat);
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(wake - now, Clock::duration::zero())).count();
    std::vector<pollfd> fds;
    if (terminal_.started()) fds.push_back({terminal_.inputFd(), POLLIN, 0});
    for (const WaitHandle& handle : machine_.waitHandles()) {
        short events = static_cast<short>((handle.readable ? POLLIN : 0) | (handle.writable ? POLLOUT : 0));
        fds.push_back({handle.fd, events, 0});
    }
    bool woken = poll(fds.data(), fds.size(), static_cast<int>(ms)) > 0;
    deliver();
    return woken;
}

void LinuxPlatform::waitForEvent() {
    deliver();
    if (!keys_.empty() || !mouseEvents_.empty()) return;
    waitOnce(nextTick_);
}

void LinuxPlatform::delay(std::uint16_t milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < deadline) waitOnce(deadline);
}

// The tone lasts its time by the clock, with interrupts delivered as in
// any wait; without a sound device the terminal's bell rings instead and
// the rest of the tone's time is waited out (the failed open counts).
void LinuxPlatform::tone(std::uint16_t hertz, std::uint16_t milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    if (!speaker_.start(hertz, milliseconds)) {
        terminal_.bell();
        while (Clock::now() < deadline) waitOnce(deadline);
        return;
    }
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        waitOnce(std::min(deadline, now + toneFeedPeriod));
        speaker_.feed();
    }
    speaker_.finish();
}

}  // namespace molven::platform
