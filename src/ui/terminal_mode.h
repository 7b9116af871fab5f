// Terminal ("monitor") mode: rows 1 to 24 become a plain terminal on the
// node. While it is on, keys and clicks of the main loop mean other things
// and the spot window is not drawn.
#pragma once

namespace molven::ui {

struct TerminalMode {
    bool terminalMode = false;
};

}  // namespace molven::ui
