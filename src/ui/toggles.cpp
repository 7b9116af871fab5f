#include "ui/toggles.h"

namespace molven::ui {

namespace {

constexpr std::uint8_t lineFeed = 10;
constexpr std::uint8_t carriageReturn = 13;
constexpr std::uint8_t noticeForeground = 15;  // white on red
constexpr std::uint8_t noticeBackground = 4;
constexpr std::uint16_t firstToneHertz = 1000;
constexpr std::uint16_t secondToneHertz = 800;
constexpr std::uint16_t toneMilliseconds = 700;
constexpr std::uint16_t noticeMilliseconds = 2000;

}  // namespace

void Toggles::togglePrinter() {
    if (printerOn_) {
        switchPrinterOff();
        return;
    }
    platform_.beginPrintJob();
    printerReady_ = platform_.printerStatus() == platform::printerReady;
    if (printerReady_) {
        switchPrinterOn();
        return;
    }
    platform_.endPrintJob();
    showPrinterNotReady();
}

void Toggles::toggleSound() {
    settings_.soundOn = !settings_.soundOn;
    settings_.soundGlyph = settings_.soundOn ? soundOnGlyph : soundOffGlyph;
    statusChanged();
}

void Toggles::printerStatusTest() {
    if (platform_.printerStatus() == platform::printerReady) switchPrinterOn();
}

void Toggles::printLine(std::string_view text) {
    for (char c : text) {
        if (!printerOn_) return;
        printChar(static_cast<std::uint8_t>(c));
    }
    // LF before CR, as the line printer has always been sent them.
    if (printerOn_) printChar(lineFeed);
    if (printerOn_) printChar(carriageReturn);
}

void Toggles::printChar(std::uint8_t c) {
    if (platform_.printCharacter(c) == platform::printerAccepted) return;
    switchPrinterOff();
    showPrinterNotReady();
}

void Toggles::switchPrinterOn() {
    printerGlyph_ = printerOnGlyph;
    printerOn_ = true;
    statusChanged();
}

void Toggles::switchPrinterOff() {
    printerGlyph_ = printerOffGlyph;
    printerOn_ = false;
    platform_.endPrintJob();
    statusChanged();
}

// The program does nothing else meanwhile, about 3.4 s; the link's bytes
// wait in the ring buffer.
void Toggles::showPrinterNotReady() {
    screen_.saveScreen(1);
    screen_.drawNotice(messages_.entry(config::Message::printerNotReady), noticeForeground, noticeBackground);
    platform_.tone(firstToneHertz, toneMilliseconds);
    platform_.tone(secondToneHertz, toneMilliseconds);
    platform_.delay(noticeMilliseconds);
    // The notice left the spot window as output window; the cursor saved
    // with the screen belongs to the main screen's window (the terminal's
    // rows in terminal mode).
    screen_.selectMainWindow(terminal_.isOn());
    screen_.restoreScreen(1);
    screen_.showCursor();
}

}  // namespace molven::ui
