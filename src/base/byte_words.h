// Eight bytes of a text as one word, for the scans that look for a few
// byte values in long runs of others: which bytes of the word are a given
// value comes out in one step, without a branch per byte.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace molven::base {

static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");

constexpr std::uint64_t eachByte(std::uint8_t b) { return 0x0101010101010101ull * b; }

inline std::uint64_t wordAt(const void* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The high bit of each byte of `word` that is `b`, and no other bit
// (exact: no carry runs from one byte into the next).
constexpr std::uint64_t bytesEqualTo(std::uint64_t word, std::uint8_t b) {
    const std::uint64_t x = word ^ eachByte(b);
    const std::uint64_t low7 = eachByte(0x7F);
    return ~(((x & low7) + low7) | x | low7);
}

// The place (0 to 7) of the first byte whose high bit `found` (not 0) has.
constexpr std::size_t firstByteOf(std::uint64_t found) { return static_cast<std::size_t>(std::countr_zero(found)) / 8; }

}  // namespace molven::base
