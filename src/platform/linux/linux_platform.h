// The real machine: a Linux terminal, clock, speaker, the printer named
// by --printer and the emulated PC hardware (UARTs bound to host links)
// of `PcMachine`.
//
// Waiting: `waitForEvent` sleeps in poll() on the terminal and on every
// host link until input arrives, or until the first of: the next 18.2 Hz
// timer tick (only while a timer hook is set), a held button's next
// repeat, a device's next timed step, the next minute of the clock (which
// the status line shows), the time `wakeWithin` asked for. Without a timer
// hook the idle program therefore wakes only for input, for its links and
// once a minute. A worker thread (the rig's) ends the wait through
// `wakeFromAnyThread`, the one member another thread may call: it makes an
// eventfd readable that every wait polls.
//
// Delivery points (every poll and wait): keys and mouse reports are read
// from the terminal, each key passes the keyboard hook and each mouse
// event the mouse hook before it is queued, due timer ticks and device
// interrupts run, and the video memory is shown if it changed since the
// last frame: before every sleep, and while the program is busy at most
// every 10 ms, so that a burst of spots is not held up by drawing each
// one. Likewise the key and mouse polls of a busy loop read the terminal
// at most every millisecond: a read costs system calls, and a busy pass
// takes only one receive FIFO's worth of the line (uart16550.h), so a
// burst makes hundreds of thousands of passes; waits and delays always
// read it. Those polls time all this on the coarse clock (coarse_clock.h),
// the waits on the exact one. A wait that ran an interrupt returns at
// once, so that what the interrupt brought is taken up before the next
// sleep. Each delivery tells the machine which poll it is in
// (pc_machine.h), and the machine counts every 18.2 Hz tick, hook or not:
// they pace the emulated serial line.
//
// Running a program (the command interpreter): the terminal is lent to it
// (curses suspended, the rows above the cursor written on the normal
// screen, the program in the terminal's foreground; see
// foreground_program.h), and until it ends only the devices are served, so
// the links keep being read into the serial driver's buffer.
#pragma once

#include "platform/linux/alert_command.h"
#include "platform/linux/foreground_program.h"
#include "platform/linux/mouse_tracker.h"
#include "platform/linux/printer.h"
#include "platform/linux/speaker.h"
#include "platform/linux/terminal.h"
#include "platform/pc_machine.h"
#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>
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
    // The alert command named on the command line (none until set).
    void setAlertCommand(std::vector<std::string> words) { alertCommand_.bind(std::move(words)); }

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
    MouseState mouseState() override;
    void setTimerSlack(std::uint16_t ticks) override;

    DateTime now() override;
    void waitForEvent() override;
    void wakeWithin(std::uint32_t milliseconds) override;
    // Safe from any thread: the current or next wait returns.
    void wakeFromAnyThread();
    void delay(std::uint16_t milliseconds) override;
    void presentScreen() override;
    void discardInput() override;
    void tone(std::uint16_t hertz, std::uint16_t milliseconds) override;

    void beginPrintJob() override { printer_.beginJob(); }
    void endPrintJob() override { printer_.endJob(); }
    std::uint8_t printerStatus() override { return printer_.status(); }
    std::uint8_t printCharacter(std::uint8_t c) override { return printer_.print(c); }
    std::optional<PrinterCommandEnd> printerCommandEnd() override { return printer_.commandEnd(); }

    bool alertCommandGiven() override { return alertCommand_.given(); }
    void startAlertCommand(const std::vector<std::string>& fields) override { alertCommand_.start(fields); }

private:
    using Clock = std::chrono::steady_clock;

    // A new hook starts with every tick on time, its first a tick after
    // now by the exact clock (the busy loop's coarse one may lag behind).
    void timerHookChanged() override;

    // Takes terminal input, runs due timer ticks and device interrupts and
    // shows the screen; called at every poll and wait (`at` says which).
    void deliver(Poll at);
    void takeTerminalInput(Clock::time_point now);
    // Shows the video memory if it changed: `now`, or when the last frame
    // is older than the frame period at `time`.
    void show(bool now, Clock::time_point time);
    void countMachineTicks(Clock::time_point now);
    void runDueTicks(Clock::time_point now);
    // Delivers, then sleeps until input or `deadline`, or earlier when a
    // tick, a repeat or a device's step is due, and delivers what arrived.
    void waitOnce(Clock::time_point deadline, Poll at);

    // The terminal lent to a program and taken back.
    void lendTerminal();
    void takeTerminalBack();
    // Serves the devices until `program` ends.
    void waitForProgram(ForegroundProgram& program);

    Terminal terminal_;
    const VideoMemory* video_ = nullptr;  // shown from startScreen to endScreen
    std::deque<KeyCode> keys_;
    std::deque<MouseEvent> mouseEvents_;
    MouseTracker mouse_;
    bool mouseOn_ = false;
    Speaker speaker_;
    // The driver's pointer position (640 x 200): set by the program, moved by reports.
    std::uint16_t mouseX_ = 0;
    std::uint16_t mouseY_ = 0;
    Printer printer_;
    AlertCommand alertCommand_;
    // The hook's slack, and the tick the idle wait must wake for: the
    // slack-th after the tick the hook last ran at.
    std::uint16_t timerSlack_ = 1;
    Clock::time_point lastHookTick_{};
    Clock::time_point dueTick_{};
    Clock::time_point nextTick_;
    Clock::time_point nextMachineTick_{};
    Clock::time_point lastFrame_{};
    Clock::time_point lastInputRead_{};
    // The local time of the last second `now` was asked in: the main loop
    // asks on every pass, and the calendar changes only with the second.
    std::time_t clockSecond_ = -1;
    std::tm clockFields_{};
    std::mt19937 random_;
    // Readable while a worker's wake is not yet taken (-1 without one).
    int wakeFd_ = -1;
    std::optional<Clock::time_point> wakeBy_;
};

}  // namespace molven::platform
