// Blanks around the fields of a fixed-column line: a spot line is mostly
// blanks between its words, so they are passed eight at a time. These run
// on every spot the watch list looks at.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace molven::base {

namespace blanks_detail {
inline constexpr std::uint64_t eightBlanks = 0x2020202020202020ull;
inline bool eightBlanksAt(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word == eightBlanks;
}
}  // namespace blanks_detail

// The first place at or after `at` that holds no blank; the end when none does.
inline std::size_t skipBlanks(std::string_view text, std::size_t at) {
    while (at + 8 <= text.size() && blanks_detail::eightBlanksAt(text.data() + at)) at += 8;
    while (at < text.size() && text[at] == ' ') ++at;
    return at;
}

// `text` without blanks (spaces) at either end.
inline std::string_view trimBlanks(std::string_view text) {
    text.remove_prefix(std::min(skipBlanks(text, 0), text.size()));
    while (text.size() >= 8 && blanks_detail::eightBlanksAt(text.data() + text.size() - 8)) text.remove_suffix(8);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace molven::base
