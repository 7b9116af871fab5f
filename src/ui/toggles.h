// The printer and sound switches of the status line.
//
// The glyphs they show live with the status line (printerGlyph) and the
// settings (soundGlyph); each toggle changes its state and glyph together
// and redraws the status line.
#pragma once

#include "config/configuration.h"
#include "ui/status_line.h"

namespace molven::ui {

class Toggles {
public:
    Toggles(config::Settings& settings, StatusLine& statusLine) : settings_(settings), statusLine_(statusLine) {}

    // Alt-G or a click on the sound glyph; also in terminal mode.
    void toggleSound();

    bool printerOn = false;
    bool printerReady = false;

private:
    config::Settings& settings_;
    StatusLine& statusLine_;
};

}  // namespace molven::ui
