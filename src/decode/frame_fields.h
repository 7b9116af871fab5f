// The fields of a node frame, counted by the carets from the start of the
// record: field 1 is everything before the first caret, field k + 1 the text
// between the k-th and the (k + 1)-th caret. Only the first `Carets` carets
// count. A field whose closing caret is missing is empty, and so is every
// field after it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace molven::decode {

// fields[i] is field i + 2, for fields 2 to Carets.
template <std::size_t Carets>
std::array<std::string_view, Carets - 1> frameFields(std::string_view record) {
    std::array<std::size_t, Carets> caret{};
    std::size_t found = 0;
    // find is memchr: a caret comes every few characters, and a test of
    // each character would guess wrong at most of them.
    for (std::size_t at = record.find('^'); at != std::string_view::npos && found < Carets;
         at = record.find('^', at + 1)) {
        caret[found++] = at;
    }
    std::array<std::string_view, Carets - 1> fields{};
    for (std::size_t k = 0; k + 1 < found; ++k) {
        fields[k] = record.substr(caret[k] + 1, caret[k + 1] - caret[k] - 1);
    }
    return fields;
}

}  // namespace molven::decode
