#include "platform/linux/linux_platform.h"

#include "base/cp437.h"
#include "platform/linux/coarse_clock.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace molven::platform {

using base::cp437Glyphs;

namespace {
constexpr auto tickPeriod = std::chrono::microseconds(54925);  // 18.2 Hz
// While a tone sounds, the wait wakes this often to keep the sound device fed.
constexpr auto toneFeedPeriod = std::chrono::milliseconds(20);
// While the program is busy (a node pouring out spots) the screen is shown
// at most this often; a wait shows it at once.
constexpr auto framePeriod = std::chrono::milliseconds(10);
// The key and mouse polls of a busy loop read the terminal at most this often.
constexpr auto inputPeriod = std::chrono::milliseconds(1);
// While a program runs, whether it was stopped is looked at this often (its
// end wakes the wait at once); without a descriptor for its end, more often.
constexpr auto programCheckPeriod = std::chrono::seconds(1);
constexpr auto programPollPeriod = std::chrono::milliseconds(100);
// The driver's coordinates: 640 x 200, 8 to a text cell.
constexpr int mouseUnitsPerCell = 8;


// The next turn of the minute, a little after it so that the clock has turned.
std::chrono::steady_clock::time_point nextMinute() {
    using namespace std::chrono;
    const auto intoMinute = duration_cast<milliseconds>(system_clock::now().time_since_epoch()) % minutes(1);
    return steady_clock::now() + (minutes(1) - intoMinute) + milliseconds(5);
}

// Milliseconds for poll() until `wake`, rounded up, at least 0.
int millisecondsUntil(std::chrono::steady_clock::time_point wake) {
    const auto left = std::max(wake - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
    return static_cast<int>(std::min<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), 600000));
}

std::vector<pollfd> devicePollSet(const PcMachine& machine) {
    std::vector<pollfd> fds;
    for (const WaitHandle& handle : machine.waitHandles()) {
        short events = static_cast<short>((handle.readable ? POLLIN : 0) | (handle.writable ? POLLOUT : 0));
        fds.push_back({handle.fd, events, 0});
    }
    return fds;
}

// One character of the Basic Multilingual Plane (every glyph of code page 437).
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text of the rows above the cursor, as plain lines: what the program
// wrote before it handed the terminal over stays in view.
void writeRowsAboveCursor(const VideoMemory& video) {
    for (int row = 1; row < video.cursorRow && row <= VideoMemory::rows; ++row) {
        std::string line;
        int last = VideoMemory::columns;
        auto at = [&](int column) {
            return static_cast<std::size_t>(row - 1) * VideoMemory::columns * 2 +
                   static_cast<std::size_t>(column - 1) * 2;
        };
        while (last > 0 && (video.cells[at(last)] == ' ' || video.cells[at(last)] == 0)) --last;
        for (int column = 1; column <= last; ++column) appendUtf8(line, cp437Glyphs[video.cells[at(column)]]);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    std::fflush(stdout);
}

std::string soundDevice() {
    const char* name = std::getenv("MOLVEN_SOUND_DEVICE");
    return name && *name ? name : "default";
}
}  // namespace

// A write past the file size limit (ulimit -f) raises SIGXFSZ, whose
// default ends the program with the terminal left in full-screen mode.
// Ignored, the write fails with EFBIG instead, and the failure is told as
// any other (a log append's notice, a printer that is not ready). Programs
// started from here get the default back (the shell, the printer command).
LinuxPlatform::LinuxPlatform()
    : speaker_(soundDevice()),
      nextTick_(Clock::now() + tickPeriod),
      random_(static_cast<std::mt19937::result_type>(Clock::now().time_since_epoch().count())),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    std::signal(SIGXFSZ, SIG_IGN);
}

LinuxPlatform::~LinuxPlatform() {
    endScreen();
    if (wakeFd_ >= 0) close(wakeFd_);
}

// A write of an eventfd is async-signal- and thread-safe; the count it
// adds is taken by the wait that wakes for it.
void LinuxPlatform::wakeFromAnyThread() {
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
}

void LinuxPlatform::wakeWithin(std::uint32_t milliseconds) {
    const auto at = Clock::now() + std::chrono::milliseconds(milliseconds);
    wakeBy_ = wakeBy_ ? std::min(*wakeBy_, at) : at;
}

// The line is code page 437 text, as every text of the program; bytes from
// 80h up go out as the UTF-8 of their glyph, so that the terminal shows the
// letter and never takes a byte for an 8-bit control.
void LinuxPlatform::printLine(std::string_view line) {
    std::string out;
    out.reserve(line.size() * 3 + 1);
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        appendUtf8(out, byte < 0x80 ? char32_t{byte} : cp437Glyphs[byte]);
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
    lendTerminal();
    ForegroundProgram program(terminal_.started() ? terminal_.inputFd() : -1);
    const int error = program.start(path);
    if (error == 0) waitForProgram(program);
    program.finish();
    takeTerminalBack();
    return error;
}

