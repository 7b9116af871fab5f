// Blanks around the fields of a fixed-column line. A spot line's words
// are short and a few blanks apart, so a loop that stops at each word's
// end is mostly mispredicted branches: these look at eight bytes at once
// and find the first (or last) byte that is, or is not, a blank in one
// step. They run on every spot the watch list looks at.
#pragma once

#include "base/byte_words.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

namespace molven::base {

namespace blanks_detail {

inline std::uint64_t blankBytes(std::uint64_t word) { return bytesEqualTo(word, ' '); }
inline std::uint64_t otherBytes(std::uint64_t word) { return ~blankBytes(word) & eachByte(0x80); }

}  // namespace blanks_detail

// The first place at or after `at` that holds no blank; the end when none does.
inline std::size_t skipBlanks(std::string_view text, std::size_t at) {
    for (; at + 8 <= text.size(); at += 8) {
        if (const auto others = blanks_detail::otherBytes(wordAt(text.data() + at)); others != 0) {
            return at + firstByteOf(others);
        }
    }
    while (at < text.size() && text[at] == ' ') ++at;
    return at;
}

// The first blank at or after `at`; the end when there is none.
inline std::size_t nextBlank(std::string_view text, std::size_t at) {
    for (; at + 8 <= text.size(); at += 8) {
        if (const auto blanks = blanks_detail::blankBytes(wordAt(text.data() + at)); blanks != 0) {
            return at + firstByteOf(blanks);
        }
    }
    while (at < text.size() && text[at] != ' ') ++at;
    return at;
}

// `text` without blanks (spaces) at either end.
inline std::string_view trimBlanks(std::string_view text) {
    text.remove_prefix(std::min(skipBlanks(text, 0), text.size()));
    while (text.size() >= 8) {
        const auto others = blanks_detail::otherBytes(wordAt(text.data() + text.size() - 8));
        if (others != 0) {
            text.remove_suffix(static_cast<std::size_t>(std::countl_zero(others)) / 8);
            return text;
        }
        text.remove_suffix(8);
    }
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace molven::base
