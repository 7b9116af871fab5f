// What the fuzz targets share. A broken invariant stops the run at once, so
// that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace molven::fuzz {

inline void check(bool condition) {
    if (!condition) std::abort();
}

// The text with every LF preceded by a CR.
inline std::string withCrLf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace molven::fuzz
