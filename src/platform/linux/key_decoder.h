// What the terminal's keys become as PC key codes (scan code * 256 +
// character code, extended keys with character 0).
//
// The terminal layer reads keys as `TerminalKey`s: a Unicode character, or a
// named key that terminfo decoded, with the modifiers it reported. The
// decoding here knows no terminal library, so it is a table and a few rules
// that tests can run on their own:
// - a character keeps the scan code of its key on a US PC keyboard;
// - Ctrl-letters are their control codes (Ctrl-C = 2E03h), Ctrl-\ is 2B1Ch;
// - Esc followed at once by another key is that key with Alt (a terminal
//   sends Alt-X as ESC x); Alt-letters and Alt-digits become 0 and the
//   letter's or the digit row's Alt scan code (Alt-X = 2D00h, Alt-1 = 7800h);
// - the named keys take the PC's codes for them, per modifier.
#pragma once

#include "base/control_chars.h"
#include "platform/platform.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace molven::platform {

enum class NamedKey : std::uint8_t {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Home,
    Up,
    PageUp,
    Left,
    Right,
    End,
    Down,
    PageDown,
    Insert,
    Delete,
    Backspace,
    BackTab,
    KeypadEnter,
};
inline constexpr int namedKeyCount = static_cast<int>(NamedKey::KeypadEnter) + 1;

enum KeyModifier : std::uint8_t { modNone = 0, modShift = 1, modCtrl = 2, modAlt = 4 };

struct TerminalKey {
    bool named = false;
    char32_t character = 0;       // when !named: the Unicode character
    NamedKey key = NamedKey::F1;  // when named
    std::uint8_t modifiers = modNone;

    static TerminalKey of(char32_t c, std::uint8_t mods = modNone) { return {false, c, NamedKey::F1, mods}; }
    static TerminalKey of(NamedKey k, std::uint8_t mods = modNone) { return {true, 0, k, mods}; }
    bool isEscape() const { return !named && character == base::ascii::ESC && modifiers == modNone; }
};

// The PC code of one key, or nothing for a key the PC keyboard cannot type.
std::optional<KeyCode> pcKeyCode(const TerminalKey& key);

// The PC codes of keys that were all available at once, in order, with
// every Esc that is directly followed by another key (not a second Esc)
// folded into that key as Alt.
std::vector<KeyCode> decodeKeys(std::span<const TerminalKey> keys);

}  // namespace molven::platform
