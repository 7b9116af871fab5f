/*
 * Runs a screen as passes over its handlers until one of them answers leave. runModal repeats
 * runPass and waits in the platform after a pass that handled nothing; the flags of a pass are
 * gathered in one Reaction, which decides what still runs in that pass. The yes/no and any-input
 * waits are small screens built on the same loop.
 */
#include "ui/modal_loop.h"

#include "base/control_chars.h"
#include "platform/key_codes.h"

#include <optional>

namespace molven::ui {

namespace {

constexpr std::uint8_t rightButton = 2;

}  // namespace

Reaction runPass(platform::Platform& platform, const ModalScreen& screen) {
    Reaction result = screen.startPass ? screen.startPass() : Reaction::none;
    if (auto key = platform.takeKey()) {
        result |= Reaction::handled;
        if (screen.onKey) result |= screen.onKey(*key);
    }
    // The flags of startPass are in here too, so its leave also drops the mouse event, though the
    // key has already gone to onKey.
    const bool leftByKey = has(result, Reaction::leave);
    if (auto event = platform.takeMouseEvent()) {
        result |= Reaction::handled;
        if (!leftByKey && screen.onMouse) result |= screen.onMouse(*event);
    }
    if (!has(result, Reaction::leave) && screen.endPass) result |= screen.endPass();
    // Drawn even when the pass leaves, if a handler asked for it.
    if (has(result, Reaction::redraw) && screen.redraw) screen.redraw();
    return result;
}

void runModal(platform::Platform& platform, const ModalScreen& screen) {
    for (;;) {
        const Reaction result = runPass(platform, screen);
        if (has(result, Reaction::leave)) return;
        // redraw alone does not count as handled: such a pass still waits for an event.
        if (!has(result, Reaction::handled)) platform.waitForEvent();
    }
}

bool waitYesNo(platform::Platform& platform, const config::MessageTable& messages, int yesColumn, int noColumn,
               int row) {
    const auto yes = static_cast<std::uint8_t>(messages.yesKey);
    const auto no = static_cast<std::uint8_t>(messages.noKey);
    std::optional<bool> answer;
    auto answered = [&answer](bool isYes) {
        answer = isYes;
        return Reaction::handled;
    };
    // Both events of a pass are read, also after a key answered: a later
    // answer in the same pass wins.
    const ModalScreen question{
        .onKey =
            [&](platform::KeyCode key) {
                const std::uint8_t c = platform::characterOf(key);
                if (c == 0) return Reaction::none;
                // Adding 32 gives the small letter of an ASCII capital: Y is 89, y is 121. No is
                // tested first, so it wins if both letters are the same.
                if (c == no || c == no + 32 || c == base::ascii::ESC) return answered(false);
                if (c == yes || c == yes + 32) return answered(true);
                return Reaction::none;
            },
        .onMouse =
            [&](const platform::MouseEvent& event) {
                if (event.kind != platform::MouseEvent::press) return Reaction::none;
                if (event.buttons == rightButton) return answered(false);
                if (event.row != row) return Reaction::none;
                if (event.column == noColumn) return answered(false);
                if (event.column == yesColumn) return answered(true);
                return Reaction::none;
            },
        .endPass = [&answer] { return answer ? Reaction::leave : Reaction::none; },
    };
    runModal(platform, question);
    // Set by now: leave comes only from endPass, and only once there is an answer.
    return *answer;
}

void waitAnyInput(platform::Platform& platform) {
    const ModalScreen anyInput{
        .onKey = [](platform::KeyCode) { return Reaction::leave; },
        .onMouse =
            [](const platform::MouseEvent& event) {
                return event.kind == platform::MouseEvent::press ? Reaction::leave : Reaction::none;
            },
    };
    runModal(platform, anyInput);
}

}  // namespace molven::ui
