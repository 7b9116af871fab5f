// Terminal ("monitor") mode: rows 1 to 24 become a plain terminal on the
// node. While it is on, keys and clicks of the main loop mean other things
// and the spot window is not drawn.
#pragma once

namespace molven::ui {

class TerminalMode {
public:
    bool isOn() const { return on_; }
    void enter() { on_ = true; }
    void leave() { on_ = false; }

private:
    bool on_ = false;
};

}  // namespace molven::ui
