// The shipped data files, for tests that start a whole program.
#pragma once

#include "config/message_table.h"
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

// The message table of the shipped MESSAGES.TXT, with every text equal to
// `from` in it (a whole line) replaced by `to`.
inline config::MessageTable shippedMessageTable(const std::string& from = "", const std::string& to = "") {
    std::string text = shippedFile("MESSAGES.TXT");
    if (!from.empty()) {
        for (auto at = text.find("\n" + from + "\r\n"); at != std::string::npos;
             at = text.find("\n" + from + "\r\n", at + 1)) {
            text.replace(at + 1, from.size(), to);
        }
    }
    TempFolder folder;
    folder.write("MESSAGES.TXT", text);
    config::MessageTable table;
    config::loadMessageTable(folder.path(), table);
    return table;
}

}  // namespace molven::testing
