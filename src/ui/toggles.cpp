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
    if (printerOn_) printChar(base::ascii::LF);
    if (printerOn_) printChar(base::ascii::CR);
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

void Toggles::showPrinterNotReady() {
    showNoticeOverMainScreen(screen_, platform_, messages_, Notice::deviceFailure,
                             {messages_.entry(config::Message::printerNotReady)}, terminal_.isOn());
}

}  // namespace molven::ui
