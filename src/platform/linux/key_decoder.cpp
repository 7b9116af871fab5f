#include "platform/linux/key_decoder.h"

#include "base/control_chars.h"
#include "base/cp437.h"
#include "platform/key_codes.h"

#include <array>

namespace molven::platform {

namespace ascii = base::ascii;
using base::cp437FromUnicode;

namespace {

// Scan codes of the printable ASCII characters on a US keyboard (shifted
// characters share their key's code); 0 where no key types it.
constexpr std::array<std::uint8_t, 128> buildAsciiScan() {
    std::array<std::uint8_t, 128> t{};
    auto row = [&t](const char* keys, const char* shifted, std::uint8_t first) {
        for (std::uint8_t i = 0; keys[i]; ++i) {
            t[static_cast<unsigned char>(keys[i])] = static_cast<std::uint8_t>(first + i);
            t[static_cast<unsigned char>(shifted[i])] = static_cast<std::uint8_t>(first + i);
        }
    };
    row("1234567890-=", "!@#$%^&*()_+", 0x02);
    row("qwertyuiop[]", "QWERTYUIOP{}", 0x10);
    row("asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E);
    row("\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B);
    t[' '] = 0x39;
    return t;
}
constexpr std::array<std::uint8_t, 128> asciiScan = buildAsciiScan();
static_assert(asciiScan['a'] == 0x1E && asciiScan['/'] == 0x35);
static_assert(asciiScan['p'] == scan::altP && asciiScan['g'] == scan::altG && asciiScan['X'] == scan::altX &&
              asciiScan['m'] == scan::altM);

// Named keys: the full code with no modifier, then the extended scan codes
// with Shift, Ctrl and Alt (0: the PC has no code, the plain one is used).
struct NamedCodes {
    KeyCode plain;
    std::uint8_t shift, ctrl, alt;
};
constexpr std::array<NamedCodes, namedKeyCount> namedCodes = {{
    {extendedKey(scan::f1), 0x54, 0x5E, 0x68},     // F1
    {extendedKey(scan::f2), 0x55, 0x5F, 0x69},     // F2
    {extendedKey(scan::f3), 0x56, 0x60, 0x6A},     // F3
    {extendedKey(scan::f4), 0x57, 0x61, 0x6B},     // F4
    {extendedKey(scan::f5), 0x58, 0x62, 0x6C},     // F5
    {extendedKey(scan::f6), 0x59, 0x63, 0x6D},     // F6
    {extendedKey(scan::f7), 0x5A, 0x64, 0x6E},     // F7
    {extendedKey(scan::f8), 0x5B, 0x65, 0x6F},     // F8
    {extendedKey(scan::f9), 0x5C, 0x66, 0x70},     // F9
    {extendedKey(scan::f10), 0x5D, 0x67, 0x71},    // F10
    {extendedKey(scan::f11), 0x87, 0x89, 0x8B},    // F11
    {extendedKey(scan::f12), 0x88, 0x8A, 0x8C},    // F12
    {extendedKey(scan::home), 0, 0x77, 0x97},      // Home
    {extendedKey(scan::up), 0, 0x8D, 0x98},        // Up
    {extendedKey(scan::pageUp), 0, 0x84, 0x99},    // PgUp
    {extendedKey(scan::left), 0, 0x73, 0x9B},      // Left
    {extendedKey(scan::right), 0, 0x74, 0x9D},     // Right
    {extendedKey(scan::end), 0, 0x75, 0x9F},       // End
    {extendedKey(scan::down), 0, 0x91, 0xA0},      // Down
    {extendedKey(scan::pageDown), 0, 0x76, 0xA1},  // PgDn
    {extendedKey(scan::insert), 0, 0x92, 0xA2},    // Ins
    {extendedKey(scan::del), 0, 0x93, 0xA3},       // Del
    {key::backspace, 0, 0, scan::backspace},       // Backspace (Ctrl-Backspace is 0E7Fh, below)
    {extendedKey(scan::backTab), 0, 0, 0},         // Shift-Tab
    {key::enter, 0, 0, scan::enter},               // keypad Enter
}};

KeyCode code(std::uint8_t scanCode, std::uint8_t character) { return static_cast<KeyCode>(scanCode << 8 | character); }

std::optional<KeyCode> namedKeyCode(NamedKey key, std::uint8_t mods) {
    const NamedCodes& c = namedCodes[static_cast<std::size_t>(key)];
    if (key == NamedKey::Backspace && (mods & modCtrl)) return code(scan::backspace, ascii::DEL);
    std::uint8_t scanCode = (mods & modAlt) ? c.alt : (mods & modCtrl) ? c.ctrl : (mods & modShift) ? c.shift : 0;
    return scanCode ? code(scanCode, 0) : c.plain;
}

// Control characters: Esc, Enter, Tab, Backspace and the Ctrl-keys.
std::optional<KeyCode> controlKeyCode(std::uint8_t c, bool alt) {
    switch (c) {
    case ascii::ESC: return alt ? code(scan::esc, 0) : code(scan::esc, ascii::ESC);
    case ascii::CR: return alt ? code(scan::enter, 0) : code(scan::enter, ascii::CR);
    case ascii::LF: return code(scan::enter, ascii::LF);  // Ctrl-Enter
    case ascii::HT: return alt ? code(scan::altTab, 0) : code(scan::tab, ascii::HT);
    case ascii::BS: return alt ? code(scan::backspace, 0) : code(scan::backspace, ascii::BS);
    case ascii::NUL: return code(asciiScan['2'], 0);          // Ctrl-@ (Ctrl-2)
    case ascii::FS: return code(asciiScan['\\'], ascii::FS);  // Ctrl-backslash
    case ascii::GS: return code(asciiScan[']'], ascii::GS);   // Ctrl-]
    case ascii::RS: return code(asciiScan['6'], ascii::RS);   // Ctrl-^ (Ctrl-6)
    case ascii::US: return code(asciiScan['-'], ascii::US);   // Ctrl-_ (Ctrl-minus)
    default: break;
    }
    // Ctrl-A .. Ctrl-Z: the letter's key with the control code.
    return code(asciiScan[static_cast<unsigned char>('a' + c - 1)], c);
}

// Alt with a printable key: the digit row has its own Alt codes, every
// other key gives its scan code with character 0.
std::optional<KeyCode> altKeyCode(char32_t c) {
    if (c >= '1' && c <= '9') return code(static_cast<std::uint8_t>(scan::alt1 + (c - '1')), 0);
    if (c == '0') return code(scan::alt0, 0);
    if (c == '-' || c == '_') return code(scan::altMinus, 0);
    if (c == '=' || c == '+') return code(scan::altEquals, 0);
    if (c == ' ') return code(asciiScan[' '], ' ');
    std::uint8_t scanCode = asciiScan[static_cast<std::size_t>(c)];
    if (!scanCode) return std::nullopt;
    return code(scanCode, 0);
}

}  // namespace

std::optional<KeyCode> pcKeyCode(const TerminalKey& key) {
    if (key.named) return namedKeyCode(key.key, key.modifiers);
    char32_t c = key.character;
    bool alt = (key.modifiers & modAlt) != 0;
    if (c < 32) return controlKeyCode(static_cast<std::uint8_t>(c), alt);
    if (c == ascii::DEL) return controlKeyCode(ascii::BS, alt);  // the Backspace key of most terminals
    if (c < ascii::DEL) {
        if (alt) return altKeyCode(c);
        return code(asciiScan[static_cast<std::size_t>(c)], static_cast<std::uint8_t>(c));
    }
    // A character beyond ASCII: its CP437 byte, typed with no scan code.
    auto byte = cp437FromUnicode(c);
    if (!byte) return std::nullopt;
    return code(0, *byte);
}

std::vector<KeyCode> decodeKeys(std::span<const TerminalKey> keys) {
    std::vector<KeyCode> out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        TerminalKey key = keys[i];
        if (key.isEscape() && i + 1 < keys.size() && !keys[i + 1].isEscape()) {
            key = keys[++i];
            key.modifiers |= modAlt;
        }
        if (auto pc = pcKeyCode(key)) out.push_back(*pc);
    }
    return out;
}

}  // namespace molven::platform
