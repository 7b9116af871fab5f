// Any bytes from the terminal's keyboard, decoded into PC key codes.
//
// The terminal layer gets its keys from curses, which turns the escape
// sequences terminfo knows into named keys and UTF-8 into characters. The
// fuzzer stands in for that step with xterm's sequences (cursor and editing
// keys, F1 to F12, each with the modifier parameter 2 to 8) and a UTF-8
// reader that passes a broken byte on as a character of its own; anything
// else comes as one character per byte, as curses gives it. The first byte
// chooses whether DEL is the named Backspace key (terminfo's kbs) or a
// character.
//
// Checked: Esc is folded into the next key as documented; every code is a
// real PC key code (no 0, scan codes up to A5h); a key keeps its key's scan
// code with Ctrl, Shift and Alt; a character beyond ASCII becomes its
// CP437 byte with no scan code, or nothing; and no key but a control key
// types a control character.
#include "fuzz_support.h"

#include "base/cp437.h"
#include "platform/linux/key_decoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace {

using molven::fuzz::check;
using molven::platform::KeyCode;
using molven::platform::NamedKey;
using molven::platform::TerminalKey;
namespace platform = molven::platform;

// The key of "ESC O x", of "ESC [ x" and "ESC [ 1 ; m x" (cursor keys, F1
// to F4), and of "ESC [ n ~" and "ESC [ n ; m ~".
std::optional<NamedKey> letterKey(char introducer, char final) {
    if (final == 'M') return introducer == 'O' ? std::optional(NamedKey::KeypadEnter) : std::nullopt;
    if (final == 'Z') return introducer == '[' ? std::optional(NamedKey::BackTab) : std::nullopt;
    switch (final) {
    case 'A': return NamedKey::Up;
    case 'B': return NamedKey::Down;
    case 'C': return NamedKey::Right;
    case 'D': return NamedKey::Left;
    case 'H': return NamedKey::Home;
    case 'F': return NamedKey::End;
    case 'P': return NamedKey::F1;
    case 'Q': return NamedKey::F2;
    case 'R': return NamedKey::F3;
    case 'S': return NamedKey::F4;
    default: return std::nullopt;
    }
}

std::optional<NamedKey> tildeKey(int n) {
    constexpr std::pair<int, NamedKey> keys[] = {
        {1, NamedKey::Home},   {2, NamedKey::Insert},   {3, NamedKey::Delete}, {4, NamedKey::End},
        {5, NamedKey::PageUp}, {6, NamedKey::PageDown}, {7, NamedKey::Home},   {8, NamedKey::End},
        {15, NamedKey::F5},    {17, NamedKey::F6},      {18, NamedKey::F7},    {19, NamedKey::F8},
        {20, NamedKey::F9},    {21, NamedKey::F10},     {23, NamedKey::F11},   {24, NamedKey::F12},
    };
    for (const auto& [number, key] : keys)
        if (number == n) return key;
    return std::nullopt;
}

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4.
std::optional<std::uint8_t> modifiersOf(int parameter) {
    if (parameter < 2 || parameter > 8) return std::nullopt;
    const int bits = parameter - 1;
    return static_cast<std::uint8_t>(((bits & 1) ? platform::modShift : 0) | ((bits & 2) ? platform::modAlt : 0) |
                                     ((bits & 4) ? platform::modCtrl : 0));
}

// A named key at the start of `bytes` ("ESC [" or "ESC O" already seen at
// 0 and 1), with the number of bytes it takes.
std::optional<std::pair<TerminalKey, std::size_t>> namedSequence(std::string_view bytes) {
    int numbers[2] = {-1, -1};
    std::size_t count = 0;
    std::size_t i = 2;
    for (; i < bytes.size() && i < 10 && count < 2; ++i) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9') {
            numbers[count] = (numbers[count] < 0 ? 0 : numbers[count] * 10) + (c - '0');
        } else if (c == ';' && bytes[1] == '[') {
            ++count;
        } else {
            break;
        }
    }
    if (i >= bytes.size() || count == 2 || (bytes[1] == 'O' && i != 2)) return std::nullopt;
    const bool tilde = bytes[i] == '~';
    const auto key = tilde ? tildeKey(numbers[0]) : letterKey(bytes[1], bytes[i]);
    if (!key || (!tilde && numbers[0] > 1)) return std::nullopt;
    std::uint8_t mods = platform::modNone;
    if (count == 1) {
        const auto m = modifiersOf(numbers[1]);
        if (!m) return std::nullopt;
        mods = *m;
    }
    return std::pair{TerminalKey::of(*key, mods), i + 1};
}

