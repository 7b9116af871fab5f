// Sixteen bytes as one block, for the scans that look for a few byte
// values among many others: which bytes of a block are one of them comes
// out as a mask of 16 bits, in a few steps and without a branch per byte.
// The compilers' vector extensions (GCC, Clang) make each step one
// instruction of the machine (SSE2 on x86-64), and the same code runs,
// lane by lane, where there is no such instruction.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace molven::base {

inline constexpr std::size_t blockBytes = 16;

using ByteBlock = std::uint8_t __attribute__((vector_size(blockBytes)));
// A test of each byte of a block: all ones in the bytes that pass, zero
// in the others (what comparing a block gives); tests are joined with |
// and &.
using BlockTest = std::int8_t __attribute__((vector_size(blockBytes)));

// A block of 16 bytes `b`, to compare blocks with.
constexpr ByteBlock blockOf(std::uint8_t b) { return ByteBlock{b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b}; }

// The 16 bytes from `at`, wherever it stands.
inline ByteBlock blockAt(const void* at) {
    ByteBlock block;
    std::memcpy(&block, at, sizeof block);
    return block;
}

// The bytes of the first halves of `a` and `b` in turn (a0 b0 a1 b1 ...),
// and of the second halves.
inline ByteBlock firstHalvesInTurn(ByteBlock a, ByteBlock b) {
    return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
inline ByteBlock secondHalvesInTurn(ByteBlock a, ByteBlock b) {
    return __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}

// Bit i for byte i of the block that passed.
inline std::uint32_t passedBytes(BlockTest test) {
#if defined(__SSE2__)
    return static_cast<std::uint32_t>(_mm_movemask_epi8(std::bit_cast<__m128i>(test)));
#else
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < blockBytes; ++i) mask |= static_cast<std::uint32_t>(test[i] != 0) << i;
    return mask;
#endif
}

// Copies `n` bytes, the short ones (most runs and fields) without a call:
// up to 16 bytes in two copies of a fixed size that overlap as needed,
// reading and writing nothing outside the n bytes. (An empty piece may
// have no data pointer at all, which memcpy must not be given.)
template <std::size_t size>
void copyFixed(char* to, const char* from) {
    std::array<char, size> bytes;
    std::memcpy(bytes.data(), from, size);
    std::memcpy(to, bytes.data(), size);
}
inline void copyBytes(char* to, const char* from, std::size_t n) {
    if (n > blockBytes) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        copyFixed<8>(to, from);
        copyFixed<8>(to + n - 8, from + n - 8);
    } else if (n >= 4) {
        copyFixed<4>(to, from);
        copyFixed<4>(to + n - 4, from + n - 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Of the `n` bytes from `at`, those that pass a test, a block at a time:
// `inBlock` gives the mask of the passing bytes of the block from a place,
// `passes` tells one byte. `passingInBlock` gives the mask for the block
// of bytes `done` to `done` + 15 (of those that are there): the block
// itself while a whole one is left; then, when the `behind` bytes before
// `at` may be read too, the block that ends with the n-th byte, shifted
// past the bytes before `done`; else a byte at a time. Nothing outside the
// n bytes and the `behind` bytes is read.
//
// `firstPassing` gives the place (0 to n) of the first that passes, n when
// none does.
template <typename InBlock, typename Passes>
std::uint32_t passingInBlock(const std::uint8_t* at, std::size_t n, std::size_t done, std::size_t behind,
                             InBlock inBlock, Passes passes) {
    if (n - done >= blockBytes) return inBlock(at + done);
    if (n + behind >= blockBytes) return inBlock(at + n - blockBytes) >> (blockBytes - (n - done));
    std::uint32_t passed = 0;
    for (std::size_t i = done; i < n; ++i) passed |= static_cast<std::uint32_t>(passes(at[i])) << (i - done);
    return passed;
}

template <typename InBlock, typename Passes>
std::size_t firstPassing(const std::uint8_t* at, std::size_t n, std::size_t behind, InBlock inBlock, Passes passes) {
    std::size_t done = 0;
    for (; n - done >= blockBytes; done += blockBytes) {
        if (const std::uint32_t found = inBlock(at + done)) {
            return done + static_cast<std::size_t>(std::countr_zero(found));
        }
    }
    if (done == n) return n;
    if (n + behind >= blockBytes) {
        const std::uint32_t found = inBlock(at + n - blockBytes) >> (blockBytes - (n - done));
        return found != 0 ? done + static_cast<std::size_t>(std::countr_zero(found)) : n;
    }
    for (; done < n; ++done) {
        if (passes(at[done])) return done;
    }
    return n;
}

}  // namespace molven::base
