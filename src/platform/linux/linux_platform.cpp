#include "platform/linux/linux_platform.h"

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
}

LinuxPlatform::LinuxPlatform()
    : nextTick_(Clock::now() + tickPeriod),
      random_(static_cast<std::mt19937::result_type>(Clock::now().time_since_epoch().count())) {}

LinuxPlatform::~LinuxPlatform() { endScreen(); }

void LinuxPlatform::printLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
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

std::uint16_t LinuxPlatform::equipmentWord() { return 0x0020; }

void LinuxPlatform::startScreen(const VideoMemory& video) { (void)video; }

void LinuxPlatform::endScreen() {}

std::optional<KeyCode> LinuxPlatform::takeKey() {
    deliver();
    return std::nullopt;
}

std::optional<MouseEvent> LinuxPlatform::takeMouseEvent() {
    deliver();
    return std::nullopt;
}

void LinuxPlatform::startMouse() {}
void LinuxPlatform::stopMouse() {}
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
    DateTime d;
    d.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
    d.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
    d.day = static_cast<std::uint16_t>(tm.tm_mday);
    d.dayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
    d.hour = static_cast<std::uint16_t>(tm.tm_hour);
    d.minute = static_cast<std::uint16_t>(tm.tm_min);
    d.second = static_cast<std::uint16_t>(tm.tm_sec);
    d.hundredths = static_cast<std::uint16_t>(ts.tv_nsec / 10000000);
    return d;
}

void LinuxPlatform::deliver() {
    auto now = Clock::now();
    while (now >= nextTick_) {
        nextTick_ += tickPeriod;
        if (timerHook_ && machine_.interruptsEnabled()) timerHook_();
    }
    machine_.deliverInterrupts();
}

bool LinuxPlatform::waitOnce(Clock::time_point deadline) {
    deliver();
    auto now = Clock::now();
    if (now >= deadline) return false;
    auto wait = std::min(deadline, nextTick_) - now;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    std::vector<pollfd> fds;
    for (const WaitHandle& handle : machine_.waitHandles()) {
        short events = static_cast<short>((handle.readable ? POLLIN : 0) | (handle.writable ? POLLOUT : 0));
        fds.push_back({handle.fd, events, 0});
    }
    bool woken = poll(fds.data(), fds.size(), static_cast<int>(ms)) > 0;
    deliver();
    return woken;
}

void LinuxPlatform::waitForEvent() { waitOnce(nextTick_); }

void LinuxPlatform::delay(std::uint16_t milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < deadline) waitOnce(deadline);
}

void LinuxPlatform::tone(std::uint16_t hertz, std::uint16_t milliseconds) {
    (void)hertz;
    delay(milliseconds);
}

std::uint8_t LinuxPlatform::printerStatus() { return 0x30; }

std::uint8_t LinuxPlatform::printCharacter(std::uint8_t c) {
    (void)c;
    return 0x30;
}

}  // namespace molven::platform
