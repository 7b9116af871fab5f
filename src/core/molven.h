// The whole program: owns the platform reference and every module's state,
// and wires the modules together. A test builds a complete program on the
// fake platform with one constructor call.
//
// Start-up runs in groups of steps, one function each, in their fixed
// order; then the main loop runs passes until the exit dialogue ends the
// program. A pass that finds nothing to do waits in the platform for the
// next event or tick instead of polling again at once.
#pragma once

#include "config/configuration.h"
#include "config/message_table.h"
#include "core/fatal.h"
#include "decode/line_assembler.h"
#include "logs/logging.h"
#include "platform/platform.h"
#include "serial/uart_driver.h"
#include "ui/screen.h"
#include "ui/screen_saver.h"
#include "ui/spot_window.h"
#include "ui/status_line.h"
#include "ui/terminal_mode.h"
#include "ui/toggles.h"

#include <cstdint>
#include <string>

namespace molven::core {

// What a key or a click of the main screen starts.
enum class Command : std::uint8_t {
    none,
    togglePrinter,
    toggleSound,
    exitDialogue,
    enterTerminalMode,
    leaveTerminalMode,
    showHelp,
    browseDxLog,
    browseWwvLog,
    searchCall,
    searchBand,
    searchRemark,
    searchSpotter,
    dosShell,
    countryLookup,
    scrollBack,
    scrollBackFromMark,  // the "V" mark: as if Up had been pressed
};

// Whether the program goes on after a key, a click or a pass.
enum class Outcome : std::uint8_t { idle, handled, exitProgram };

class Molven {
public:
    explicit Molven(platform::Platform& platform);
    Molven(const Molven&) = delete;
    Molven& operator=(const Molven&) = delete;

    // Start-up, then the main loop; returns the process exit status.
    int run();

    // The start-up steps; empty when the program may enter its main loop.
    StartResult startUp();
    // Passes of the main loop until the program ends; the exit status.
    int mainLoop();
    // One pass: clock, at most one key, at most one mouse event, the link.
    Outcome runPass();

    platform::Platform& platform() { return platform_; }
    const config::Settings& settings() const { return settings_; }
    const config::MessageTable& messages() const { return messages_; }
    serial::SerialPort& serialPort() { return serial_; }
    ui::Screen& screen() { return screen_; }
    ui::StatusLine& statusLine() { return statusLine_; }
    ui::Toggles& toggles() { return toggles_; }
    ui::TerminalMode& terminal() { return terminal_; }
    ui::ScreenSaver& saver() { return saver_; }
    std::uint8_t lastKeyCode() const { return lastKeyCode_; }
    // One byte from the node, as the main loop hands it on.
    void feedByte(std::uint8_t b) { lineAssembler_.feedByte(b); }
    decode::LineAssembler& lineAssembler() { return lineAssembler_; }
    logs::Logging& logging() { return logging_; }
    const ui::SpotList& spotList() const { return spotList_; }
    ui::SpotWindow& spotWindow() { return spotWindow_; }

    // --- the machine as the exit and a fatal stop put it back ---
    // Sends one byte to the node.
    void sendToNode(std::uint8_t byte);
    void closeSerialPort();
    void removeSaverHooks();
    void restoreBreakVector();
    // The screen images and every SpotList line.
    void releaseBuffers();
    // Gives the terminal back to the user (the last step before the end).
    void releaseTerminal();

private:
    // Steps 1-3: band flags, MESSAGES.TXT, MOLVEN.CFG.
    StartResult readStartFiles();
    // Step 4: the serial port, and Ctrl-C and CR to the node.
    StartResult openSerialPort();
    // Steps 5-12: display, clock, screen, saver, Ctrl-Break, flags, buffers.
    StartResult prepareScreen();
    // Step 13: the log folder and the log files when DISK is on.
    StartResult prepareLogs();
    // Steps 14-19: title line, status line, spot window, mouse, scroll-back row.
    void drawMainScreen();

    Outcome handleKey(platform::KeyCode key);
    Outcome handleMouse(const platform::MouseEvent& event);
    // Reads every byte the link holds into the line assembler; true when
    // there was one.
    bool drainSerial();
    Outcome runCommand(Command command);
    // The notice of a log append that failed, shown once per failure.
    void showAppendFailure(const logs::AppendFailure& failure);
    // The output window and colours of the main screen (or the terminal).
    void selectMainWindow();

    // Prints the fatal line, with the machine and terminal put back first.
    int stopWithFatal(const FatalLine& fatal);

    platform::Platform& platform_;
    std::string startFolder_;
    config::MessageTable messages_;
    config::Settings settings_;
    serial::SerialPort serial_{platform_, settings_, messages_};

    ui::Screen screen_;
    ui::TerminalMode terminal_;
    ui::ScreenSaver saver_;
    ui::StatusLine statusLine_;
    ui::Toggles toggles_;
    ui::SpotList spotList_{settings_};
    logs::Logging logging_{platform_, settings_, messages_, statusLine_.clockFields(), toggles_.printerOn};
    decode::LineAssembler lineAssembler_{settings_, spotList_, logging_, terminal_.terminalMode};
    ui::SpotWindow spotWindow_{platform_, screen_, spotList_, saver_, terminal_, messages_};

    std::uint8_t lastKeyCode_ = 0;
    std::uint8_t lastReceivedByte_ = 0;
    platform::InterruptHandler savedBreakVector_;
    bool breakHandlerInstalled_ = false;
    bool screenTaken_ = false;
};

}  // namespace molven::core
