// Looking for a text in any letter case (base/ascii.h's), as the alerts
// look for the operator's call in a spot line and for a mode word in a
// remark on every spot: the places of the text's first character, in
// either case, are found a block at a time (base/byte_block.h), and only
// there is the rest compared.
#pragma once

#include "base/ascii.h"
#include "base/byte_block.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace molven::base {

// Whether `text` holds `upper` (upper case, not empty) in any letter case
// at a place `fits(from)` takes (from counted from 0); the places are
// offered in order until one fits.
template <typename Fits>
bool holdsInAnyCase(std::string_view text, std::string_view upper, Fits fits) {
    if (upper.empty() || text.size() < upper.size()) return false;
    const auto first = static_cast<std::uint8_t>(upper.front());
    const auto lower = static_cast<std::uint8_t>(first >= 'A' && first <= 'Z' ? first + ('a' - 'A') : first);
    const ByteBlock firsts = blockOf(first);
    const ByteBlock lowers = blockOf(lower);
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t starts = text.size() - upper.size() + 1;
    for (std::size_t done = 0; done < starts; done += blockBytes) {
        std::uint32_t at = passingInBlock(
            bytes, text.size(), done, 0,
            [&](const std::uint8_t* block) {
                const ByteBlock b = blockAt(block);
                return passedBytes((b == firsts) | (b == lowers));
            },
            [&](std::uint8_t b) { return b == first || b == lower; });
        for (; at != 0; at &= at - 1) {
            const std::size_t from = done + static_cast<std::size_t>(std::countr_zero(at));
            if (from >= starts) break;
            if (std::equal(upper.begin() + 1, upper.end(), text.begin() + static_cast<std::ptrdiff_t>(from + 1),
                           [](char wanted, char c) { return upperAscii(c) == wanted; }) &&
                fits(from)) {
                return true;
            }
        }
    }
    return false;
}

inline bool holdsInAnyCase(std::string_view text, std::string_view upper) {
    return holdsInAnyCase(text, upper, [](std::size_t) { return true; });
}

}  // namespace molven::base
