// Letter case of the ASCII letters alone. Code page 437 letters above 127
// and every other byte keep their code, in every locale: the files, the
// keys and the search compare texts this way.
#pragma once

namespace molven::base {

// The letters a to z in upper case; every other byte as it is.
constexpr char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace molven::base
