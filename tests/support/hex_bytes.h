// Bytes written out readably for test failures.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace molven::testing {

// Bytes as two hex digits each, blank-separated: "73 68 0D 0A".
inline std::string hexBytes(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
        if (!out.empty()) out += ' ';
        out += digits;
    }
    return out;
}

}  // namespace molven::testing
