// A scripted stand-in for the machine, for tests.
//
// In: keys and mouse events (they arrive through the keyboard and mouse
// hooks at the next delivery point, as keystrokes do), the mouse driver's
// position and buttons, actions run one per idle wait (so a test can send
// node bytes between passes of the main loop), the clock, the printer
// status, and the program runner's result and what happens while the
// program runs.
// Out: everything the logic did, for the test to inspect: printed lines,
// tones, delays, printed characters and print jobs, mouse requests, the
// video memory.
// Changes of a link's state come from the machine's queue, where a test
// posts them (machine().postLinkEvent) or a UART on a real link does.
//
// Time moves only when the logic waits: an idle wait is one timer tick
// (55 ms), a delay or tone its own duration. When the script is exhausted
// and the logic keeps waiting, the fake throws `ScriptExhausted` so that a
// test never hangs.
#pragma once

#include "platform/pc_machine.h"
#include "platform/platform.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace molven::platform {

class FakePlatform final : public MachinePlatform {
public:
    struct Tone {
        std::uint16_t hertz;
        std::uint16_t milliseconds;
        bool operator==(const Tone&) const = default;
    };
    struct ScriptExhausted : std::runtime_error {
        ScriptExhausted() : std::runtime_error("fake platform: the script ran out while the program waits") {}
    };

    explicit FakePlatform(std::string directory = ".") : directory_(std::move(directory)) {}

    // --- script ---
    void pushKey(KeyCode key) { arrivingKeys_.push_back(key); }
    // Ordinary characters, each with character code only (scan code 0).
    void pushText(std::string_view text);
    void pushMouse(MouseEvent event) { arrivingMouse_.push_back(event); }
    // The driver's status as the mouse moves or its buttons go down.
    void setMouseButtons(std::uint8_t buttons) { mouseButtons_ = buttons; }
    // Runs at the next idle wait (one action per wait).
    void atIdle(std::function<void()> action) { idleActions_.push_back(std::move(action)); }
    void setNow(DateTime time) {
        now_ = time;
        elapsedMs_ = 0;
        shownCentis_ = noTimeShown;
    }
    void setEquipmentWord(std::uint16_t word) { equipmentWord_ = word; }
    void setPrinterStatus(std::uint8_t status) { printerStatus_ = status; }
    // How the printer command ended, as printerCommandEnd reports it.
    void setPrinterCommandEnd(std::optional<PrinterCommandEnd> end) { printerCommandEnd_ = end; }
    // The answer to a printed character while the status is ready
    // (`printerAccepted` unless set).
    void setPrintAnswer(std::uint8_t answer) { printAnswer_ = answer; }
    // Called with every character the printer takes, as it takes it.
    void setPrintHook(std::function<void(std::uint8_t)> hook) { printHook_ = std::move(hook); }
    // Called as each tone begins, with the screen as it is shown meanwhile.
    void setToneHook(std::function<void()> hook) { toneHook_ = std::move(hook); }
    // Called when the logic has the screen shown at once (presentScreen).
    void setPresentHook(std::function<void()> hook) { presentHook_ = std::move(hook); }
    void setProgramResult(int result) { programResult_ = result; }
    // Runs inside runProgram, as if the program did it (or the node sent
    // something meanwhile); interrupts are delivered after it.
    void whileProgramRuns(std::function<void()> action) { programAction_ = std::move(action); }
    // Whether startScreen finds a usable terminal; an unusable one is of a
    // type the system does not know.
    void setTerminalUsable(bool usable) {
        screenProblem_ = usable ? ScreenStart::Problem::none : ScreenStart::Problem::unknownTerminal;
    }
    // What startScreen reports.
    void setScreenProblem(ScreenStart::Problem problem) { screenProblem_ = problem; }
    void setEnvironment(std::string name, std::string value);
    // Whether the operator named an alert command.
    void setAlertCommandGiven(bool given) { alertCommandGiven_ = given; }
    // How many idle waits with nothing scripted are allowed before the fake throws.
    void setIdleLimit(int waits) { idleLimit_ = waits; }
    bool scriptDone() const {
        return arrivingKeys_.empty() && keys_.empty() && arrivingMouse_.empty() && mouseEvents_.empty() &&
               idleActions_.empty();
    }

    // --- what the logic did ---
    const std::vector<std::string>& printedLines() const { return printedLines_; }
    const std::vector<Tone>& tones() const { return tones_; }
    const std::vector<std::uint16_t>& delays() const { return delays_; }
    const std::string& printerOutput() const { return printerOutput_; }
    // Print jobs begun and ended, and whether one is open now.
    int printJobsBegun() const { return printJobsBegun_; }
    int printJobsEnded() const { return printJobsEnded_; }
    bool printJobOpen() const { return printJobOpen_; }
    const std::vector<std::string>& programsRun() const { return programsRun_; }
    // The fields of every alert command started, in order.
    const std::vector<std::vector<std::string>>& alertCommands() const { return alertCommands_; }
    bool screenStarted() const { return screenStarted_; }
    bool mouseStarted() const { return mouseStarted_; }
    bool mousePointerShown() const { return mousePointerShown_; }
    std::uint16_t mouseX() const { return mouseX_; }
    std::uint16_t mouseY() const { return mouseY_; }
    const VideoMemory* video() const { return video_; }
    bool hasKeyboardHook() const { return static_cast<bool>(keyboardHook_); }
    bool hasMouseHook() const { return static_cast<bool>(mouseHook_); }
    bool hasTimerHook() const { return static_cast<bool>(timerHook_); }
    // Milliseconds of fake time since the last setNow.
    std::uint64_t elapsedMilliseconds() const { return elapsedMs_; }

