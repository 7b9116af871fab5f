#include "config/text_file.h"

#include "platform/record_file.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

namespace molven::config {

namespace {

namespace fs = std::filesystem;
using platform::FileError;
using platform::RecordFile;

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t readChunk = std::size_t{64} * 1024;

TextFile refused(std::string reason) {
    TextFile file;
    file.status = TextFile::Status::openError;
    file.reason = std::move(reason);
    return file;
}

// What stands under the name when it is not a regular file.
std::string notAFile(fs::file_type type) {
    switch (type) {
    case fs::file_type::directory: return "a folder, not a file";
    case fs::file_type::fifo: return "a FIFO, not a file";
    case fs::file_type::character:
    case fs::file_type::block: return "a device, not a file";
    case fs::file_type::socket: return "a socket, not a file";
    default: return "not a regular file";
    }
}

// The reason of a failed open: the open refuses what is not a regular
// file (a name swapped after the look at its type) with EISDIR or EINVAL.
std::string openFailure(FileError error) {
    if (error.code == EISDIR) return notAFile(fs::file_type::directory);
    if (error.code == EINVAL) return notAFile(fs::file_type::unknown);
    return platform::errorText(error);
}

// The whole file, or the reason it cannot be read: a read error, or more
// than `textFileLimit` bytes (at most one chunk past the limit is read).
std::optional<std::string> readAll(const RecordFile& file, std::string& reason) {
    std::string content;
    FileError error;
    while (content.size() <= textFileLimit) {
        const std::size_t at = content.size();
        content.resize(at + readChunk);
        auto bytes = std::span(reinterpret_cast<std::uint8_t*>(content.data() + at), readChunk);
        const auto got = file.readAt(at, bytes, error);
        if (!got) {
            reason = platform::errorText(error);
            return std::nullopt;
        }
        content.resize(at + *got);
        if (*got < readChunk) break;
    }
    if (content.size() > textFileLimit) {
        reason = "larger than " + std::to_string(textFileLimit / (std::size_t{1024} * 1024)) + " MB";
        return std::nullopt;
    }
    return content;
}

std::vector<std::string> splitLines(std::string_view content, std::size_t maxChars) {
    if (content.starts_with(byteOrderMark)) content.remove_prefix(byteOrderMark.size());
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        std::size_t next = end == std::string_view::npos ? content.size() : end + 1;
        if (end == std::string_view::npos) end = content.size();
        std::size_t length = end - start;
        // Every CR before the LF belongs to the line end: a file converted
        // twice ends its lines in CR CR LF.
        if (end != content.size()) {
            while (length > 0 && content[start + length - 1] == '\r') --length;
        }
        lines.emplace_back(content.substr(start, std::min(length, maxChars)));
        start = next;
    }
    return lines;
}

}  // namespace

TextFile readTextFile(const std::string& path, std::size_t maxChars) {
    // The type is looked at first, so that a device is never opened.
    std::error_code statusError;
    const fs::file_status status = fs::status(path, statusError);
    if (status.type() == fs::file_type::not_found) return TextFile{TextFile::Status::notFound, {}, {}};
    if (statusError) return refused(statusError.message());
    if (status.type() != fs::file_type::regular) return refused(notAFile(status.type()));

    FileError error;
    RecordFile file = RecordFile::open(path, RecordFile::Mode::read, error);
    if (!file.isOpen()) {
        if (error.code == ENOENT) return TextFile{TextFile::Status::notFound, {}, {}};
        return refused(openFailure(error));
    }
    std::string reason;
    const auto content = readAll(file, reason);
    if (!content) return refused(reason);
    TextFile text;
    text.lines = splitLines(*content, maxChars);
    return text;
}

std::string withReason(const std::string& line, const TextFile& file) {
    return file.reason.empty() ? line : line + " (" + file.reason + ")";
}

}  // namespace molven::config
