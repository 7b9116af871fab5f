/*
 * Switches printing and sound, and sends record lines to the printer one character at a time. The
 * switching methods set the state and its glyph before they call statusChanged, so a redraw finds
 * both up to date. A failure travels through printerOn_: printChar clears it by way of
 * switchPrinterOff, and printLine reads it before each character.
 */
#include "ui/toggles.h"

#include "base/control_chars.h"
#include "ui/boxes.h"

namespace molven::ui {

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
    // The job was begun before the printer's answer was known, and printerOn_ is still false, so
    // it is ended here and not through switchPrinterOff.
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
        // Asked again for each character: if the third is refused, neither the fourth nor the
        // closing LF and CR go out.
        if (!printerOn_) return;
        printChar(static_cast<std::uint8_t>(c));
    }
    // LF before CR, as the line printer has always been sent them.
    if (printerOn_) printChar(base::ascii::LF);
    if (printerOn_) printChar(base::ascii::CR);
}

void Toggles::printChar(std::uint8_t c) {
    if (platform_.printCharacter(c) == platform::printerAccepted) return;
    switchPrinterOff();
    showPrinterNotReady();
}

// Begins no print job; togglePrinter has done that before it calls this.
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

// A spooler command that ended says how on a second line: its exit status
// or the signal that stopped it.
void Toggles::showPrinterNotReady() {
    using config::Message;
    const std::string& notReady = messages_.entry(Message::printerNotReady);
    // Without a command's end to tell of, the notice has one line; an end with number 2 adds a
    // second line closing with "2".
    const auto end = platform_.printerCommandEnd();
    if (!end) {
        showNoticeOverMainScreen(screen_, platform_, messages_, Notice::deviceFailure, {notReady}, terminal_.isOn());
        return;
    }
    const Message words =
        end->kind == platform::PrinterCommandEnd::Kind::exited ? Message::printerEnded : Message::printerStopped;
    const std::string how = messages_.entry(words) + " " + std::to_string(end->number);
    showNoticeOverMainScreen(screen_, platform_, messages_, Notice::deviceFailure, {notReady, how}, terminal_.isOn());
}

}  // namespace molven::ui
