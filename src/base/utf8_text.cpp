#include "base/utf8_text.h"

#include "base/cp437.h"

namespace molven::base {

namespace {

constexpr std::uint8_t blank = ' ';

bool continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// The range the second byte of a sequence must lie in after its lead
// byte: narrower than 80h-BFh where a wider one would allow overlong
// forms (E0, F0), surrogates (ED) or values past U+10FFFF (F4).
bool secondByteFits(std::uint8_t lead, std::uint8_t b) {
    switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return continuation(b);
    }
}

std::uint8_t cellOf(char32_t c) { return cp437FromUnicode(c).value_or(unmappedGlyph); }

}  // namespace

std::string Utf8Decoder::start(std::uint8_t b) {
    // ASCII and stray continuation bytes stand for themselves; C0 and C1
    // would be overlong, F5 and above lie past U+10FFFF.
    if (b < 0xC2 || b > 0xF4) return std::string(1, static_cast<char>(b));
    need_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    value_ = b & (0x7F >> need_);
    bytes_[0] = b;
    have_ = 1;
    return {};
}

std::string Utf8Decoder::feed(std::uint8_t b) {
    if (have_ == 0) return start(b);
    const bool fits = have_ == 1 ? secondByteFits(bytes_[0], b) : continuation(b);
    if (!fits) {
        std::string cells = flush();
        return cells + start(b);
    }
    bytes_[have_++] = b;
    value_ = (value_ << 6) | (b & 0x3F);
    if (have_ < need_) return {};
    have_ = 0;
    return std::string(1, static_cast<char>(cellOf(value_)));
}

std::string Utf8Decoder::flush() {
    std::string cells(reinterpret_cast<const char*>(bytes_), static_cast<std::size_t>(have_));
    have_ = 0;
    return cells;
}

std::string displayCells(std::string_view bytes) {
    std::string cells;
    cells.reserve(bytes.size());
    Utf8Decoder decoder;
    std::size_t owed = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        const std::size_t before = cells.size();
        cells += decoder.feed(b);
        if (decoder.open()) continue;
        // Every byte fed so far is a cell now or is owed as a blank.
        owed = i + 1 - cells.size();
        if (owed > 0 && cells.size() > before && b == blank && i + 1 < bytes.size() && bytes[i + 1] == ' ') {
            cells.append(owed, ' ');
            owed = 0;
        }
    }
    cells += decoder.flush();
    cells.append(bytes.size() - cells.size(), ' ');
    return cells;
}

std::string utf8OfCp437(std::uint8_t c) {
    std::string out;
    appendUtf8(out, c < 0x80 ? char32_t{c} : cp437Glyphs[c]);
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace molven::base
