// The PC's key codes by name: scan code * 256 + character code, extended
// keys (function keys, cursor keys, Alt-letters) with character 0.
//
// The logic matches extended keys by their scan code and ordinary keys
// by their character; the named full codes are for the few places (and
// the tests) that match a whole key.
#pragma once

#include "platform/platform.h"

#include <cstdint>

namespace molven::platform {

// Scan codes of the extended keys, as the BIOS reports them, and of the
// keys that type Esc, Backspace, Tab and Enter (their codes carry the
// character too).
namespace scan {
inline constexpr std::uint8_t esc = 0x01;
inline constexpr std::uint8_t backspace = 0x0E;
inline constexpr std::uint8_t tab = 0x0F;
inline constexpr std::uint8_t enter = 0x1C;
inline constexpr std::uint8_t altT = 0x14;
inline constexpr std::uint8_t altP = 0x19;
inline constexpr std::uint8_t altS = 0x1F;
inline constexpr std::uint8_t altG = 0x22;
inline constexpr std::uint8_t altX = 0x2D;
inline constexpr std::uint8_t altM = 0x32;
inline constexpr std::uint8_t f1 = 0x3B;
inline constexpr std::uint8_t f2 = 0x3C;
inline constexpr std::uint8_t f3 = 0x3D;
inline constexpr std::uint8_t f4 = 0x3E;
inline constexpr std::uint8_t f5 = 0x3F;
inline constexpr std::uint8_t f6 = 0x40;
inline constexpr std::uint8_t f7 = 0x41;
inline constexpr std::uint8_t f8 = 0x42;
inline constexpr std::uint8_t f9 = 0x43;
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t f11 = 0x85;
inline constexpr std::uint8_t f12 = 0x86;
inline constexpr std::uint8_t backTab = 0x0F;  // Shift-Tab
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t pageUp = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t pageDown = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
inline constexpr std::uint8_t alt1 = 0x78;  // Alt-2 to Alt-9 follow it
inline constexpr std::uint8_t alt0 = 0x81;
inline constexpr std::uint8_t altMinus = 0x82;
inline constexpr std::uint8_t altEquals = 0x83;
inline constexpr std::uint8_t altTab = 0xA5;
}  // namespace scan

// The scan code and character of a key code.
constexpr std::uint8_t scanCodeOf(KeyCode key) { return static_cast<std::uint8_t>(key >> 8); }
constexpr std::uint8_t characterOf(KeyCode key) { return static_cast<std::uint8_t>(key & 0xFF); }
// The code of an extended key.
constexpr KeyCode extendedKey(std::uint8_t scanCode) { return static_cast<KeyCode>(scanCode << 8); }

// Whole key codes matched as such.
namespace key {
inline constexpr KeyCode esc = 0x011B;
inline constexpr KeyCode enter = 0x1C0D;
inline constexpr KeyCode backspace = 0x0E08;
inline constexpr KeyCode ctrlC = 0x2E03;
inline constexpr KeyCode ctrlU = 0x1615;
inline constexpr KeyCode up = extendedKey(scan::up);
}  // namespace key

}  // namespace molven::platform
