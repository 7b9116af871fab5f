// The whole program: owns the platform reference and every module's state,
// and wires the modules together. A test builds a complete program on the
// fake platform with one constructor call.
//
// Start-up runs in groups of steps, one function each, in their fixed
// order; then the main screen runs on the modal loop until the exit
// dialogue is answered yes. A pass that finds nothing to do waits in the
// platform for the next event or tick instead of polling again at once.
// Both ways out, the exit and a fatal stop at start-up, put the machine
// back through one routine, `putMachineBack`.
#pragma once

#include "base/start_result.h"
#include "config/configuration.h"
#include "config/message_table.h"
#include "core/record_path.h"
#include "decode/line_assembler.h"
#include "logs/logging.h"
#include "platform/platform.h"
#include "rig/rig_control.h"
#include "serial/uart_driver.h"
#include "ui/country_lookup_screen.h"
#include "ui/dos_shell.h"
#include "ui/log_browser.h"
#include "ui/modal_loop.h"
#include "ui/screen.h"
#include "ui/screen_saver.h"
#include "ui/spot_search_screen.h"
#include "ui/spot_window.h"
#include "ui/status_line.h"
#include "ui/terminal_mode.h"
#include "ui/toggles.h"
#include "watch/alert_setup.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace molven::core {

using base::exitFatal;
using base::exitNormal;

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
    searchWatchList,  // F8: the spots that alert
    dosShell,
    countryLookup,
    scrollBack,
    scrollBackFromMark,  // the "V" mark: as if Up had been pressed
};

// What one pass of the main screen came to.
enum class Outcome : std::uint8_t { idle, handled, exitProgram };

class Molven {
public:
    explicit Molven(platform::Platform& platform);
    Molven(const Molven&) = delete;
    Molven& operator=(const Molven&) = delete;

    // Start-up, then the main loop; returns the process exit status.
    int run();

    // A rig to tune from the spots (before `run`); without one nothing of
    // it shows. See rig_commands.cpp.
    void attachRig(rig::RigControl& rig, rig::ModeSetting modes);

    // The start-up steps; empty when the program may enter its main loop.
    base::StartResult startUp();
    // Passes of the main screen until the operator leaves; the exit status.
    int mainLoop();
    // One pass: clock, at most one key, at most one mouse event, the link.
    Outcome runPass();

    const config::Settings& settings() const { return settings_; }
    const config::MessageTable& messages() const { return messages_; }
    const serial::SerialPort& serialPort() const { return serial_; }
    const ui::Screen& screen() const { return screen_; }
    // The screen itself, for a test that places the cursor before a pass.
    ui::Screen& screen() { return screen_; }
    const ui::StatusLine& statusLine() const { return statusLine_; }
    // For a test that makes the clock's next minute show.
    ui::StatusLine& statusLine() { return statusLine_; }
    // Terminal mode, for a test of what keys and clicks do in it.
    ui::TerminalMode& terminal() { return terminal_; }
    const ui::SpotList& spotList() const { return spotList_; }
    const ui::ScreenSaver& saver() const { return saver_; }
    const RecordPath& recordPath() const { return recordPath_; }
    const watch::AlertSetup& alerts() const { return alerts_; }
    std::uint8_t lastKeyCode() const { return lastKeyCode_; }

private:
    // The band flags, MESSAGES.TXT, MOLVEN.CFG, WATCH.TXT.
    base::StartResult readStartFiles();
    // WATCH.TXT (and COUNTRY.DAT for it) from the start folder.
    base::StartResult readWatchFiles();
    // The serial port; the node is sent Ctrl-C and CR.
    base::StartResult openSerialPort();
    // Display, clock, terminal, screen saver, Ctrl-Break.
    base::StartResult prepareScreen();
    // The shared state as the main loop first finds it: the status line's
    // minute, the line assembler and the records' history empty.
    void resetSharedState();
    // The log folder and the log files when DISK is on.
    base::StartResult prepareLogs();
    // Title line, status line, spot window, mouse, the scroll-back's status row.
    void drawMainScreen();

