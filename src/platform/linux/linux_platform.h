// The real machine: a Linux terminal, clock, speaker, the printer named
// by --printer and the emulated PC hardware (UARTs bound to host links)
// of `PcMachine`.
//
// Waiting: `waitForEvent` sleeps in poll() on the terminal and on every
// host link until input arrives or the next 18.2 Hz timer tick is due, so
// the program sits idle while nothing happens.
//
// Delivery points (every poll and wait): keys and mouse reports are read
// from the terminal, each key passes the keyboard hook before it is queued,
// due timer ticks and device interrupts run, and the video memory is shown
// if it changed since the last frame.
#pragma once

#include "platform/linux/mouse_tracker.h"
#include "platform/linux/printer.h"
#include "platform/linux/speaker.h"
#include "platform/linux/terminal.h"
#include "platform/pc_machine.h"
#include "platform/platform.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <random>

namespace molven::platform {

class LinuxPlatform final : public MachinePlatform {
public:
    LinuxPlatform();
    ~LinuxPlatform() override;
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    // The printer named on the command line (none until set).
    void setPrinter(PrinterBinding binding) { printer_.bind(std::move(binding)); }

    void printLine(std::string_view line) override;
    std::string currentDirectory() override;
    std::optional<std::string> environmentVariable(std::string_view name) override;
    int runProgram(const std::string& path) override;
    std::uint32_t randomNumber(std::uint32_t range) override;

    std::uint16_t equipmentWord() override;
    ScreenStart startScreen(const VideoMemory& video) override;
    void endScreen() override;

    std::optional<KeyCode> takeKey() override;
    std::optional<MouseEvent> takeMouseEvent() override;
    void startMouse() override;
    void stopMouse() override;
    void showMousePointer() override;
    void hideMousePointer() override;
    void setMousePosition(std::uint16_t x, std::uint16_t y) override;
    void setKeyboardHook(KeyboardHook hook) override { keyboardHook_ = std::move(hook); }
    void setTimerHook(TimerHook hook) override { timerHook_ = std::move(hook); }

    DateTime now() override;
    void waitForEvent() override;
    void delay(std::uint16_t milliseconds) override;
    void tone(std::uint16_t hertz, std::uint16_t milliseconds) override;

    void beginPrintJob() override { printer_.beginJob(); }
    void endPrintJob() override { printer_.endJob(); }
    std::uint8_t printerStatus() override { return printer_.status(); }
    std::uint8_t printCharacter(std::uint8_t c) override { return printer_.print(c); }

private:
    using Clock = std::chrono::steady_clock;

    // Takes terminal input, runs due timer ticks and device interrupts and
    // shows the screen; called at every poll and wait.
    void deliver();
    void takeTerminalInput();
    // Sleeps until input, the next tick or `deadline`, whichever comes
    // first, and delivers what arrived; true when input woke it.
    bool waitOnce(Clock::time_point deadline);

    Terminal terminal_;
    const VideoMemory* video_ = nullptr;  // shown from startScreen to endScreen
    std::deque<KeyCode> keys_;
    std::deque<MouseEvent> mouseEvents_;
    MouseTracker mouse_;
    bool mouseOn_ = false;
    Speaker speaker_;
    Printer printer_;
    KeyboardHook keyboardHook_;
    TimerHook timerHook_;
    Clock::time_point nextTick_;
    std::mt19937 random_;
};

}  // namespace molven::platform
