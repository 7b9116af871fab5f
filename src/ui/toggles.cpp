#include "ui/toggles.h"

namespace molven::ui {

void Toggles::toggleSound() {
    settings_.soundOn = !settings_.soundOn;
    settings_.soundGlyph = settings_.soundOn ? soundOnGlyph : soundOffGlyph;
}

void Toggles::switchPrinterOn() {
    printerOn_ = true;
    printerGlyph_ = printerOnGlyph;
}

void Toggles::switchPrinterOff() {
    printerOn_ = false;
    printerGlyph_ = printerOffGlyph;
}

void Toggles::printLine(std::string_view line) {
    for (char c : line) platform_.printCharacter(static_cast<std::uint8_t>(c));
    platform_.printCharacter('\n');
    platform_.printCharacter('\r');
}

}  // namespace molven::ui
