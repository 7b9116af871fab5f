#include "core/molven.h"

#include "base/control_chars.h"
#include "core/fatal_text.h"
#include "ui/boxes.h"

namespace molven::core {

namespace {

constexpr std::uint8_t breakVector = 0x1B;   // Ctrl-Break
constexpr std::uint16_t mouseMiddleX = 320;  // driver coordinates, 640 x 200
constexpr std::uint16_t mouseMiddleY = 100;

// The Ctrl-Break handler while the program runs: it does nothing, so the
// key neither stops the program nor is seen by it.
void breakHandler() {}

// The fatal line of a screen that cannot be started: what was missing,
// standard input or output as a terminal, or a terminal type the system
// knows (`term` is TERM, if it is set).
std::string screenFatalText(platform::ScreenStart::Problem problem, const std::optional<std::string>& term) {
    using Problem = platform::ScreenStart::Problem;
    switch (problem) {
    case Problem::inputNotATerminal: return "*** Standard input is not a terminal...program aborted";
    case Problem::outputNotATerminal: return "*** Standard output is not a terminal...program aborted";
    case Problem::neitherATerminal: return "*** Standard input and output are not terminals...program aborted";
    default: break;
    }
    const std::string named = term ? "TERM=" + *term : "TERM is not set";
    return "*** No usable terminal (" + named + ")...program aborted";
}

}  // namespace

Molven::Molven(platform::Platform& platform)
    : platform_(platform),
      startFolder_(platform.currentDirectory()),
      screen_(platform, settings_),
      statusLine_(platform, screen_, messages_, settings_, terminal_, toggles_),
      mainScreen_(makeMainScreen()) {
    // The switches change glyphs that the status line shows.
    toggles_.onStatusChange([this] { statusLine_.drawStatusLine(ui::StatusMode::normal); });
}

ui::TerminalMode::Parts Molven::makeTerminalParts() {
    return {
        .screen = screen_,
        .statusLine = statusLine_,
        .spotWindow = spotWindow_,
        .saver = saver_,
        .messages = messages_,
        .sendToNode = [this](std::uint8_t b) { serial_.sendByte(b); },
        .linkTraits = [this] { return platform_.linkTraits(settings_.port); },
        .linkUp = [this] { return serial_.carrierPresent(); },
    };
}

base::StartResult Molven::startUp() {
    if (auto fatal = readStartFiles()) return fatal;
    if (auto fatal = openSerialPort()) return fatal;
    if (auto fatal = prepareScreen()) return fatal;
    resetSharedState();
    // The screen images; the first 24 spot-list lines exist with the list.
    screen_.allocateImages();
    if (auto fatal = prepareLogs()) return fatal;
    drawMainScreen();
    return std::nullopt;
}

base::StartResult Molven::readStartFiles() {
    // Every band is accepted until the configuration rejects some.
    settings_.bandEnabled.fill(true);
    settings_.bandEnabled[0] = false;
    if (auto fatal = config::loadMessageTable(startFolder_, messages_)) return fatal;
    if (auto fatal = config::readConfiguration(startFolder_, messages_, settings_)) return fatal;
    return readWatchFiles();
}

base::StartResult Molven::readWatchFiles() {
    return alerts_.readWatchFiles(startFolder_, platform_.operatorCall(), platform_.alertCommandGiven(), messages_);
}

base::StartResult Molven::openSerialPort() { return serial_.openConfiguredPort(); }

base::StartResult Molven::prepareScreen() {
    screen_.setVideoSegment(ui::videoSegmentFor(platform_.equipmentWord()));
    // The clock fields hold values from now on.
    statusLine_.refreshClock();
    // The terminal is ours; the whole screen is cleared. A full-screen
    // program cannot run without a terminal that shows the screen.
    if (const platform::ScreenStart start = platform_.startScreen(screen_.video()); !start) {
        return base::FatalLine{screenFatalText(start.problem, platform_.environmentVariable("TERM"))};
    }
    screenTaken_ = true;
    screen_.setWindow(1, 1, ui::screenColumns, ui::screenRows);
    screen_.clearWindow();
    if (settings_.saverOn) saver_.installSaver(settings_.saverDelay);
    // Ctrl-Break does nothing while the program runs.
    savedBreakVector_ = platform_.interruptVector(breakVector);
    platform_.setInterruptVector(breakVector, breakHandler);
    breakHandlerInstalled_ = true;
    return std::nullopt;
}

void Molven::resetSharedState() {
    // The status line's clock draws at its first minute; the line and the
    // history start empty.
    statusLine_.setLastShownMinute(ui::noMinuteShown);
    lineAssembler_.reset();
    lineAssembler_.setOperatorCall(platform_.operatorCall());
    recordPath_.clearHistory();
}

base::StartResult Molven::prepareLogs() {
    if (!settings_.diskOn) return std::nullopt;
    statusLine_.readLogFolder();
    logging_.setLogFolder(statusLine_.logFolder());
    logging_.recoverCutShortRewrites();
    return logging_.prepareLogFiles();
}

void Molven::drawMainScreen() {
    using config::ColourRole;
    statusLine_.writeMainTitleLine();
    // The status row is cleared in its colours before the line is written.
    screen_.setWindow(1, ui::statusRow, ui::screenColumns, ui::statusRow);
    screen_.selectColors(ColourRole::titleStatus);
    screen_.clearWindow();
    statusLine_.drawStatusLine(ui::StatusMode::normal);
    screen_.selectSpotWindow();
    screen_.selectColors(ColourRole::spotWindow);
    screen_.clearWindow();
    // The mouse, its pointer shown in the middle of the screen.
    if (settings_.mouseOn) {
        platform_.startMouse();
        screen_.setMouseCursorShown(true);
        screen_.setMousePosition(mouseMiddleX, mouseMiddleY);
    }
    spotList_.fillInitialLines(spotList_.pairAttribute(ColourRole::spotWindow));
    // The status row of the scroll-back view, written once into its image.
    const std::string text = ui::scrollStatusText(messages_);
    const std::uint8_t attribute = screen_.attributeFor(ColourRole::titleStatus);
    ui::ScreenImage& image = screen_.scrollBackImage();
    for (std::size_t k = 0; k < static_cast<std::size_t>(ui::screenColumns); ++k) {
        const std::size_t at = static_cast<std::size_t>(ui::cellOffset(static_cast<int>(k) + 1, ui::statusRow));
        image[at] = k < text.size() ? static_cast<std::uint8_t>(text[k]) : ' ';
        image[at + 1] = attribute;
    }
}

// --- the machine put back ---

void Molven::putMachineBack(Ending ending) {
    screen_.releaseImages();
    spotList_.releaseLines();
    if (ending == Ending::operatorLeft) {
        serial_.sendByte(base::ascii::ETX);
        serial_.sendByte(base::ascii::CR);
    }
    serial_.closePort();
    if (screenTaken_) {
        platform_.stopMouse();
        // The screen the user gets back: blank, white on black, the cursor
        // shown at the top left.
        screen_.selectColors(ui::FixedColour::leaving);
        screen_.setWindow(1, 1, ui::screenColumns, ui::screenRows);
        screen_.showCursor();
        // With SCRSAVER 0 no hook was touched, and none is now.
        if (saver_.installed()) saver_.removeSaver();
        if (breakHandlerInstalled_) {
            platform_.setInterruptVector(breakVector, savedBreakVector_);
            breakHandlerInstalled_ = false;
        }
        screen_.clearWindow();
        platform_.endScreen();
        screenTaken_ = false;
    }
}

// The shell gives the Ctrl-Break vector back while the interpreter runs.
// A log file that cannot be prepared afterwards ends the program as at
// start-up: the loop is left and the fatal line printed.
ui::Reaction Molven::runShell() {
    const ui::ShellSurroundings around{
        .giveBackInterrupts = [this] { platform_.setInterruptVector(breakVector, savedBreakVector_); },
        .takeOverInterrupts = [this] { platform_.setInterruptVector(breakVector, breakHandler); },
        .prepareLogFiles = [this] { return logging_.prepareLogFiles(); },
    };
    pendingFatal_ = shell_.dosShell(around);
    if (pendingFatal_) return ui::Reaction::leave;
    // The operator may have edited WATCH.TXT in the shell. A file refused
    // now is told, and the watch list read before stays.
    if (auto refused = readWatchFiles()) {
        ui::showNoticeOverMainScreen(screen_, platform_, messages_, ui::Notice::logFailure, {refused->text},
                                     terminal_.isOn());
    }
    return ui::Reaction::handled;
}

int Molven::stopWithFatal(const base::FatalLine& fatal) {
    putMachineBack(Ending::fatalStop);
    // The line may carry bytes of the start files; none reaches the
    // terminal as a control code.
    platform_.printLine(visibleFatalText(fatal.text));
    return exitFatal;
}

int Molven::run() {
    if (auto fatal = startUp()) return stopWithFatal(*fatal);
    return mainLoop();
}
}  // namespace molven::core
