/*
 * Rewrites a line for the console in one pass, byte by byte. The only state carried along is the
 * previous input byte, which tells a C1 tail from an ordinary high byte.
 */
#include "core/fatal_text.h"

#include "base/control_chars.h"

namespace molven::core {

namespace {

constexpr unsigned char del = base::ascii::DEL;
constexpr unsigned char utf8C1Lead = 0xC2;  // C2h 80h-9Fh: U+0080 to U+009F

bool isControl(unsigned char b) { return b < 0x20 || b == del; }
bool isC1Tail(unsigned char b) { return b >= 0x80 && b <= 0x9F; }

// "^@" .. "^_" for 00h-1Fh, "^?" for 7Fh.
void appendCaret(std::string& out, unsigned char b) {
    out += '^';
    out += static_cast<char>(b == del ? '?' : b + 0x40);
}

}  // namespace

std::string visibleFatalText(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    unsigned char previous = 0;
    for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (isControl(b)) {
            appendCaret(out, b);
        } else if (previous == utf8C1Lead && isC1Tail(b)) {
            out += "M-";
            // For C2h 9Bh the C2h is already copied as it is; 9Bh - 80h = 1Bh gives "^[", so
            // "M-^[" follows it.
            appendCaret(out, static_cast<unsigned char>(b - 0x80));
        } else {
            out += c;
        }
        previous = b;
    }
    return out;
}

}  // namespace molven::core
