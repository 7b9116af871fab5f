// The printer and sound switches of the status line, and the printing of
// an accepted record.
//
// The printer's state and its glyph live here; the sound state and its
// glyph live in the settings (MOLVEN.CFG sets them, Alt-G changes them).
// A toggle changes the state and its glyph together; the caller redraws
// the status line.
#pragma once

#include "config/configuration.h"
#include "platform/platform.h"

#include <cstdint>
#include <string_view>

namespace molven::ui {

inline constexpr std::uint8_t printerOffGlyph = 23;
inline constexpr std::uint8_t printerOnGlyph = 'P';
using config::soundOffGlyph;
using config::soundOnGlyph;

class Toggles {
public:
    Toggles(platform::Platform& platform, config::Settings& settings) : platform_(platform), settings_(settings) {}

    // Alt-G or a click on the sound glyph; also in terminal mode.
    void toggleSound();
    // Printing on or off, with its glyph.
    void switchPrinterOn();
    void switchPrinterOff();
    // One display line to the printer, then LF and CR.
    void printLine(std::string_view line);

    bool printerOn() const { return printerOn_; }
    bool printerReady() const { return printerReady_; }
    // "P" while printing is on, code 23 otherwise.
    std::uint8_t printerGlyph() const { return printerGlyph_; }

private:
    platform::Platform& platform_;
    config::Settings& settings_;
    bool printerOn_ = false;
    bool printerReady_ = false;
    std::uint8_t printerGlyph_ = printerOffGlyph;
};

}  // namespace molven::ui
