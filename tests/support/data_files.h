// The shipped data files, for tests that start a whole program.
#pragma once

#include "support/temp_folder.h"

#include <fstream>
#include <iterator>
#include <string>

namespace molven::testing {

inline std::string shippedFile(const std::string& name) {
    std::ifstream in(std::string(MOLVEN_DATA_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// MESSAGES.TXT as shipped, and MOLVEN.CFG as shipped with `extraSettings`
// appended (later lines override earlier ones).
inline void installDataFiles(const TempFolder& folder, const std::string& extraSettings = "") {
    folder.write("MESSAGES.TXT", shippedFile("MESSAGES.TXT"));
    folder.write("MOLVEN.CFG", shippedFile("MOLVEN.CFG") + extraSettings);
}

}  // namespace molven::testing
