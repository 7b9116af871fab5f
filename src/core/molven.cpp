#include "core/molven.h"

#include "core/exit_dialogue.h"

namespace molven::core {

namespace {

constexpr std::uint8_t breakVector = 0x1B;  // Ctrl-Break
constexpr std::uint16_t mouseMiddleX = 320;  // driver coordinates, 640 x 200
constexpr std::uint16_t mouseMiddleY = 100;

// The Ctrl-Break handler while the program runs: it does nothing, so the
// key neither stops the program nor is seen by it.
void breakHandler() {}

}  // namespace

Molven::Molven(platform::Platform& platform)
    : platform_(platform),
      startFolder_(platform.currentDirectory()),
      screen_(platform, settings_, messages_),
      statusLine_(platform, screen_, messages_, settings_, terminal_),
      toggles_(settings_, statusLine_) {
    lineAssembler_.setRedrawSpotWindow([this] { spotWindow_.redrawSpotWindow(); });
}

StartResult Molven::startUp() {
    if (auto fatal = readStartFiles()) return fatal;
    if (auto fatal = openSerialPort()) return fatal;
    if (auto fatal = prepareScreen()) return fatal;
    if (auto fatal = prepareLogs()) return fatal;
    drawMainScreen();
    return std::nullopt;
}

StartResult Molven::readStartFiles() {
    // 1. Every band is accepted until the configuration rejects some.
    settings_.bandEnabled.fill(true);
    settings_.bandEnabled[0] = false;
    // 2. The operator texts.
    if (auto fatal = config::loadMessageTable(startFolder_, messages_)) return fatal;
    // 3. The settings.
    if (auto fatal = config::readConfiguration(startFolder_, messages_, settings_)) return fatal;
    return std::nullopt;
}

StartResult Molven::openSerialPort() {
    // 4. The port; the node is sent Ctrl-C and CR.
    return serial_.openConfiguredPort();
}

StartResult Molven::prepareScreen() {
    // 5. Monochrome or colour display.
    screen_.setVideoSegment(ui::videoSegmentFor(platform_.equipmentWord()));
    // 6. The clock fields hold values from now on.
    statusLine_.refreshClock();
    // 7. The terminal is ours; the whole screen is cleared. A full-screen
    // program cannot run without a terminal that shows the screen.
    if (!platform_.startScreen(screen_.video())) {
        const std::string term = platform_.environmentVariable("TERM").value_or("");
        return FatalLine{"*** No usable terminal (TERM=" + term + ")...program aborted"};
    }
    screenTaken_ = true;
    screen_.setWindow(1, 1, ui::screenColumns, ui::screenRows);
    screen_.clearWindow();
    // 8. installSaver when Settings.saverOn.
    // 9. Ctrl-Break does nothing while the program runs.
    savedBreakVector_ = platform_.interruptVector(breakVector);
    platform_.setInterruptVector(breakVector, breakHandler);
    breakHandlerInstalled_ = true;
    // 10. The shared flags.
    saver_.saverActive = false;
    toggles_.printerOn = false;
    terminal_.terminalMode = false;
    statusLine_.printerGlyph = ui::printerOffGlyph;
    statusLine_.setLastShownMinute(ui::noMinuteShown);
    lineAssembler_.reset();
    // 11. recentRecords empty.
    lineAssembler_.recentRecords().clear();
    // 12. Screen images; the first 24 SpotList lines exist with the list.
    screen_.allocateImages();
    return std::nullopt;
}

StartResult Molven::prepareLogs() {
    // 13. readLogFolder and prepareLogFiles when DISK is on.
    if (!settings_.diskOn) return std::nullopt;
    statusLine_.readLogFolder();
    logging_.setLogFolder(statusLine_.logFolder());
    return logging_.prepareLogFiles();
}

void Molven::drawMainScreen() {
    // 14. The title line.
    statusLine_.writeTitleLine(messages_.titleText, true);
    // 15. Row 25 cleared in pair 7/8, then the status line.
    screen_.setWindow(1, ui::screenRows, ui::screenColumns, ui::screenRows);
    screen_.selectColors(7, 8);
    screen_.clearWindow();
    statusLine_.drawStatusLine(ui::StatusMode::normal);
    // 16. The spot window, rows 2 to 24, in pair 1/2.
    screen_.setWindow(1, 2, ui::screenColumns, 24);
    screen_.selectColors(1, 2);
    screen_.clearWindow();
    // 17. The mouse, its pointer shown in the middle of the screen.
    if (settings_.mouseOn) {
        platform_.startMouse();
        screen_.setMouseCursorShown(true);
        screen_.setMousePosition(mouseMiddleX, mouseMiddleY);
    }
    // 18. The first 24 SpotList lines blank in pair 1/2.
    spotList_.fillInitialLines(spotList_.pairAttribute(1, 2));
    // 19. Row 25 of the scroll-back image.
    const std::string text = ui::scrollStatusText(messages_);
    const std::uint8_t attribute =
        ui::attributeOf(settings_.colours[7], settings_.colours[8]);
    ui::ScreenImage& image = screen_.scrollBackImage();
    for (std::size_t k = 0; k < static_cast<std::size_t>(ui::screenColumns); ++k) {
        const std::size_t at = static_cast<std::size_t>(ui::cellOffset(static_cast<int>(k) + 1, ui::screenRows));
        image[at] = k < text.size() ? static_cast<std::uint8_t>(text[k]) : ' ';
        image[at + 1] = attribute;
    }
}

// --- the machine put back ---

void Molven::sendToNode(std::uint8_t byte) { serial_.sendByte(byte); }

void Molven::closeSerialPort() { serial_.closePort(); }

void Molven::removeSaverHooks() {}

void Molven::restoreBreakVector() {
    if (!breakHandlerInstalled_) return;
    platform_.setInterruptVector(breakVector, savedBreakVector_);
    breakHandlerInstalled_ = false;
}

void Molven::releaseBuffers() {
    screen_.releaseImages();
    spotList_.releaseLines();
}

void Molven::releaseTerminal() {
    if (!screenTaken_) return;
    platform_.endScreen();
    screenTaken_ = false;
}

int Molven::stopWithFatal(const FatalLine& fatal) {
    // A stop after the port was opened puts back what start-up installed,
    // as the exit does, and the terminal before the line is printed.
    closeSerialPort();
    if (screenTaken_) {
        platform_.stopMouse();
        if (settings_.saverOn) removeSaverHooks();
        restoreBreakVector();
        releaseBuffers();
    }
    releaseTerminal();
    platform_.printLine(fatal.text);
    return exitFatal;
}

int Molven::run() {
    if (auto fatal = startUp()) return stopWithFatal(*fatal);
    return mainLoop();
}

}  // namespace molven::core