    // The main screen as a screen of the modal loop, made once.
    ui::ModalScreen makeMainScreen();
    ui::Reaction handleKey(platform::KeyCode key);
    ui::Reaction handleMouse(const platform::MouseEvent& event);
    // Reads every byte the link holds into the line assembler, in runs;
    // true when there was one.
    bool drainSerial();
    // The links' changes of state into the spot window; true when there was one.
    bool showLinkStates();
    ui::Reaction runCommand(Command command);
    // What terminal mode draws on, its way to the node (the serial port)
    // and what it asks of the link.
    ui::TerminalMode::Parts makeTerminalParts();
    // The notice of a log append that failed, shown once per failure.
    void showAppendFailure(const logs::AppendFailure& failure);
    // The notice of a log put back after a PURGE or TRIM cut short.
    void showCutShortNotice(logs::LogFile file);

    // The rig (rig_commands.cpp): Alt-T and Alt-S, a click on a spot line,
    // and what the rig answered.
    std::optional<ui::Reaction> handleRigKey(std::uint8_t scanCode);
    std::optional<ui::Reaction> handleRigClick(int row);
    void tuneToSpot(const std::optional<rig::SpotFields>& spot);
    void tuneNewestSpot();
    void sendOwnSpot();
    bool sendLineToNode(std::string_view line);
    // Every result the rig has for the loop; true when there was one.
    bool takeRigResults();
    void showRigResult(const rig::RigResult& result);
    void showRigNotice(const std::string& text);
    // The notice goes after its few seconds.
    void expireRigNotice();

    enum class Ending : std::uint8_t { operatorLeft, fatalStop };
    // Everything the program took over, put back in one order; after the
    // exit the node is told that the operator has gone.
    void putMachineBack(Ending ending);
    // Prints the fatal line, with the machine and terminal put back first.
    int stopWithFatal(const base::FatalLine& fatal);
    // F9, with what the shell needs of the program: the Ctrl-Break vector
    // and the log files.
    ui::Reaction runShell();

    platform::Platform& platform_;
    std::string startFolder_;
    config::MessageTable messages_;
    config::Settings settings_;
    serial::SerialPort serial_{platform_, settings_, messages_};

    ui::Screen screen_;
    ui::TerminalMode terminal_;
    ui::ScreenSaver saver_{platform_, screen_, terminal_};
    ui::Toggles toggles_{platform_, settings_, screen_, messages_, terminal_};
    ui::StatusLine statusLine_;
    ui::SpotList spotList_{settings_};
    ui::SpotWindow spotWindow_{platform_, screen_, spotList_, saver_, terminal_, messages_};
    ui::LogBrowser logBrowser_{platform_, screen_, statusLine_, settings_, messages_};
    logs::Logging logging_{settings_, messages_, statusLine_.clockFields()};
    watch::AlertSetup alerts_;
    RecordPath recordPath_{
        {platform_, settings_, spotList_, spotWindow_, terminal_, toggles_, logging_, statusLine_, alerts_}};
    decode::LineAssembler lineAssembler_{settings_, recordPath_};
    ui::DosShell shell_{platform_, screen_, saver_, settings_, messages_};
    ui::TerminalMode::Parts terminalParts_{makeTerminalParts()};
    ui::SpotSearchScreen spotSearch_{platform_, screen_, statusLine_, settings_, messages_};
    ui::CountryLookupScreen countryLookup_{platform_, screen_, settings_, messages_, statusLine_.clockFields()};
    ui::ModalScreen mainScreen_;

    rig::RigControl* rig_ = nullptr;
    rig::ModeSetting rigModes_ = rig::ModeSetting::follow;
    // The rig without a split has been told once.
    bool noSplitTold_ = false;
    // When the rig's notice was put up, in hundredths of the day.
    std::optional<std::uint32_t> rigNoticeSince_;
    // The Alt-S box waits for the rig's frequency: "" when it cannot come.
    std::optional<std::string> frequencyForBox_;
    bool boxWaitsForFrequency_ = false;

    std::uint8_t lastKeyCode_ = 0;
    std::uint8_t lastReceivedByte_ = 0;
    // What one take from the ring buffer brings, as many bytes as it can hold.
    std::array<std::uint8_t, serial::ringBufferSize> drainBuffer_{};
    platform::InterruptHandler savedBreakVector_;
    bool breakHandlerInstalled_ = false;
    bool screenTaken_ = false;
    // A fatal line that ends the program from the main loop (the log files
    // after the shell); the loop is left and the line printed.
    base::StartResult pendingFatal_;
};

}  // namespace molven::core