// The program's screen as it was drawn for the one it hands over to (the
// shell's: cleared in its colours, a note at the top) is drawn on the
// terminal's own screen, in the colours of its last cell, which the clear
// filled.
void LinuxPlatform::lendTerminal() {
    if (!terminal_.started()) return;
    terminal_.suspend();
    if (!video_) return;
    video_->finishDrawing();
    terminal_.clearLentScreen(video_->cells[VideoMemory::bytes - 1]);
    writeRowsAboveCursor(*video_);
}

void LinuxPlatform::takeTerminalBack() {
    mouse_.reset();
    terminal_.resume();
    // Ticks that fell due meanwhile are not made up for.
    nextTick_ = Clock::now() + tickPeriod;
}

// The keyboard and the screen are the program's: only the devices are
// served, as their interrupts would be.
void LinuxPlatform::waitForProgram(ForegroundProgram& program) {
    const auto check = program.endFd() >= 0 ? programCheckPeriod : programPollPeriod;
    while (!program.ended()) {
        countMachineTicks(Clock::now());
        machine_.deliverInterrupts(Poll::program);
        auto wake = Clock::now() + check;
        if (auto due = machine_.nextServiceTime()) wake = std::min(wake, *due);
        std::vector<pollfd> fds = devicePollSet(machine_);
        if (program.endFd() >= 0) fds.push_back({program.endFd(), POLLIN, 0});
        poll(fds.data(), fds.size(), millisecondsUntil(wake));
    }
    machine_.deliverInterrupts(Poll::program);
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
    show(true, Clock::now());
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
    deliver(Poll::key);
    if (keys_.empty()) return std::nullopt;
    KeyCode key = keys_.front();
    keys_.pop_front();
    return key;
}

std::optional<MouseEvent> LinuxPlatform::takeMouseEvent() {
    deliver(Poll::mouse);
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
// The terminal's pointer cannot be moved; the driver's position is set.
void LinuxPlatform::setMousePosition(std::uint16_t x, std::uint16_t y) {
    mouseX_ = x;
    mouseY_ = y;
}

MouseState LinuxPlatform::mouseState() { return {mouseX_, mouseY_, mouse_.held()}; }

// The coarse clock (a few milliseconds behind at most): the main loop asks
// on every pass, and the program shows the time to the minute.
DateTime LinuxPlatform::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    if (ts.tv_sec != clockSecond_) {
        localtime_r(&ts.tv_sec, &clockFields_);
        clockSecond_ = ts.tv_sec;
    }
    return dateTimeOf(clockFields_, static_cast<std::uint16_t>(ts.tv_nsec / 10000000));
}

// Keys pass the keyboard hook as they arrive, as the keyboard interrupt
// would run it; mouse reports become the driver's events.
void LinuxPlatform::takeTerminalInput(Clock::time_point now) {
    if (!terminal_.started()) return;
    lastInputRead_ = now;
    std::vector<KeyCode> keys;
    std::vector<MouseReport> reports;
    terminal_.readInput(keys, reports);
    for (KeyCode key : keys) {
        if (keyboardHook_ && keyboardHook_(key)) continue;
        keys_.push_back(key);
    }
    if (!mouseOn_) return;
    std::deque<MouseEvent> arrived;
    for (const MouseReport& report : reports) {
        mouse_.report(report, now, arrived);
        mouseX_ =
            static_cast<std::uint16_t>(std::clamp(report.column, 0, VideoMemory::columns - 1) * mouseUnitsPerCell);
        mouseY_ = static_cast<std::uint16_t>(std::clamp(report.row, 0, VideoMemory::rows - 1) * mouseUnitsPerCell);
    }
    mouse_.tick(now, arrived);
    for (const MouseEvent& event : arrived) {
        if (mouseHook_) mouseHook_(event);
        mouseEvents_.push_back(event);
    }
}

void LinuxPlatform::deliver(Poll at) {
    const bool passPoll = at == Poll::key || at == Poll::mouse;
    // The key and mouse polls of a busy loop time only the terminal's reads,
    // frames and ticks, on the coarse clock; the waits read the exact one.
    const auto now = passPoll ? coarseSteadyNow() : Clock::now();
    if (!passPoll || now - lastInputRead_ >= inputPeriod) takeTerminalInput(now);
    runDueTicks(now);
    machine_.deliverInterrupts(at);
    show(false, now);
}

