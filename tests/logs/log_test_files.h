// Logs of numbered records for the tests of the log browser's file side,
// and the means to make file operations fail.
#pragma once

#include "logs/log_edit.h"
#include "logs/logging.h"
#include "support/temp_folder.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace molven::testing {

// Record `index` of a test log: 79 characters, like a spot record, with the
// index at its start and ">" in column 79; marked with "^" in column 69.
inline std::string testRecordText(std::int32_t index, bool marked = false) {
    std::string text = "record " + std::to_string(index) + " ";
    text.resize(78, static_cast<char>('a' + index % 26));
    text += '>';
    if (marked) text[base::markColumn - 1] = base::markCharacter;
    return text;
}

inline std::string storedBytes(std::string_view text) {
    logs::LogRecord record;
    record.setText(text);
    const auto bytes = record.toBytes();
    return {bytes.begin(), bytes.end()};
}

using MarkRule = std::function<bool(std::int32_t)>;

// The bytes of a log of `count` test records, those that `marked` names
// marked.
inline std::string testLog(std::int32_t count, const MarkRule& marked = {}) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(count) * logs::LogRecord::size);
    for (std::int32_t i = 0; i < count; ++i) bytes += storedBytes(testRecordText(i, marked && marked(i)));
    return bytes;
}

// The records of a log's bytes, as texts.
inline std::vector<std::string> recordTexts(const std::string& bytes) {
    std::vector<std::string> texts;
    for (std::size_t at = 0; at + logs::LogRecord::size <= bytes.size(); at += logs::LogRecord::size) {
        const auto length = std::min<std::size_t>(static_cast<unsigned char>(bytes[at]), 79);
        texts.push_back(bytes.substr(at + 1, length));
    }
    return texts;
}

// While it lives, no write of this process reaches beyond `bytes` of any
// file: the write stops short there and then fails, as on a full disk. The
// signal that the kernel sends with such a failure is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace molven::testing