    // --- Platform ---
    void printLine(std::string_view line) override { printedLines_.emplace_back(line); }
    std::string currentDirectory() override { return directory_; }
    std::optional<std::string> environmentVariable(std::string_view name) override;
    int runProgram(const std::string& path) override;
    std::uint32_t randomNumber(std::uint32_t range) override;

    std::uint16_t equipmentWord() override { return equipmentWord_; }
    ScreenStart startScreen(const VideoMemory& video) override;
    void endScreen() override { screenStarted_ = false; }

    std::optional<KeyCode> takeKey() override;
    std::optional<MouseEvent> takeMouseEvent() override;
    void startMouse() override;
    void stopMouse() override;
    void showMousePointer() override { mousePointerShown_ = true; }
    void hideMousePointer() override { mousePointerShown_ = false; }
    void setMousePosition(std::uint16_t x, std::uint16_t y) override;
    MouseState mouseState() override { return {mouseX_, mouseY_, mouseButtons_}; }
    // Every tick comes on time here; the slack is kept for tests to read.
    void setTimerSlack(std::uint16_t ticks) override { timerSlack_ = ticks; }
    std::uint16_t timerSlack() const { return timerSlack_; }

    DateTime now() override;
    void waitForEvent() override;
    void delay(std::uint16_t milliseconds) override;
    // Runs the present hook; time does not move.
    void presentScreen() override;
    // Keys and mouse events pushed so far arrive (through the hooks) and are dropped.
    void discardInput() override;
    void tone(std::uint16_t hertz, std::uint16_t milliseconds) override;

    void beginPrintJob() override;
    void endPrintJob() override;
    std::uint8_t printerStatus() override { return printerStatus_; }
    std::uint8_t printCharacter(std::uint8_t c) override;
    std::optional<PrinterCommandEnd> printerCommandEnd() override { return printerCommandEnd_; }

    bool alertCommandGiven() override { return alertCommandGiven_; }
    void startAlertCommand(const std::vector<std::string>& fields) override { alertCommands_.push_back(fields); }

private:
    void timerHookChanged() override { timerSlack_ = 1; }
    // Keys arrive, hardware interrupts run; called at every poll and wait.
    void deliver(Poll at);
    void advance(std::uint64_t milliseconds);

    std::string directory_;
    std::deque<KeyCode> arrivingKeys_;
    std::deque<KeyCode> keys_;
    std::deque<MouseEvent> arrivingMouse_;
    std::deque<MouseEvent> mouseEvents_;
    std::deque<std::function<void()>> idleActions_;
    std::vector<std::pair<std::string, std::string>> environment_;
    DateTime now_{};
    std::uint64_t elapsedMs_ = 0;
    // The last time `now` worked out, for the hundredths since `now_` it
    // was for: the main loop asks on every pass, and time moves only in waits.
    static constexpr std::uint64_t noTimeShown = ~std::uint64_t{0};
    std::uint64_t shownCentis_ = noTimeShown;
    DateTime shown_{};
    std::uint64_t tickRemainderMs_ = 0;
    std::uint16_t equipmentWord_ = 0x0020;  // colour display
    std::uint8_t printerStatus_ = printerReady;
    std::optional<PrinterCommandEnd> printerCommandEnd_;
    std::uint8_t printAnswer_ = printerAccepted;
    int printJobsBegun_ = 0;
    int printJobsEnded_ = 0;
    bool printJobOpen_ = false;
    int programResult_ = 0;
    std::function<void()> programAction_;
    ScreenStart::Problem screenProblem_ = ScreenStart::Problem::none;
    int idleLimit_ = 1000;
    int idleWaits_ = 0;
    std::uint32_t randomState_ = 12345;

    std::vector<std::string> printedLines_;
    std::vector<Tone> tones_;
    std::vector<std::uint16_t> delays_;
    std::string printerOutput_;
    std::vector<std::string> programsRun_;
    bool alertCommandGiven_ = false;
    std::vector<std::vector<std::string>> alertCommands_;
    bool screenStarted_ = false;
    bool mouseStarted_ = false;
    bool mousePointerShown_ = false;
    std::uint16_t mouseX_ = 0;
    std::uint16_t mouseY_ = 0;
    std::uint8_t mouseButtons_ = 0;
    const VideoMemory* video_ = nullptr;
    std::uint16_t timerSlack_ = 1;
    std::function<void(std::uint8_t)> printHook_;
    std::function<void()> toneHook_;
    std::function<void()> presentHook_;
};

}  // namespace molven::platform
