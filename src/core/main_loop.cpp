// The main screen on the modal loop: one pass reads the clock, at most one
// key, at most one mouse event and everything the link holds. Keys and
// clicks go through two tables to the commands they start; what matches
// nothing is dropped without a sound.
//
// Ctrl-C (2E03h) and Ctrl-\ arrive here as ordinary keys: outside
// terminal mode they are dropped like every other letter, so neither stops
// the program.
#include "core/exit_dialogue.h"
#include "core/molven.h"
#include "platform/key_codes.h"
#include "ui/boxes.h"
#include "ui/help_screen.h"

#include <array>
#include <span>

namespace molven::core {

namespace scan = platform::scan;
using ui::Reaction;

namespace {

// Extended keys by scan code. In terminal mode only the sound toggle acts.
struct KeyBinding {
    std::uint8_t scanCode;
    Command command;
    bool inTerminalMode;
};
constexpr std::array<KeyBinding, 17> keyTable = {{
    {scan::altP, Command::togglePrinter, false},      // Alt-P
    {scan::altG, Command::toggleSound, true},         // Alt-G
    {scan::altX, Command::exitDialogue, false},       // Alt-X
    {scan::altM, Command::enterTerminalMode, false},  // Alt-M
    {scan::f1, Command::showHelp, false},             // F1
    {scan::f2, Command::browseDxLog, false},          // F2
    {scan::f3, Command::browseWwvLog, false},         // F3
    {scan::f4, Command::searchCall, false},           // F4
    {scan::f5, Command::searchBand, false},           // F5
    {scan::f6, Command::searchRemark, false},         // F6
    {scan::f7, Command::searchSpotter, false},        // F7
    {scan::f8, Command::searchWatchList, false},      // F8
    {scan::f9, Command::dosShell, false},             // F9
    {scan::f10, Command::countryLookup, false},       // F10
    {scan::home, Command::scrollBack, false},         // Home
    {scan::up, Command::scrollBack, false},           // Up
    {scan::pageUp, Command::scrollBack, false},       // PgUp
}};

// How a click range depends on the length of an operator's word.
enum class Stretch : std::uint8_t {
    none,
    firstLessLeaveWord,  // the first column is `first` - length of the leave word
    lastPlusHelpWord,    // the last column is `last` + length of the help word
};

// Left-button targets; columns and rows from 1. The exit ranges of the
// status row come before the single columns, as they are tested first.
struct MouseTarget {
    std::uint8_t row;
    std::uint8_t first;
    std::uint8_t last;
    Stretch stretch;
    bool terminalMode;
    Command command;
};
constexpr std::array<MouseTarget, 17> mouseTable = {{
    {25, 74, 79, Stretch::firstLessLeaveWord, false, Command::exitDialogue},      // "Alt-X=" and the leave word
    {25, 76, 79, Stretch::firstLessLeaveWord, true, Command::leaveTerminalMode},  // the leave word and ":Esc"
    {25, 59, 59, Stretch::none, false, Command::scrollBackFromMark},              // "V"
    {25, 61, 61, Stretch::none, false, Command::enterTerminalMode},               // "M"
    {25, 63, 63, Stretch::none, false, Command::togglePrinter},                   // printer glyph
    {25, 65, 65, Stretch::none, false, Command::toggleSound},                     // sound glyph
    {25, 61, 61, Stretch::none, true, Command::leaveTerminalMode},                // "R"
    {25, 65, 65, Stretch::none, true, Command::toggleSound},                      // sound glyph
    {1, 2, 4, Stretch::lastPlusHelpWord, false, Command::showHelp},               // "F1=" and the help word
    {1, 11, 17, Stretch::none, false, Command::browseDxLog},                      // "F2=SH/D"
    {1, 20, 24, Stretch::none, false, Command::searchCall},                       // "F4=cs"
    {1, 26, 31, Stretch::none, false, Command::searchBand},                       // "F5=QRG"
    {1, 33, 38, Stretch::none, false, Command::searchRemark},                     // "F6=rem"
    {1, 40, 44, Stretch::none, false, Command::searchSpotter},                    // "F7=fm"
    {1, 48, 54, Stretch::none, false, Command::browseWwvLog},                     // "F3=SH/W"
    {1, 57, 62, Stretch::none, false, Command::dosShell},                         // "F9=sh" and the blank after it
    {1, 65, 78, Stretch::none, false, Command::countryLookup},                    // "F10=SH/COUNTRY"
}};

// F4 to F7: SHOW/DX by call, band, remark word or spotter.
constexpr search::SearchMode searchModeOf(Command command) {
    switch (command) {
    case Command::searchBand: return search::SearchMode::band;
    case Command::searchRemark: return search::SearchMode::remark;
    case Command::searchSpotter: return search::SearchMode::spotter;
    default: return search::SearchMode::callSign;
    }
}

bool inTarget(const MouseTarget& target, int column, int row, int leaveWord, int helpWord) {
    int first = target.first;
    int last = target.last;
    if (target.stretch == Stretch::firstLessLeaveWord) first -= leaveWord;
    if (target.stretch == Stretch::lastPlusHelpWord) last += helpWord;
    return row == target.row && column >= first && column <= last;
}

}  // namespace

ui::ModalScreen Molven::makeMainScreen() {
    return {
        // The clock, unless the screen is blanked.
        .startPass =
            [this] {
                if (!saver_.saverActive()) statusLine_.refreshClock();
                if (rig_) expireRigNotice();
                return Reaction::none;
            },
        .onKey = [this](platform::KeyCode key) { return handleKey(key); },
        .onMouse = [this](const platform::MouseEvent& event) { return handleMouse(event); },
        // Everything the link holds, the link's changes of state; a log
        // append that failed meanwhile is told, and at the first pass a
        // PURGE or TRIM that an earlier run did not finish.
        .endPass =
            [this] {
                const bool drained = drainSerial();
                const bool told = showLinkStates();
                const bool rigAnswered = rig_ && takeRigResults();
                if (auto failure = logging_.takeAppendFailureNotice()) showAppendFailure(*failure);
                if (auto cut = logging_.takeCutShortNotice()) showCutShortNotice(*cut);
                return drained || told || rigAnswered ? Reaction::handled : Reaction::none;
            },
    };
}

int Molven::mainLoop() {
    ui::runModal(platform_, mainScreen_);
    if (pendingFatal_) return stopWithFatal(*pendingFatal_);
    putMachineBack(Ending::operatorLeft);
    return exitNormal;
}

Outcome Molven::runPass() {
    const Reaction result = ui::runPass(platform_, mainScreen_);
    if (has(result, Reaction::leave)) {
        if (pendingFatal_) {
            stopWithFatal(*pendingFatal_);
        } else {
            putMachineBack(Ending::operatorLeft);
        }
        return Outcome::exitProgram;
    }
    return has(result, Reaction::handled) ? Outcome::handled : Outcome::idle;
}

Reaction Molven::handleKey(platform::KeyCode key) {
    const std::uint8_t character = platform::characterOf(key);
    const std::uint8_t scanCode = platform::scanCodeOf(key);
    if (character != 0) {
        lastKeyCode_ = character;
        // Ordinary keys mean something only in terminal mode, which sends
        // and echoes them.
        if (terminal_.isOn()) terminal_.typeKey(terminalParts_, character);
        return Reaction::handled;
    }
    // Stored before the command runs: the scroll-back reads which key opened it.
    lastKeyCode_ = scanCode;
    if (rig_ && !terminal_.isOn()) {
        if (auto reaction = handleRigKey(scanCode)) return *reaction;
    }
    for (const KeyBinding& binding : keyTable) {
        if (binding.scanCode != scanCode) continue;
        if (terminal_.isOn() && !binding.inTerminalMode) break;
        return runCommand(binding.command);
    }
    // The terminal's own keys: paging, and editing in line mode.
    if (terminal_.isOn()) terminal_.typeExtendedKey(terminalParts_, scanCode);
    return Reaction::handled;
}

Reaction Molven::handleMouse(const platform::MouseEvent& event) {
    if (event.kind == platform::MouseEvent::wheelUp || event.kind == platform::MouseEvent::wheelDown) {
        if (terminal_.isOn()) terminal_.turnWheel(terminalParts_, event.kind == platform::MouseEvent::wheelUp);
        return Reaction::handled;
    }
    if (event.kind != platform::MouseEvent::press) return Reaction::handled;
    if (event.buttons == 2) {
        return terminal_.isOn() ? runCommand(Command::leaveTerminalMode) : Reaction::handled;
    }
    if (event.buttons != 1) return Reaction::handled;
    const int column = event.column + 1;
    const int row = event.row + 1;
    if (rig_ && !terminal_.isOn()) {
        if (auto reaction = handleRigClick(row)) return *reaction;
    }
    const auto leaveWord = static_cast<int>(messages_.entry(config::Message::leaveWord).size());
    const auto helpWord = static_cast<int>(messages_.entry(config::Message::helpWord).size());
    for (const MouseTarget& target : mouseTable) {
        if (target.terminalMode != terminal_.isOn()) continue;
        if (inTarget(target, column, row, leaveWord, helpWord)) return runCommand(target.command);
    }
    return Reaction::handled;
}

bool Molven::drainSerial() {
    bool received = false;
    while (serial_.bytesAvailable() > 0) {
        const std::span<const std::uint8_t> run(drainBuffer_.data(), serial_.readBytes(drainBuffer_));
        received = true;
        lastReceivedByte_ = run.back();
        if (!terminal_.isOn()) {
            lineAssembler_.feedBytes(run);
            continue;
        }
        // Shown as it comes, before it is decoded, a byte at a time: a
        // record that a byte completes may ring the bell or show the
        // printer's notice, and the terminal shows meanwhile what came up
        // to that byte.
        for (const std::uint8_t b : run) {
            terminal_.echoReceivedByte(terminalParts_, b);
            lineAssembler_.feedByte(b);
        }
    }
    recordPath_.drawNewLines();
    // A record cut by a lost link is thrown away: the next session's bytes
    // come only after this, never joined to it. The UART holds them back
    // until the loss has been seen (uart_driver.h), so a drain that took
    // bytes leaves the look to the next drain that takes none, which comes
    // before any of them; a burst reads no modem status on each pass.
    if (!received && serial_.takeCarrierLoss()) lineAssembler_.reset();
    return received;
}

Reaction Molven::runCommand(Command command) {
    switch (command) {
    case Command::togglePrinter: toggles_.togglePrinter(); break;
    case Command::toggleSound: toggles_.toggleSound(); break;
    case Command::enterTerminalMode: terminal_.enterTerminalMode(terminalParts_); break;
    case Command::leaveTerminalMode: terminal_.leaveTerminalMode(terminalParts_); break;
    case Command::exitDialogue:
        if (exitDialogue(screen_, platform_, messages_)) return Reaction::leave;
        break;
    // The scroll-back and the spot log show the operator the alerts: the
    // title row's count of unseen ones goes.
    case Command::scrollBackFromMark:
        lastKeyCode_ = scan::up;
        spotWindow_.scrollBack(lastKeyCode_);
        recordPath_.clearUnseenAlerts();
        break;
    case Command::scrollBack:
        spotWindow_.scrollBack(lastKeyCode_);
        recordPath_.clearUnseenAlerts();
        break;
    case Command::browseDxLog:
        logBrowser_.run("DXINFO");
        recordPath_.clearUnseenAlerts();
        break;
    case Command::browseWwvLog: logBrowser_.run("WWVINFO"); break;
    case Command::showHelp: ui::showHelp(screen_, platform_, messages_, rig_ != nullptr); break;
    case Command::dosShell: return runShell();
    case Command::searchCall:
    case Command::searchBand:
    case Command::searchRemark:
    case Command::searchSpotter:
        spotSearch_.spotSearch(searchModeOf(command), logging_.filePath(logs::LogFile::DxInfo));
        break;
    case Command::searchWatchList:
        spotSearch_.watchSearch(alerts_.rules(), logging_.filePath(logs::LogFile::DxInfo));
        break;
    case Command::countryLookup:
        countryLookup_.countryLookup(logging_.countryFileOpen(), logging_.filePath(country::countryFileName));
        break;
    case Command::none: break;
    }
    return Reaction::handled;
}

// An append that failed is told once, until an append to that log works
// again: a notice in white on red with two tones, as long as the printer's,
// and the program goes on. It names the log and why ("a device, not a
// file"), the reason cut so that the line fits the screen.
void Molven::showAppendFailure(const logs::AppendFailure& failure) {
    using config::Message;
    const std::string head =
        std::string(logs::logFileName(failure.file)) + " " + messages_.entry(Message::cannotBeWritten) + " (";
    const std::string tail = "): " + messages_.entry(Message::recordNotLogged);
    const std::size_t room = ui::noticeTextWidth - std::min(ui::noticeTextWidth, head.size() + tail.size());
    const std::string text = head + failure.reason.substr(0, room) + tail;
    ui::showNoticeOverMainScreen(screen_, platform_, messages_, ui::Notice::deviceFailure, {text}, terminal_.isOn());
}

// A log whose PURGE or TRIM an earlier run did not finish was put back as
// it was before the command: a timed notice says so, naming the log.
void Molven::showCutShortNotice(logs::LogFile file) {
    const std::string text =
        std::string(logs::logFileName(file)) + ": " + messages_.entry(config::Message::rewriteCutShort);
    ui::showNoticeOverMainScreen(screen_, platform_, messages_, ui::Notice::logTimed, {text}, terminal_.isOn());
}

}  // namespace molven::core
