// Reading the program's own text files (MOLVEN.CFG, MESSAGES.TXT) as lines.
//
// Lines end in CR LF; a lone LF is accepted too, and the CR before it is
// not part of the line. Only the first `maxChars` characters of a line are
// kept; the rest of a longer line is dropped. A final line without a line
// end counts; a file that ends with a line end has no empty line after it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace molven::config {

struct TextFile {
    enum class Status { ok, notFound, openError };
    Status status = Status::ok;
    std::vector<std::string> lines;
};

TextFile readTextFile(const std::string& path, std::size_t maxChars);

// The letters a to z in upper case; every other byte as it is.
inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace molven::config
