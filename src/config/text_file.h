// Reading the program's own text files (MOLVEN.CFG, MESSAGES.TXT) as lines.
//
// Lines end in CR LF; a lone LF is accepted too, and so is a run of CRs
// before the LF (CR CR LF, a file converted twice): no CR before a LF is
// part of the line. Only the first `maxChars` characters of a line are
// kept; the rest of a longer line is dropped. A final line without a line
// end counts; a file that ends with a line end has no empty line after it.
// A UTF-8 byte-order mark at the start of the file (editors on other
// systems write one) is not part of the first line.
//
// Only a regular file of at most `textFileLimit` bytes is read. The file
// is opened without blocking, so a FIFO or a device in its place is
// refused at once instead of holding up the start, and a file too large
// to be one of ours is refused before it is read into memory. A refused
// file has the status openError and the reason in the operator's words.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace molven::config {

// Far above any real MOLVEN.CFG or MESSAGES.TXT (a few kilobytes).
inline constexpr std::size_t textFileLimit = std::size_t{1024} * 1024;

struct TextFile {
    enum class Status { ok, notFound, openError };
    Status status = Status::ok;
    // Why the file could not be opened or read ("a FIFO, not a file").
    std::string reason;
    std::vector<std::string> lines;
};

TextFile readTextFile(const std::string& path, std::size_t maxChars);

// The fatal line `line` of a file that cannot be opened, with the reason
// after it in parentheses.
std::string withReason(const std::string& line, const TextFile& file);

}  // namespace molven::config
