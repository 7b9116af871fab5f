// The fields of a node frame, counted by the carets from the start of the
// record: field 1 is everything before the first caret, field k + 1 the text
// between the k-th and the (k + 1)-th caret. Only the first `Carets` carets
// count. A field whose closing caret is missing is empty, and so is every
// field after it.
#pragma once

#include "base/byte_block.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace molven::decode {

// fields[i] is field i + 2, for fields 2 to Carets.
template <std::size_t Carets>
std::array<std::string_view, Carets - 1> frameFields(std::string_view record) {
    std::array<std::size_t, Carets> caret{};
    std::size_t found = 0;
    // The carets of a block at a time, without a branch per character (a
    // caret comes every few of them).
    constexpr base::ByteBlock carets = base::blockOf('^');
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(record.data());
    for (std::size_t done = 0; done < record.size() && found < Carets; done += base::blockBytes) {
        std::uint32_t inBlock = base::passingInBlock(
            bytes, record.size(), done, 0,
            [&](const std::uint8_t* at) { return base::passedBytes(base::blockAt(at) == carets); },
            [](std::uint8_t b) { return b == '^'; });
        for (; inBlock != 0 && found < Carets; inBlock &= inBlock - 1) {
            caret[found++] = done + static_cast<std::size_t>(std::countr_zero(inBlock));
        }
    }
    std::array<std::string_view, Carets - 1> fields{};
    for (std::size_t k = 0; k + 1 < found; ++k) {
        fields[k] = record.substr(caret[k] + 1, caret[k + 1] - caret[k] - 1);
    }
    return fields;
}

}  // namespace molven::decode