// One UTF-8 character at the start of `bytes`, with its length; a byte
// that starts no well-formed sequence is a character of its own.
std::pair<char32_t, std::size_t> utf8Character(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (length == 1 || length > bytes.size() || lead > 0xF7) return {lead, 1};
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[k]);
        if ((next & 0xC0) != 0x80) return {lead, 1};
        c = c << 6 | (next & 0x3F);
    }
    return {c, length};
}

std::vector<TerminalKey> terminalKeys(std::string_view bytes, bool delIsBackspace) {
    std::vector<TerminalKey> keys;
    while (!bytes.empty()) {
        std::size_t used = 1;
        if (bytes.size() > 2 && bytes[0] == '\033' && (bytes[1] == '[' || bytes[1] == 'O')) {
            if (auto named = namedSequence(bytes)) {
                keys.push_back(named->first);
                bytes.remove_prefix(named->second);
                continue;
            }
        }
        if (bytes[0] == '\x7F' && delIsBackspace) {
            keys.push_back(TerminalKey::of(NamedKey::Backspace));
        } else {
            const auto [c, length] = utf8Character(bytes);
            keys.push_back(TerminalKey::of(c));
            used = length;
        }
        bytes.remove_prefix(used);
    }
    return keys;
}

// The keys as the decoder documents them: an Esc directly followed by a
// key other than Esc is that key with Alt.
std::vector<TerminalKey> foldedEscapes(std::span<const TerminalKey> keys) {
    std::vector<TerminalKey> folded;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].isEscape() && i + 1 < keys.size() && !keys[i + 1].isEscape()) {
            TerminalKey next = keys[++i];
            next.modifiers |= platform::modAlt;
            folded.push_back(next);
        } else {
            folded.push_back(keys[i]);
        }
    }
    return folded;
}

std::uint8_t scanOf(KeyCode code) { return static_cast<std::uint8_t>(code >> 8); }
std::uint8_t characterOf(KeyCode code) { return static_cast<std::uint8_t>(code & 0xFF); }
std::uint8_t plainScan(char32_t c) { return scanOf(platform::pcKeyCode(TerminalKey::of(c)).value_or(0)); }

bool isLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void checkNamedKey(const TerminalKey& key, KeyCode code) {
    const std::uint8_t character = characterOf(code);
    if (key.key == NamedKey::Backspace) {
        check(character == 0 || character == 8 || character == 0x7F);
    } else if (key.key == NamedKey::KeypadEnter) {
        check(character == 0 || character == 13);
    } else {
        check(character == 0);
    }
}

void checkCharacterKey(const TerminalKey& key, KeyCode code) {
    const char32_t c = key.character;
    const bool alt = (key.modifiers & platform::modAlt) != 0;
    const std::uint8_t character = characterOf(code);
    // Only a control key types a control character.
    if (c >= 32 && c != 127) check(character == 0 || (character >= 32 && character != 127));
    if (c >= 128) {
        check(scanOf(code) == 0 && character >= 0x80 && molven::base::cp437Glyphs[character] == c);
    } else if (isLetter(c)) {
        check(scanOf(code) == plainScan(c ^ 0x20) && character == (alt ? 0 : c));
    } else if (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 10 && c != 13) {
        check(scanOf(code) == plainScan('a' + c - 1) && character == c);
    } else if (c >= 32 && c < 127 && !alt) {
        check(character == c);
    }
}

void checkCode(const TerminalKey& key, KeyCode code) {
    check(code != 0 && scanOf(code) <= 0xA5);
    check(scanOf(code) != 0 || (!key.named && key.character >= 128));
    if (key.named) {
        checkNamedKey(key, code);
    } else {
        checkCharacterKey(key, code);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<TerminalKey> keys = terminalKeys(bytes, (data[0] & 1) != 0);
    const std::vector<KeyCode> decoded = platform::decodeKeys(keys);
    std::size_t next = 0;
    for (const TerminalKey& key : foldedEscapes(keys)) {
        const auto code = platform::pcKeyCode(key);
        if (!code) {
            // Only characters the PC cannot type give no code.
            check(!key.named && key.character >= 128);
            continue;
        }
        checkCode(key, *code);
        check(next < decoded.size() && decoded[next++] == *code);
    }
    check(next == decoded.size());
    return 0;
}
