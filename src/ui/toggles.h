// The printer and sound switches of the status line, and the printer
// service: the readiness test, the printing of one record line character
// by character, and the notice of a printer that is not ready or fails.
//
// The printer's state and its glyph live here; the sound state and its
// glyph live in the settings (MOLVEN.CFG sets them, Alt-G changes them).
// A switch changes its state and its glyph together and then tells the
// owner through `onStatusChange`, who draws the status line again.
//
// Only exact answers count: status 90h is a ready printer, 10h after a
// character is a character taken. The first character the printer does not
// take switches printing off and shows the notice; the rest of that line
// is not sent. Switching printing on begins one print job of the platform,
// switching it off (by Alt-P or by a failure) ends it.
#pragma once

#include "config/configuration.h"
#include "config/message_table.h"
#include "platform/platform.h"
#include "ui/screen.h"
#include "ui/terminal_mode.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace molven::ui {

inline constexpr std::uint8_t printerOffGlyph = 23;
inline constexpr std::uint8_t printerOnGlyph = 'P';
using config::soundOffGlyph;
using config::soundOnGlyph;

class Toggles {
public:
    Toggles(platform::Platform& platform, config::Settings& settings, Screen& screen,
            const config::MessageTable& messages, const TerminalMode& terminal)
        : platform_(platform), settings_(settings), screen_(screen), messages_(messages), terminal_(terminal) {}

    // Called after every change of a glyph, and by the printer's status
    // test: the status line must be drawn again.
    void onStatusChange(std::function<void()> redraw) { statusChanged_ = std::move(redraw); }

    // Alt-P or a click on the printer glyph: printing off, or on if the
    // printer is ready (the notice otherwise).
    void togglePrinter();
    // Alt-G or a click on the sound glyph; also in terminal mode.
    void toggleSound();
    // Before each record is printed: a ready printer draws the status line
    // again; any other status changes nothing (a failure shows in printing).
    void printerStatusTest();
    // One display line to the printer, every character of it, then LF and
    // CR, as long as printing stays on.
    void printLine(std::string_view text);
    // The flag and glyph of printing, and the status line.
    void switchPrinterOn();
    void switchPrinterOff();
    // The printer-not-ready notice over the screen, with its two tones and
    // pause; the screen as it was afterwards.
    void showPrinterNotReady();

    bool printerOn() const { return printerOn_; }
    // What the last Alt-P found.
    bool printerReady() const { return printerReady_; }
    // "P" while printing is on, code 23 otherwise.
    std::uint8_t printerGlyph() const { return printerGlyph_; }

private:
    void printChar(std::uint8_t c);
    void statusChanged() const {
        if (statusChanged_) statusChanged_();
    }

    platform::Platform& platform_;
    config::Settings& settings_;
    Screen& screen_;
    const config::MessageTable& messages_;
    const TerminalMode& terminal_;
    std::function<void()> statusChanged_;
    bool printerOn_ = false;
    bool printerReady_ = false;
    std::uint8_t printerGlyph_ = printerOffGlyph;
};

}  // namespace molven::ui