void LinuxPlatform::show(bool now, Clock::time_point time) {
    if (!video_) return;
    if (!now && time - lastFrame_ < framePeriod) return;
    video_->finishDrawing();
    terminal_.render(*video_);
    lastFrame_ = time;
}

// The machine counts every tick: they pace the serial line while the
// logic's loop is held. After a long sleep the count goes on from now.
void LinuxPlatform::countMachineTicks(Clock::time_point now) {
    if (now - nextMachineTick_ > std::chrono::seconds(1)) nextMachineTick_ = now;
    while (now >= nextMachineTick_) {
        nextMachineTick_ += tickPeriod;
        machine_.countTick();
    }
}

// Without a timer hook no tick is due: the clock of ticks starts again
// when a hook is set, so none are made up for afterwards.
void LinuxPlatform::runDueTicks(Clock::time_point now) {
    countMachineTicks(now);
    if (!timerHook_) {
        nextTick_ = now + tickPeriod;
        return;
    }
    while (now >= nextTick_) {
        const Clock::time_point tick = nextTick_;
        nextTick_ += tickPeriod;
        if (timerHook_ && machine_.interruptsEnabled()) {
            lastHookTick_ = tick;
            dueTick_ = tick + tickPeriod * timerSlack_;
            timerHook_();
        }
    }
}

void LinuxPlatform::timerHookChanged() {
    timerSlack_ = 1;
    dueTick_ = {};
    nextTick_ = Clock::now() + tickPeriod;
}

// The due tick counts from the tick the hook last ran at, also when the
// slack is said between ticks.
void LinuxPlatform::setTimerSlack(std::uint16_t ticks) {
    timerSlack_ = std::max<std::uint16_t>(ticks, 1);
    dueTick_ = lastHookTick_ + tickPeriod * timerSlack_;
}

void LinuxPlatform::waitOnce(Clock::time_point deadline, Poll at) {
    const std::uint64_t interruptsBefore = machine_.interruptsRun();
    deliver(at);
    if (machine_.interruptsRun() != interruptsBefore || Clock::now() >= deadline) return;
    auto wake = deadline;
    // The hook's ticks before its due one are made up at the next wake-up.
    if (timerHook_) wake = std::min(wake, std::max(nextTick_, dueTick_));
    if (auto repeat = mouse_.nextRepeat(); repeat && mouseOn_) wake = std::min(wake, *repeat);
    if (auto due = machine_.nextServiceTime()) wake = std::min(wake, *due);
    if (wakeBy_) wake = std::min(wake, *wakeBy_);
    std::vector<pollfd> fds = devicePollSet(machine_);
    if (terminal_.started() && !terminal_.lent()) fds.push_back({terminal_.inputFd(), POLLIN, 0});
    if (wakeFd_ >= 0) fds.push_back({wakeFd_, POLLIN, 0});
    show(true, Clock::now());
    poll(fds.data(), fds.size(), millisecondsUntil(wake));
    if (wakeFd_ >= 0 && (fds.back().revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto taken = read(wakeFd_, &count, sizeof count);
    }
    if (wakeBy_ && Clock::now() >= *wakeBy_) wakeBy_.reset();
    deliver(at);
}

void LinuxPlatform::waitForEvent() {
    // Alert commands that ended are collected while the program is idle;
    // a busy program collects them at the next start.
    if (alertCommand_.running() > 0) alertCommand_.collectFinished();
    const std::uint64_t interruptsBefore = machine_.interruptsRun();
    deliver(Poll::wait);
    if (!keys_.empty() || !mouseEvents_.empty() || machine_.interruptsRun() != interruptsBefore) return;
    waitOnce(nextMinute(), Poll::wait);
}

void LinuxPlatform::presentScreen() { show(true, Clock::now()); }

// The delivery reads what the terminal holds first, so that keys typed up
// to now go too.
void LinuxPlatform::discardInput() {
    deliver(Poll::other);
    keys_.clear();
    mouseEvents_.clear();
}

void LinuxPlatform::delay(std::uint16_t milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < deadline) waitOnce(deadline, Poll::other);
}

// The tone lasts its time by the clock, with interrupts delivered as in
// any wait; without a sound device the terminal's bell rings instead and
// the rest of the tone's time is waited out (the failed open counts).
void LinuxPlatform::tone(std::uint16_t hertz, std::uint16_t milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    if (!speaker_.start(hertz, milliseconds)) {
        terminal_.bell();
        while (Clock::now() < deadline) waitOnce(deadline, Poll::other);
        return;
    }
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        waitOnce(std::min(deadline, now + toneFeedPeriod), Poll::other);
        speaker_.feed();
    }
    speaker_.finish();
}

}  // namespace molven::platform
