// The help page: a framed page over the main screen that lists every key
// of the main screen with its meaning, until Esc or a right click.
//
// The key names are fixed texts of exactly 10 characters, so every
// explanation starts in column 21; the explanations are message entries,
// so the page follows the language of MESSAGES.TXT. Positions are
// spot-window positions (row r is screen row r + 1). The page has no state
// of its own; it is saved over and put back through image slot 1.
#pragma once

#include "config/message_table.h"
#include "platform/platform.h"
#include "ui/screen.h"

#include <string>
#include <vector>

namespace molven::ui {

// One line of the page's key list: spot-window row, from column 11.
struct HelpLine {
    int row;
    std::string text;
};

// The rows 5 to 20 of the page, and 21 with the rig's keys.
std::vector<HelpLine> helpLines(const config::MessageTable& messages, bool rigKeys = false);

// F1: shows the page until Esc or a right click, then puts the main screen
// back with the spot window's colours and the cursor shown. With
// `rigKeys` (a rig to tune) the page names the rig's keys on a row more.
void showHelp(Screen& screen, platform::Platform& platform, const config::MessageTable& messages, bool rigKeys = false);

}  // namespace molven::ui
