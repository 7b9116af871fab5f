/*
 * Checks the way from a terminal's keys to the two-byte codes of a PC keyboard, and the CP437
 * table in both directions. Single keys go through pcKeyCode, which gives an empty result for a
 * key the PC cannot type. Lists of keys go through decodeKeys, where an Esc can merge with the key
 * after it. Both results are compared as hex text, so a failure prints the codes in the notation
 * of the tables.
 */
#include "base/cp437.h"
#include "platform/linux/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace molven::platform {
using base::cp437FromUnicode;
using base::cp437Glyphs;
namespace {

std::string hex(const std::vector<KeyCode>& codes) {
    std::string out;
    for (KeyCode c : codes) {
        // Four digits, a blank and the ending zero take six of these eight bytes. The codes 0x1E61
        // and 0x3200 become "1E61 3200 ", and an empty list stays an empty string.
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%04X ", c);
        out += buffer;
    }
    return out;
}

TerminalKey ch(char32_t c, std::uint8_t mods = modNone) { return TerminalKey::of(c, mods); }
TerminalKey named(NamedKey k, std::uint8_t mods = modNone) { return TerminalKey::of(k, mods); }

// The high byte tells the key and the low byte its character: a and A share 0x1E and differ in
// 0x61 and 0x41. Function and arrow keys have 0 as the low byte, and so do the Alt combinations,
// so Alt-X is 0x2D00 with or without Shift. A character beyond ASCII has 0 as the high byte and
// its CP437 byte below, as in 0x0082 for e acute.
TEST(KeyDecoder, SingleKeysBecomeTheirPcCodes) {
    struct Case {
        const char* what;
        TerminalKey key;
        KeyCode code;
    };
    const Case cases[] = {
        {"F1", named(NamedKey::F1), 0x3B00},
        {"F8", named(NamedKey::F8), 0x4200},
        {"F10", named(NamedKey::F10), 0x4400},
        {"F11", named(NamedKey::F11), 0x8500},
        {"Shift-F1", named(NamedKey::F1, modShift), 0x5400},
        {"Ctrl-F1", named(NamedKey::F1, modCtrl), 0x5E00},
        {"Alt-F1", named(NamedKey::F1, modAlt), 0x6800},
        {"Home", named(NamedKey::Home), 0x4700},
        {"Up", named(NamedKey::Up), 0x4800},
        {"PgUp", named(NamedKey::PageUp), 0x4900},
        {"Left", named(NamedKey::Left), 0x4B00},
        {"Right", named(NamedKey::Right), 0x4D00},
        {"End", named(NamedKey::End), 0x4F00},
        {"Down", named(NamedKey::Down), 0x5000},
        {"PgDn", named(NamedKey::PageDown), 0x5100},
        {"Ins", named(NamedKey::Insert), 0x5200},
        {"Del", named(NamedKey::Delete), 0x5300},
        {"Shift-Up is Up", named(NamedKey::Up, modShift), 0x4800},
        {"Ctrl-Left", named(NamedKey::Left, modCtrl), 0x7300},
        {"Ctrl-PgUp", named(NamedKey::PageUp, modCtrl), 0x8400},
        {"Backspace key", named(NamedKey::Backspace), 0x0E08},
        {"Ctrl-Backspace", named(NamedKey::Backspace, modCtrl), 0x0E7F},
        {"Shift-Tab", named(NamedKey::BackTab), 0x0F00},
        {"keypad Enter", named(NamedKey::KeypadEnter), 0x1C0D},
        {"Esc", ch(27), 0x011B},
        {"Enter", ch(13), 0x1C0D},
        {"Ctrl-Enter", ch(10), 0x1C0A},
        {"Backspace as DEL", ch(127), 0x0E08},
        {"Backspace as BS", ch(8), 0x0E08},
        {"Tab", ch(9), 0x0F09},
        {"a", ch('a'), 0x1E61},
        {"A", ch('A'), 0x1E41},
        {"x", ch('x'), 0x2D78},
        {"1", ch('1'), 0x0231},
        {"!", ch('!'), 0x0221},
        {"0", ch('0'), 0x0B30},
        {"space", ch(' '), 0x3920},
        {"backslash", ch('\\'), 0x2B5C},
        {"slash", ch('/'), 0x352F},
        {"tilde", ch('~'), 0x297E},
        {"Ctrl-A", ch(1), 0x1E01},
        {"Ctrl-C", ch(3), 0x2E03},
        {"Ctrl-Z", ch(26), 0x2C1A},
        {"Ctrl-backslash", ch(28), 0x2B1C},
        {"Ctrl-]", ch(29), 0x1B1D},
        {"Alt-X", ch('x', modAlt), 0x2D00},
        {"Alt-shift-X", ch('X', modAlt), 0x2D00},
        {"Alt-G", ch('g', modAlt), 0x2200},
        {"Alt-M", ch('m', modAlt), 0x3200},
        {"Alt-P", ch('p', modAlt), 0x1900},
        {"Alt-Q", ch('q', modAlt), 0x1000},
        {"Alt-Z", ch('z', modAlt), 0x2C00},
        {"Alt-1", ch('1', modAlt), 0x7800},
        {"Alt-9", ch('9', modAlt), 0x8000},
        {"Alt-0", ch('0', modAlt), 0x8100},
        {"Alt-minus", ch('-', modAlt), 0x8200},
        {"Alt-equals", ch('=', modAlt), 0x8300},
        {"Alt-Enter", ch(13, modAlt), 0x1C00},
        {"Alt-Backspace", ch(127, modAlt), 0x0E00},
        {"e acute", ch(0x00E9), 0x0082},
        {"pound", ch(0x00A3), 0x009C},
        {"box corner", ch(0x250C), 0x00DA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto code = pcKeyCode(c.key);
        // An empty result has to end the test here, since reading its code on the next line would
        // be undefined.
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(hex({*code}), hex({c.code}));
    }
}

TEST(KeyDecoder, KeysThePcCannotTypeAreDropped) {
    EXPECT_FALSE(pcKeyCode(ch(0x4E2D)).has_value());  // a CJK character
    // The smiley is the glyph of byte 0x01, so a bare search of the table would turn it into the
    // character of Ctrl-A.
    EXPECT_FALSE(pcKeyCode(ch(0x263A)).has_value());  // the smiley is no control code
    EXPECT_FALSE(pcKeyCode(ch(0x20AC)).has_value());  // the euro sign is not in CP437
}

// An Esc takes in only the one key after it: Esc, x, y gives Alt-x and then a plain y, 0x1579.
// Before another Esc it stands for itself, so in Esc, Esc, x the first gives 0x011B and the second
// makes Alt-x. When the key after it has no PC code, both are dropped and no lone Esc is left
// over.
TEST(KeyDecoder, EscFollowedAtOnceByAKeyIsAlt) {
    struct Case {
        const char* what;
        std::vector<TerminalKey> keys;
        std::vector<KeyCode> codes;
    };
    const Case cases[] = {
        {"lone Esc", {ch(27)}, {0x011B}},
        {"Alt-x", {ch(27), ch('x')}, {0x2D00}},
        {"Esc Esc", {ch(27), ch(27)}, {0x011B, 0x011B}},
        {"Esc then Alt-x", {ch(27), ch(27), ch('x')}, {0x011B, 0x2D00}},
        {"Alt-F1 as Esc F1", {ch(27), named(NamedKey::F1)}, {0x6800}},
        {"Alt-Up as Esc Up", {ch(27), named(NamedKey::Up)}, {0x9800}},
        {"letters then Alt", {ch('a'), ch(27), ch('m')}, {0x1E61, 0x3200}},
        {"Alt-x then a letter", {ch(27), ch('x'), ch('y')}, {0x2D00, 0x1579}},
        {"Esc with a key the PC lacks", {ch(27), ch(0x4E2D)}, {}},
        {"Ctrl-C and Ctrl-backslash", {ch(3), ch(28)}, {0x2E03, 0x2B1C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hex(decodeKeys(c.keys)), hex(c.codes));
    }
}

TEST(Cp437, GlyphsOfControlCodesAndMappingBack) {
    EXPECT_EQ(cp437Glyphs[0x00], U' ');
    EXPECT_EQ(cp437Glyphs[0x01], U'\u263A');
    EXPECT_EQ(cp437Glyphs[0x0E], U'\u266B');
    EXPECT_EQ(cp437Glyphs[0x18], U'\u2191');
    EXPECT_EQ(cp437Glyphs[0x19], U'\u2193');
    EXPECT_EQ(cp437Glyphs[0x7F], U'\u2302');
    EXPECT_EQ(cp437Glyphs[0xC4], U'\u2500');
    EXPECT_EQ(cp437Glyphs[0xF8], U'\u00B0');
    // This is the no-break space, not U+0020, so 0xFF can map back to itself and not to 0x20.
    EXPECT_EQ(cp437Glyphs[0xFF], U'\u00A0');
    // Every byte from 0x20 up comes back from its glyph, so the table has no
    // duplicate in the part typed characters map back through.
    for (unsigned b = 0x20; b < 0x100; ++b) {
        // The glyph of 0x7F is checked above in the forward direction only.
        if (b == 0x7F) continue;
        SCOPED_TRACE(b);
        EXPECT_EQ(cp437FromUnicode(cp437Glyphs[b]), std::optional<std::uint8_t>(b));
    }
}

}  // namespace
}  // namespace molven::platform
