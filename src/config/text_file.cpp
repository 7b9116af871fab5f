#include "config/text_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace molven::config {

TextFile readTextFile(const std::string& path, std::size_t maxChars) {
    TextFile file;
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        file.status = TextFile::Status::notFound;
        return file;
    }
    std::ifstream in(path, std::ios::binary);
    if (error || std::filesystem::is_directory(status) || !in) {
        file.status = TextFile::Status::openError;
        return file;
    }
    std::string content;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) content.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        file.status = TextFile::Status::openError;
        return file;
    }
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        std::size_t next = end == std::string::npos ? content.size() : end + 1;
        if (end == std::string::npos) end = content.size();
        std::size_t length = end - start;
        if (length > 0 && content[end - 1] == '\r' && end != content.size()) --length;
        file.lines.push_back(content.substr(start, std::min(length, maxChars)));
        start = next;
    }
    return file;
}

}  // namespace molven::config
