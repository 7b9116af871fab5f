#include "ui/modal_loop.h"

namespace molven::ui {

Reaction runPass(platform::Platform& platform, const ModalScreen& screen) {
    Reaction result = screen.startPass ? screen.startPass() : Reaction::none;
    if (auto key = platform.takeKey()) {
        result |= Reaction::handled;
        if (screen.onKey) result |= screen.onKey(*key);
    }
    const bool leftByKey = has(result, Reaction::leave);
    if (auto event = platform.takeMouseEvent()) {
        result |= Reaction::handled;
        if (!leftByKey && screen.onMouse) result |= screen.onMouse(*event);
    }
    if (!has(result, Reaction::leave) && screen.endPass) result |= screen.endPass();
    if (has(result, Reaction::redraw) && screen.redraw) screen.redraw();
    return result;
}

void runModal(platform::Platform& platform, const ModalScreen& screen) {
    for (;;) {
        const Reaction result = runPass(platform, screen);
        if (has(result, Reaction::leave)) return;
        if (!has(result, Reaction::handled)) platform.waitForEvent();
    }
}

}  // namespace molven::ui
