// The exit dialogue: the only way the program ends once it runs.
#pragma once

#include "config/message_table.h"
#include "platform/platform.h"
#include "ui/screen.h"

namespace molven::core {

// Asks whether to end the program. On no the screen is back as it was and
// the result is false. On yes the result is true and the question stays on
// the screen: the caller then puts the machine back and the program ends
// with exit code 0.
bool exitDialogue(ui::Screen& screen, platform::Platform& platform, const config::MessageTable& messages);

}  // namespace molven::core
